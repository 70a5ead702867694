// The report of a run in words, one text for the window and the command line.
#include "core/URapport.h"

#include <algorithm>
#include <string>
#include <utility>

namespace {

// The quotes a spreadsheet drops when it saves the file again.
bool GuillemetsManquants(const TRapport& rapport) {
    for (const auto& [code, fois] : rapport.CodesInconnus)
        if (IndiceNiveau("\"" + code + "\"") >= 0)
            return true;
    return false;
}

AnsiString Encodage(TInputEncoding encodage) {
    switch (encodage) {
    case TInputEncoding::Utf8: return "UTF-8";
    case TInputEncoding::Utf16LE: return "UTF-16 LE";
    case TInputEncoding::Utf16BE: return "UTF-16 BE";
    default: return "Windows-1252";
    }
}

}  // namespace

std::vector<AnsiString> LignesRapport(const TRapport& Rapport, bool Detaille) {
    std::vector<AnsiString> lignes;
    if (Rapport.Encodage != TInputEncoding::Windows1252)
        lignes.push_back("Note : l'extraction \xE9tait en " + Encodage(Rapport.Encodage) +
                         ", elle a \xE9t\xE9 lue apr\xE8s transcodage en Windows-1252.");
    const std::int64_t sans = Rapport.SansNiveau();
    if (sans > 0) {
        std::vector<std::pair<AnsiString, std::int64_t>> codes(Rapport.CodesInconnus.begin(),
                                                                Rapport.CodesInconnus.end());
        std::stable_sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        AnsiString liste;
        for (std::size_t i = 0; i < codes.size() && i < 5; ++i)
            liste += (i ? ", " : "") + codes[i].first + " (" + std::to_string(codes[i].second) + ")";
        lignes.push_back("Attention : " + std::to_string(sans) + " enregistrement(s) sur " +
                         std::to_string(Rapport.Enregistrements) + " sans niveau.");
        lignes.push_back((codes.size() > 5 ? "Codes inconnus les plus fr\xE9quents : " : "Codes inconnus : ") + liste);
        if (GuillemetsManquants(Rapport))
            lignes.push_back("Les guillemets manquent autour des codes (CP au lieu de \"CP\") : le fichier a "
                             "sans doute \xE9t\xE9 ouvert puis enregistr\xE9 par un tableur. Convertir "
                             "l'extraction telle que RIVO l'a produite.");
    }
    if (Detaille) {
        lignes.push_back("Enregistrements convertis : " + std::to_string(Rapport.Enregistrements));
        for (int i = 0; i < NombreNiveaux; ++i) {
            const TNiveau& n = TableNiveaux[i];
            lignes.push_back("  " + AnsiString(n.Code.substr(1, n.Code.size() - 2)) + " " + AnsiString(n.Nom) +
                             " : " + std::to_string(Rapport.ParNiveau[i]));
        }
        lignes.push_back("  sans niveau : " + std::to_string(sans));
    }
    return lignes;
}
