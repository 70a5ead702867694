// The web page's way into the conversion: the page fills the input's block,
// names the output, and reads back a result in UTF-8 JSON (texts decoded
// from Windows-1252 here, by rtl/Encoding) with the output's blocks.
// Exported to the page's script (web/Conversion.js) as plain C functions.
#include "core/UAvis.h"
#include "core/UConversion.h"
#include "core/URapport.h"
#include "rtl/Encoding.h"
#include "rtl/memory/MemoryFiles.h"
#include "rtl/SysUtils.h"

#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

// The window's word for the output field, which names it in messages.
const char kChampSortie[] = "Fichier pour QUILDO";

// Characters Windows refuses in a file name: the download would get another name.
bool RefuseParWindows(char32_t c) {
    return c < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
           c == '>' || c == '|';
}

AnsiString AvisCaractereInterdit(char32_t c) {
    AnsiString avis = AnsiString("Nom de fichier impossible sous Windows : ") + kChampSortie;
    if (c >= 0x20)
        return avis + " (caract\xE8re \xAB " + static_cast<char>(c) + " \xBB)";
    return avis + AvisCaractereImpossible(c);
}

// A chosen file's name only labels the messages: what Windows-1252 lacks
// becomes '?', as for any text read back from a window.
AnsiString NomAffiche(const std::string& utf8) { return Utf16ToCp1252Lossy(Utf8ToUtf16(utf8)); }

void AjouterJson(std::string& json, const AnsiString& texte) {
    json += '"';
    for (const char c : Cp1252ToUtf8(texte)) {
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char echappe[8];
            std::snprintf(echappe, sizeof echappe, "\\u%04x", static_cast<unsigned>(c));
            json += echappe;
        } else {
            json += c;
        }
    }
    json += '"';
}

void AjouterJson(std::string& json, const std::vector<AnsiString>& lignes) {
    json += '[';
    for (std::size_t i = 0; i < lignes.size(); ++i) {
        if (i)
            json += ',';
        AjouterJson(json, lignes[i]);
    }
    json += ']';
}

// What one call tells the page.
struct TResultat {
    const char* Etat = "";   // "avis", "erreur", "vide" (nothing to convert), "fait"; "" when all is right
    AnsiString Avis;         // the red notice
    const char* Champ = "";  // the first field to correct: "entree", "sortie", ""
    std::vector<AnsiString> Erreur, Rapport;

    std::string Json() const {
        std::string json = std::string("{\"etat\":\"") + Etat + "\",\"champ\":\"" + Champ + "\",\"avis\":";
        AjouterJson(json, Avis);
        json += ",\"erreur\":";
        AjouterJson(json, Erreur);
        json += ",\"rapport\":";
        AjouterJson(json, Rapport);
        json += ",\"morceaux\":[";
        const auto sortie = MemoryFiles().find(Sortie);
        if (sortie != MemoryFiles().end()) {
            bool premier = true;
            for (const TMemoryFile::TPart& part : sortie->second.Parts()) {
                json += (premier ? "[" : ",[") + std::to_string(reinterpret_cast<std::uintptr_t>(part.data.get())) +
                        "," + std::to_string(part.size) + "]";
                premier = false;
            }
        }
        return json + "]}";
    }
    AnsiString Sortie;
};

// The names, checked as Convertir checks them before anything is read.
// The output's name in Windows-1252 is left in sortie.
TResultat Verifier(const char* entree, const char* sortieUtf8, AnsiString& sortie) {
    TResultat r;
    const std::string nomSortie = sortieUtf8;
    const bool lisible = Utf8ToCp1252(nomSortie, sortie);
    r.Avis = AvisNomsManquants(NomAffiche(entree), NomAffiche(nomSortie));
    if (!r.Avis.empty()) {
        r.Etat = "avis";
        r.Champ = *entree ? "sortie" : "entree";
        return r;
    }
    if (!lisible) {
        r.Etat = "erreur";
        r.Champ = "sortie";
        // A lone surrogate from the page is malformed UTF-8: U+FFFD.
        const char32_t c = Utf16FirstNotInCp1252(Utf8ToUtf16(nomSortie));
        r.Erreur.push_back(ErrorBoxText(AvisNomImpossible(kChampSortie, c)));
        return r;
    }
    // What Windows refuses is ASCII: its Windows-1252 byte is its code.
    for (const unsigned char b : sortie) {
        if (RefuseParWindows(b)) {
            r.Etat = "erreur";
            r.Champ = "sortie";
            r.Erreur.push_back(ErrorBoxText(AvisCaractereInterdit(b)));
            return r;
        }
    }
    return r;
}

