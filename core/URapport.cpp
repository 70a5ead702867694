// The report of a run in words, one text for the window and the command line.
#include "core/URapport.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace {

// A code of the table as a spreadsheet leaves it, without its quotes.
AnsiString SansGuillemets(int niveau) { return AnsiString(kTableNiveaux[niveau].CodeSansGuillemets()); }

// An empty field 14 would read as nothing between two commas.
AnsiString Fois(const AnsiString& code, std::int64_t fois) {
    return (code.empty() ? AnsiString("(vide)") : code) + " (" + std::to_string(fois) + ")";
}

AnsiString Liste(const std::vector<std::pair<AnsiString, std::int64_t>>& codes) {
    AnsiString liste;
    for (const auto& [code, fois] : codes)
        liste += (liste.empty() ? "" : ", ") + Fois(code, fois);
    return liste;
}

// The bare table codes, most frequent first (table order among equals).
std::vector<std::pair<AnsiString, std::int64_t>> CodesNus(const TRapport& rapport) {
    std::vector<std::pair<AnsiString, std::int64_t>> nus;
    for (int i = 0; i < kNombreNiveaux; ++i)
        if (rapport.SansGuillemets[i] > 0)
            nus.emplace_back(SansGuillemets(i), rapport.SansGuillemets[i]);
    std::stable_sort(nus.begin(), nus.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return nus;
}

// The unknown codes, saying no more than the count knows: how many distinct
// ones up to the bound; beyond it, the threshold above which all are known.
AnsiString Inconnus(const TRapport& rapport) {
    std::vector<std::pair<AnsiString, std::int64_t>> codes;
    for (const TCodeInconnu& c : rapport.CodesInconnus)
        codes.emplace_back(c.Code, c.Fois);
    const AnsiString liste = Liste(codes);
    if (rapport.InconnusDebordent) {
        const AnsiString debut =
            "Codes inconnus : plus de " + std::to_string(TCodesFrequents::kBorne) + " diff\xE9rents";
        const AnsiString seuil = std::to_string(rapport.SeuilInconnus) + " fois";
        if (codes.empty())
            return debut + ", chacun vu au plus " + seuil;
        if (codes.size() < TRapport::kCodesMontres)
            return debut + " ; " + liste + ", chacun des autres au plus " + seuil;
        return debut + " ; les plus fr\xE9quents : " + liste;
    }
    if (rapport.CodesDistincts > static_cast<std::int64_t>(codes.size()))
        return "Codes inconnus (" + std::to_string(rapport.CodesDistincts) + " diff\xE9rents), les plus fr\xE9quents : " +
               liste;
    return "Codes inconnus : " + liste;
}

// The codes the program knows, for the words of what to do.
AnsiString CodesConnus() {
    AnsiString liste;
    for (int i = 0; i < kNombreNiveaux; ++i)
        liste += (i == 0 ? "" : i + 1 == kNombreNiveaux ? " et " : ", ") + SansGuillemets(i);
    return liste;
}

AnsiString Encodage(TInputEncoding encodage) {
    switch (encodage) {
    case TInputEncoding::Utf8: return "UTF-8";
    case TInputEncoding::Utf16LE: return "UTF-16 LE";
    case TInputEncoding::Utf16BE: return "UTF-16 BE";
    default: return "Windows-1252";
    }
}

// Most records lack a level and most of those have a table code without its
// quotes: what saving the file again in a spreadsheet does.
bool EnregistreParUnTableur(const TRapport& rapport) {
    const std::int64_t sans = rapport.SansNiveau();
    std::int64_t nus = 0;
    for (std::int64_t fois : rapport.SansGuillemets)
        nus += fois;
    return 2 * sans > rapport.Enregistrements && 2 * nus > sans;
}

}  // namespace

std::vector<AnsiString> LignesRapport(const TRapport& Rapport, bool Detaille, bool Ecrit) {
    std::vector<AnsiString> lignes;
    if (Rapport.Encodage != TInputEncoding::Windows1252)
        lignes.push_back("Note : l'extraction \xE9tait en " + Encodage(Rapport.Encodage) +
                         ", elle a \xE9t\xE9 lue apr\xE8s transcodage en Windows-1252.");
    const std::int64_t sans = Rapport.SansNiveau();
    if (sans > 0) {
        const std::string combien = std::to_string(sans) + " \xE9l\xE8ve(s) sur " + std::to_string(Rapport.Enregistrements);
        lignes.push_back(Ecrit ? "Attention : le fichier pour QUILDO a \xE9t\xE9 \xE9" "crit, mais " + combien +
                                     " n'y ont pas de niveau."
                               : "Attention : " + combien + " seront sans niveau dans le fichier pour QUILDO.");
        const auto nus = CodesNus(Rapport);
        const bool tableur = EnregistreParUnTableur(Rapport);
        const AnsiString auLieuDe =
            nus.empty() ? AnsiString() : " (" + nus.front().first + " au lieu de \"" + nus.front().first + "\")";
        if (tableur)
            lignes.push_back("Les guillemets manquent autour des codes de niveau" + auLieuDe +
                             " : le fichier a sans doute \xE9t\xE9 ouvert puis enregistr\xE9 par un tableur.");
        if (!nus.empty())
            lignes.push_back("Codes de niveau sans leurs guillemets" + (tableur ? AnsiString() : auLieuDe) + " : " +
                             Liste(nus));
        if (!Rapport.CodesInconnus.empty() || Rapport.InconnusDebordent)
            lignes.push_back(Inconnus(Rapport));
        lignes.push_back(tableur ? AnsiString("\xC0 faire : refaire l'extraction dans RIVO et convertir le fichier tel "
                                              "que RIVO l'a produit, sans l'ouvrir dans un tableur.")
                                 : "\xC0 faire : compl\xE9ter leur niveau dans QUILDO apr\xE8s l'import (ce programme ne "
                                   "conna\xEEt que les codes " + CodesConnus() + ", entre guillemets).");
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
