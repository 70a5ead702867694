// Conversion of a RIVO extraction into a QUILDO import file.
#pragma once

#include "core/UCodesFrequents.h"
#include "rtl/AnsiString.h"
#include "rtl/Classes.h"
#include "rtl/InputEncoding.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

class TOutputFile;

struct TNiveau {
    std::string_view Code;  // with its double quotes, as it stands in field 14
    std::string_view Nom;   // with its double quotes, Windows-1252
    // The code as it is shown, and as a spreadsheet leaves it: without its quotes.
    constexpr std::string_view CodeSansGuillemets() const { return Code.substr(1, Code.size() - 2); }
};
// In the order the report gives the levels (the look-up does not depend on
// it). The count is the table's own: a row added or taken away changes it
// everywhere it is used; scripts/test.d/06-followers.sh names what else
// repeats the codes.
inline constexpr TNiveau kTableNiveaux[] = {
    {"\"TPS\"", "\"Toute petite section\""},
    {"\"PS\"", "\"Petite section\""},
    {"\"MS\"", "\"Moyenne section\""},
    {"\"GS\"", "\"Grande section\""},
    {"\"CP\"", "\"Cours pr\xE9paratoire\""},
    {"\"CE1\"", "\"Cours \xE9l\xE9mentaire 1\xE8re ann\xE9""e\""},
    {"\"CE2\"", "\"Cours \xE9l\xE9mentaire 2\xE8me ann\xE9""e\""},
    {"\"CM1\"", "\"Cours moyen 1\xE8re ann\xE9""e\""},
    {"\"CM2\"", "\"Cours moyen 2\xE8me ann\xE9""e\""},
};
inline constexpr int kNombreNiveaux = static_cast<int>(std::size(kTableNiveaux));
// An empty row would match an empty field 14 and name no level.
// std::all_of, not std::ranges: the web page's libc++ (emscripten 3.1.6) has no ranges algorithms.
static_assert(std::all_of(std::begin(kTableNiveaux), std::end(kTableNiveaux), [](const TNiveau& n) {
    return n.Code.size() > 2 && n.Code.front() == '"' && n.Code.back() == '"' && n.Nom.size() > 2 &&
           n.Nom.front() == '"' && n.Nom.back() == '"';
}));

// The level's place in kTableNiveaux, -1 when the code is none of the table's.
int IndiceNiveau(std::string_view code);

// The five values of an output line, f0,f2,level name,f13,f15, as spans of
// the record's fields.
struct TValeurs {
    std::string_view Valeurs[5];
    int Niveau = -1;               // IndiceNiveau of the code
    // Of the joined line, its commas included.
    std::size_t Taille() const {
        return Valeurs[0].size() + Valeurs[1].size() + Valeurs[2].size() + Valeurs[3].size() + Valeurs[4].size() + 4;
    }
    char* Copier(char* out) const; // writes the joined line at out; gives its end
};

// The fields a record's conversion reads: 0 to 15.
inline constexpr std::int64_t kChampsLus = 16;

// Cuts a record line (no line end) into Fields, lent by the caller (its
// first Premiers fields only: the run passes kChampsLus, as nothing after
// field 15 is read), and reads the values in the order 0, 2, 14, 13, 15,
// which decides the missing field reported: raises EStringListError for it.
TValeurs LireValeurs(std::string_view Line, TStringList& Fields, std::int64_t Premiers = INT64_MAX);

// One record line (no line end) into one output line (no line end):
// f0,f2,level name,f13,f15. Fields holds the line's fields afterwards, as
// spans of Line. Raises EStringListError as LireValeurs does.
AnsiString ConvertirLigne(std::string_view Line, TStringList& Fields);
// The same, into Result, whose storage is reused.
void ConvertirLigne(std::string_view Line, TStringList& Fields, AnsiString& Result);
// The same as a line of Sortie, written straight into its buffer with the
// CR LF that ends it (one reservation for both: the run pays nothing for the
// call). Gives not the line but the level's IndiceNiveau, Fields[14] being its code.
int EcrireLigne(std::string_view Line, TStringList& Fields, TOutputFile& Sortie);

// A record too short, as the run meets it: the list's own error and message,
// with the number of fields the line has (at most kChampsLus are cut), so
// that the details can say how far from an extraction the line is.
class EEnregistrementIncomplet : public EStringListError {
public:
    EEnregistrementIncomplet(std::int64_t index, std::int64_t champs) : EStringListError(index), Champs(champs) {}
    std::int64_t Champs;
};

// A file of 0 or 1 lines (a heading alone) has nothing to convert.
inline bool RienAConvertir(std::int64_t NombreLignes) { return NombreLignes <= 1; }

// What a run read and converted, for the front ends to tell (core/URapport).
struct TRapport {
    TInputEncoding Encodage = TInputEncoding::Windows1252;
    std::int64_t Enregistrements = 0;
    std::int64_t ParNiveau[kNombreNiveaux] = {};
    // The records whose code is a table code without its quotes (CP for
    // "CP"), by level; these are not among the unknown codes.
    std::int64_t SansGuillemets[kNombreNiveaux] = {};
    // The most frequent other codes that matched none, most frequent first
    // (equal counts in byte order), each with its exact count; at most
    // kCodesMontres. Beyond TCodesFrequents::kBorne distinct codes, only
    // codes seen more than SeuilInconnus times, which are all known.
    static constexpr std::size_t kCodesMontres = 5;
    std::vector<TCodeInconnu> CodesInconnus;
    // The distinct unknown codes; exact unless InconnusDebordent (then more
    // than TCodesFrequents::kBorne).
    std::int64_t CodesDistincts = 0;
    bool InconnusDebordent = false;
    std::int64_t SeuilInconnus = 0;
    std::int64_t SansNiveau() const;
};

// Converts the whole file: heading line skipped, one CR LF line per record.
// A record too short raises EEnregistrementIncomplet.
// A file of 0 or 1 lines converts nothing and touches no output. The output
// is replaced only when every record has converted. A non-null LigneEnCours
// is set to each record's line index (the heading is 0) before it is
// converted, so that a caller can tell which record failed. A non-null
// Rapport is filled as the run goes.
void ConvertirFichier(const AnsiString& InputName, const AnsiString& OutputName, std::int64_t* LigneEnCours = nullptr,
                      TRapport* Rapport = nullptr);