std::string gReponse;           // the last answer, read by the page before its next call
TFileBytes gEntree;             // the block the page is filling
bool gEntreeManquee = false;    // no memory for it: the conversion says so
bool gReserveGardee = false;    // the memory kept for "M\xE9moire insuffisante."

void GarderReserve() {
    if (!gReserveGardee)
        gReserveGardee = ReserveMemoryForMessages();
}

const char* Repondre(const TResultat& r) {
    gReponse = r.Json();
    return gReponse.c_str();
}

}  // namespace

extern "C" {

// Room for an input of `taille` bytes, which the page then fills; null when
// memory lacks. Whatever a former run left goes first.
EMSCRIPTEN_KEEPALIVE char* r2q_entree(double taille) {
    MemoryFiles().clear();
    gEntree = {};
    GarderReserve();
    gEntreeManquee = true;
    if (!(taille >= 0 && taille < static_cast<double>(SIZE_MAX)))
        return nullptr;  // beyond what wasm32 addresses
    try {
        const auto n = static_cast<std::size_t>(taille);
        gEntree = {AllocateBlock(n + 1), n};
    } catch (...) {
        gReserveGardee = false;  // given back to the failed allocation
        return nullptr;
    }
    gEntreeManquee = false;
    return gEntree.data.get();
}

// The names' check alone, before the page reads anything.
EMSCRIPTEN_KEEPALIVE const char* r2q_verifier(const char* entree, const char* sortie) {
    AnsiString nomSortie;
    return Repondre(Verifier(entree, sortie, nomSortie));
}

// Converts the block r2q_entree gave, filled when `lue` (otherwise the file
// could not be read: the message says so), as the file `entree`, into
// `sortie`; when r2q_entree found no memory, says so.
EMSCRIPTEN_KEEPALIVE const char* r2q_convertir(const char* entree, const char* sortie, int lue) {
    AnsiString nomSortie;
    TResultat r = Verifier(entree, sortie, nomSortie);
    if (*r.Etat)
        return Repondre(r);
    const AnsiString nomEntree = NomAffiche(entree);
    if (gEntreeManquee) {
        r.Etat = "erreur";
        r.Erreur.push_back(ExceptionText(std::make_exception_ptr(std::bad_alloc())));
        return Repondre(r);
    }
    std::int64_t ligne = 0;
    try {
        GarderReserve();
        if (lue)
            MemoryFiles()[nomEntree] = TMemoryFile(std::move(gEntree));
        gEntree = {};
        TRapport rapport;
        ConvertirFichier(nomEntree, nomSortie, &ligne, &rapport);
        r.Rapport = LignesRapport(rapport, true);
        r.Sortie = nomSortie;
        const bool ecrit = MemoryFiles().count(nomSortie) != 0;
        r.Etat = ecrit ? "fait" : "vide";
        if (!ecrit)
            r.Rapport.insert(r.Rapport.begin(), "Rien \xE0 convertir : l'extraction n'a aucun enregistrement "
                                                "apr\xE8s sa ligne d'en-t\xEAte. Aucun fichier n'est propos\xE9.");
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        MemoryFiles().clear();
        gEntree = {};
        r = {};
        r.Etat = "erreur";
        try {
            std::rethrow_exception(erreur);
        } catch (const std::bad_alloc&) {
            gReserveGardee = false;
        } catch (...) {
        }
        r.Erreur.push_back(ExceptionText(erreur));
        for (AnsiString& detail : DetailsEchec(erreur, nomEntree, ligne))
            r.Erreur.push_back(std::move(detail));
    }
    return Repondre(r);
}

// The output's blocks, once the page has made its download of them.
EMSCRIPTEN_KEEPALIVE void r2q_liberer() {
    MemoryFiles().clear();
    gEntree = {};
    gReponse = std::string();
}

}  // extern "C"
