// Conversion of a RIVO extraction into a QUILDO import file.
#include "core/UConversion.h"

#include "core/UAvis.h"
#include "core/UFoncGen.h"
#include "rtl/FileIO.h"
#include "rtl/FileIdentity.h"
#include "rtl/OutputFile.h"

#include <cstring>

int IndiceNiveau(std::string_view code) {
    for (int i = 0; i < kNombreNiveaux; ++i)
        if (kTableNiveaux[i].Code == code)
            return i;
    return -1;
}

TValeurs LireValeurs(std::string_view Line, TStringList& Fields, std::int64_t Premiers) {
    DecoupeChaine(Line, Fields, ';', Premiers);
    // This order of reading decides which missing field is reported.
    const std::string_view champ0 = Fields[0];
    const std::string_view champ2 = Fields[2];
    const int niveau = IndiceNiveau(Fields[14]);
    // "": not a view without data, which memcpy may not be given
    const std::string_view nom = niveau < 0 ? "" : kTableNiveaux[niveau].Nom;
    const std::string_view champ13 = Fields[13];
    const std::string_view champ15 = Fields[15];
    return {{champ0, champ2, nom, champ13, champ15}, niveau};
}

std::size_t TValeurs::Taille() const {
    std::size_t taille = 4;  // the commas
    for (std::string_view v : Valeurs)
        taille += v.size();
    return taille;
}

char* TValeurs::Copier(char* out) const {
    for (int i = 0; i < 5; ++i) {
        if (i > 0)
            *out++ = ',';
        std::memcpy(out, Valeurs[i].data(), Valeurs[i].size());
        out += Valeurs[i].size();
    }
    return out;
}

void ConvertirLigne(std::string_view Line, TStringList& Fields, AnsiString& Result) {
    const TValeurs valeurs = LireValeurs(Line, Fields);
    Result.resize(valeurs.Taille());
    valeurs.Copier(Result.data());
}

int ConvertirLigne(std::string_view Line, TStringList& Fields, TOutputFile& Sortie) {
    const TValeurs valeurs = LireValeurs(Line, Fields, kChampsLus);
    char* fin = valeurs.Copier(Sortie.Reserve(valeurs.Taille() + 2));
    fin[0] = '\r';
    fin[1] = '\n';
    return valeurs.Niveau;
}

AnsiString ConvertirLigne(std::string_view Line, TStringList& Fields) {
    AnsiString result;
    ConvertirLigne(Line, Fields, result);
    return result;
}

std::int64_t TRapport::SansNiveau() const {
    std::int64_t n = Enregistrements;
    for (std::int64_t fois : ParNiveau)
        n -= fois;
    return n;
}

namespace {
// A table code without its quotes, as a spreadsheet leaves it: its level, or -1.
int NiveauSansGuillemets(std::string_view code) {
    for (int i = 0; i < kNombreNiveaux; ++i)
        if (kTableNiveaux[i].CodeSansGuillemets() == code)
            return i;
    return -1;
}

// The code is read again only when it matched none.
void Compter(TRapport& rapport, TCodesFrequents& codes, int niveau, const TStringList& champs) {
    ++rapport.Enregistrements;
    if (niveau >= 0) {
        ++rapport.ParNiveau[niveau];
        return;
    }
    const std::string_view code = champs[14];
    codes.Compter(code);
    if (const int nu = NiveauSansGuillemets(code); nu >= 0)
        ++rapport.SansGuillemets[nu];
}

// The shown codes' counts made exact by a second look at the lines, which
// all converted already.
void Recompter(const TStringList& lignes, TStringList& champs, TCodesFrequents& codes) {
    codes.CommencerRecompte();
    for (std::int64_t i = 1; i < lignes.Count(); ++i)
        if (LireValeurs(lignes[i], champs, kChampsLus).Niveau < 0)
            codes.Recompter(champs[14]);
}
}  // namespace

void ConvertirFichier(const AnsiString& InputName, const AnsiString& OutputName, std::int64_t* LigneEnCours,
                      TRapport* Rapport) {
    TFileBytes fichier = ReadWholeFile(InputName);
    const TInputEncoding encodage = DecodeInput(fichier);
    TStringList lignes;
    lignes.SetLines(std::move(fichier));
    if (Rapport)
        Rapport->Encodage = encodage;
    // Written over, the extraction would be lost to its own conversion.
    if (SameFile(InputName, OutputName))
        throw Exception(AvisMemeFichier());
    const std::int64_t n = lignes.Count();
    if (RienAConvertir(n))
        return;  // an existing output stays as it is

    TOutputFile sortie(OutputName);
    TStringList champs;
    TCodesFrequents codes;  // views into lignes
    // Written in place, the first pass only counts the bytes: a record that
    // fails leaves the place untouched; the second writes them.
    bool premierPassage = true;
    do {
        for (std::int64_t i = 1; i < n; ++i) {
            if (LigneEnCours)
                *LigneEnCours = i;
            const int niveau = ConvertirLigne(lignes[i], champs, sortie);
            if (Rapport && premierPassage)
                Compter(*Rapport, codes, niveau, champs);
        }
        premierPassage = false;
    } while (sortie.WriteAgain());
    if (Rapport) {
        if (codes.Deborde())
            Recompter(lignes, champs, codes);
        Rapport->CodesInconnus = codes.LesPlusFrequents(TRapport::kCodesMontres);
        Rapport->AutresCodes = codes.PlusDe(TRapport::kCodesMontres);
    }
    sortie.Commit();
}
