// Conversion of a RIVO extraction into a QUILDO import file.
#include "core/UConversion.h"

#include "core/UFoncGen.h"
#include "rtl/FileIO.h"

#include <cstring>

const TNiveau TableNiveaux[NombreNiveaux] = {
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

namespace {
char* Copy(char* out, std::string_view s) {
    if (!s.empty())  // an unknown level's name is a view without data
        std::memcpy(out, s.data(), s.size());
    return out + s.size();
}
}  // namespace

std::string_view NomNiveau(std::string_view code) {
    for (const TNiveau& niveau : TableNiveaux)
        if (niveau.Code == code)
            return niveau.Nom;
    return {};
}

void ConvertirLigne(const AnsiString& Line, TStringList& Fields, AnsiString& Result) {
    DecoupeChaine(Line, Fields, ';');
    // This order of reading decides which missing field is reported.
    const AnsiString& champ0 = Fields[0];
    const AnsiString& champ2 = Fields[2];
    const std::string_view nom = NomNiveau(Fields[14]);
    const AnsiString& champ13 = Fields[13];
    const AnsiString& champ15 = Fields[15];

    // Sized once, then filled: one library call at most instead of nine.
    Result.resize(champ0.size() + champ2.size() + nom.size() + champ13.size() + champ15.size() + 4);
    char* out = Result.data();
    out = Copy(out, champ0);
    *out++ = ',';
    out = Copy(out, champ2);
    *out++ = ',';
    out = Copy(out, nom);
    *out++ = ',';
    out = Copy(out, champ13);
    *out++ = ',';
    Copy(out, champ15);
}

AnsiString ConvertirLigne(const AnsiString& Line, TStringList& Fields) {
    AnsiString result;
    ConvertirLigne(Line, Fields, result);
    return result;
}

void ConvertirFichier(const AnsiString& InputName, const AnsiString& OutputName, std::int64_t* LigneEnCours) {
    TStringList lignes;
    lignes.LoadFromFile(InputName);
    const int n = lignes.Count();
    if (n <= 1)
        return;  // nothing to convert: an existing output stays as it is

    TOutputFile sortie(OutputName);
    TStringList champs;
    AnsiString ligne;
    for (int i = 1; i < n; ++i) {
        if (LigneEnCours)
            *LigneEnCours = i;
        ConvertirLigne(lignes[i], champs, ligne);
        ligne.append("\r\n", 2);
        sortie.Write(ligne);
    }
    sortie.Commit();
}
