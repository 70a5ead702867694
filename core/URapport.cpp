// The report of a run in words, one text for the window and the command line.
#include "core/URapport.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace {

// A code of the table as a spreadsheet leaves it, without its quotes.
AnsiString SansGuillemets(int niveau) { return AnsiString(kTableNiveaux[niveau].CodeSansGuillemets()); }

AnsiString Fois(const AnsiString& code, std::int64_t fois) { return code + " (" + std::to_string(fois) + ")"; }

// "CP au lieu de "CP"": the words of the missing quotes, by one code.
AnsiString AuLieuDe(const AnsiString& code) { return code + " au lieu de \"" + code + "\""; }

// Why the codes were not known: the spreadsheet sentence when most records
// lack a level and most of those codes are table codes left without quotes
// (what saving the file again in a spreadsheet does); otherwise, when some
// are, a plain line listing them. A code either names is listed by it or in
// the line before.
void Guillemets(const TRapport& rapport, std::int64_t sans, std::vector<AnsiString>& lignes) {
    std::vector<std::pair<std::int64_t, int>> nus;  // count, level
    std::int64_t total = 0;
    for (int i = 0; i < kNombreNiveaux; ++i)
        if (rapport.SansGuillemets[i] > 0) {
            nus.emplace_back(rapport.SansGuillemets[i], i);
            total += rapport.SansGuillemets[i];
        }
    if (total == 0)
        return;
    if (2 * sans > rapport.Enregistrements && 2 * total > sans) {
        AnsiString exemple;
        for (const TCodeInconnu& c : rapport.CodesInconnus)
            for (const auto& [fois, niveau] : nus)
                if (exemple.empty() && c.Code == SansGuillemets(niveau))
                    exemple = c.Code;
        lignes.push_back("Les guillemets manquent autour des codes" +
                         (exemple.empty() ? AnsiString() : " (" + AuLieuDe(exemple) + ")") +
                         " : le fichier a sans doute \xE9t\xE9 ouvert puis enregistr\xE9 par un tableur. Convertir "
                         "l'extraction telle que RIVO l'a produite.");
        return;
    }
    std::stable_sort(nus.begin(), nus.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    AnsiString liste;
    for (const auto& [fois, niveau] : nus)
        liste += (liste.empty() ? "" : ", ") + Fois(SansGuillemets(niveau), fois);
    lignes.push_back("Codes de niveau sans leurs guillemets (" + AuLieuDe(SansGuillemets(nus.front().second)) + ") : " +
                     liste);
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
        AnsiString liste;
        for (const TCodeInconnu& c : Rapport.CodesInconnus)
            liste += (liste.empty() ? "" : ", ") + Fois(c.Code, c.Fois);
        lignes.push_back("Attention : " + std::to_string(sans) + " enregistrement(s) sur " +
                         std::to_string(Rapport.Enregistrements) + " sans niveau.");
        lignes.push_back((Rapport.AutresCodes ? "Codes inconnus les plus fr\xE9quents : " : "Codes inconnus : ") +
                         liste);
        Guillemets(Rapport, sans, lignes);
    }
    if (Detaille) {
        lignes.push_back("Enregistrements convertis : " + std::to_string(Rapport.Enregistrements));
        for (int i = 0; i < kNombreNiveaux; ++i) {
            const TNiveau& n = kTableNiveaux[i];
            lignes.push_back("  " + AnsiString(n.CodeSansGuillemets()) + " " + AnsiString(n.Nom) +
                             " : " + std::to_string(Rapport.ParNiveau[i]));
        }
        lignes.push_back("  sans niveau : " + std::to_string(sans));
    }
    return lignes;
}
