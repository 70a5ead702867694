// Conversion of a RIVO extraction into a QUILDO import file.
#include "core/UConversion.h"

#include "core/UFoncGen.h"
#include "rtl/FileIO.h"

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

    Result.clear();
    Result.append(champ0).append(1, ',');
    Result.append(champ2).append(1, ',');
    Result.append(nom).append(1, ',');
    Result.append(champ13).append(1, ',');
    Result.append(champ15);
}

AnsiString ConvertirLigne(const AnsiString& Line, TStringList& Fields) {
    AnsiString result;
    ConvertirLigne(Line, Fields, result);
    return result;
}

void ConvertirFichier(const AnsiString& InputName, const AnsiString& OutputName) {
    TStringList lignes;
    lignes.LoadFromFile(InputName);
    const int n = lignes.Count();
    if (n <= 1)
        return;  // nothing to convert: an existing output stays as it is

    TOutputFile sortie(OutputName);
    TStringList champs;
    AnsiString ligne;
    for (int i = 1; i < n; ++i) {
        ConvertirLigne(lignes[i], champs, ligne);
        ligne.append("\r\n", 2);
        sortie.Write(ligne);
    }
    sortie.Commit();
}
