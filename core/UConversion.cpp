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

TValeurs LireValeurs(std::string_view Line, TStringList& Fields) {
    DecoupeChaine(Line, Fields, ';');
    // This order of reading decides which missing field is reported.
    const std::string_view champ0 = Fields[0];
    const std::string_view champ2 = Fields[2];
    const std::string_view nom = NomNiveau(Fields[14]);
    const std::string_view champ13 = Fields[13];
    const std::string_view champ15 = Fields[15];
    return {{champ0, champ2, nom, champ13, champ15}};
}

std::size_t TValeurs::Taille() const {
    std::size_t taille = 4;  // the commas
    for (std::string_view v : Valeurs)
        taille += v.size();
    return taille;
}

char* TValeurs::Copier(char* out) const {
    out = Copy(out, Valeurs[0]);
    for (int i = 1; i < 5; ++i) {
        *out++ = ',';
        out = Copy(out, Valeurs[i]);
    }
    return out;
}

void ConvertirLigne(std::string_view Line, TStringList& Fields, AnsiString& Result) {
    const TValeurs valeurs = LireValeurs(Line, Fields);
    Result.resize(valeurs.Taille());
    valeurs.Copier(Result.data());
}

AnsiString ConvertirLigne(std::string_view Line, TStringList& Fields) {
    AnsiString result;
    ConvertirLigne(Line, Fields, result);
    return result;
}

void ConvertirFichier(const AnsiString& InputName, const AnsiString& OutputName, std::int64_t* LigneEnCours) {
    TStringList lignes;
    lignes.LoadFromFile(InputName);
    const std::int64_t n = lignes.Count();
    if (RienAConvertir(n))
        return;  // an existing output stays as it is

    TOutputFile sortie(OutputName);
    TStringList champs;
    for (std::int64_t i = 1; i < n; ++i) {
        if (LigneEnCours)
            *LigneEnCours = i;
        const TValeurs valeurs = LireValeurs(lignes[i], champs);
        char* fin = valeurs.Copier(sortie.Reserve(valeurs.Taille() + 2));
        fin[0] = '\r';
        fin[1] = '\n';
    }
    sortie.Commit();
}
