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
#include <iterator>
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

// Characters the browsers replace by "_" in a download's name (measured,
// every Windows-1252 character in both): the controls Windows-1252 keeps
// (DEL and its five C1 codes), the soft hyphen, and '%' (Firefox).
bool RefuseParNavigateur(unsigned char c) {
    return c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D || c == 0xAD || c == '%';
}

// The character itself where it shows, its code otherwise.
AnsiString Caractere(unsigned char c) {
    if (c < 0x20 || (RefuseParNavigateur(c) && c != '%'))
        return AvisCaractereImpossible(c);
    return AnsiString(" (caract\xE8re \xAB ") + static_cast<char>(c) + " \xBB)";
}

AnsiString AvisCaractereInterdit(unsigned char c) {
    return AnsiString("Nom de fichier impossible sous Windows : ") + kChampSortie + Caractere(c);
}

// A chosen file's name only labels the messages: what Windows-1252 lacks
// becomes '?', as for any text read back from a window.
AnsiString NomAffiche(const std::u16string& nom) { return Utf16ToCp1252Lossy(nom); }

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
    std::vector<AnsiString> Attention;  // the records without a level, said before the file is offered
    std::int64_t Enregistrements = 0;
    std::vector<std::int64_t> ParNiveau;  // kTableNiveaux's order, then those without a level

    std::string Json() const {
        std::string json = std::string("{\"etat\":\"") + Etat + "\",\"champ\":\"" + Champ + "\",\"avis\":";
        AjouterJson(json, Avis);
        json += ",\"erreur\":";
        AjouterJson(json, Erreur);
        json += ",\"rapport\":";
        AjouterJson(json, Rapport);
        json += ",\"attention\":";
        AjouterJson(json, Attention);
        json += ",\"enregistrements\":" + std::to_string(Enregistrements) + ",\"niveaux\":[";
        for (std::size_t i = 0; i < ParNiveau.size(); ++i) {
            json += i ? ",[" : "[";
            if (i < static_cast<std::size_t>(kNombreNiveaux)) {
                AjouterJson(json, AnsiString(kTableNiveaux[i].CodeSansGuillemets()));
                json += ',';
                AjouterJson(json, AnsiString(kTableNiveaux[i].Nom.substr(1, kTableNiveaux[i].Nom.size() - 2)));
            } else {
                json += "\"\",\"sans niveau\"";
            }
            json += "," + std::to_string(ParNiveau[i]) + "]";
        }
        json += "]";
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

// Names a browser would save under another name than the one typed (and
// that QUILDO would then not find): Windows' device names, whatever their
// extension; spaces and dots at either end, which Windows and both browsers
// drop ("." and ".." and spaces alone among them); a "~" first, which
// Chromium makes "_"; two spaces in a row, which Firefox makes one, and a
// no-break space, which Firefox makes a space. Null when the name is kept
// as it is.
const char* NomChange(const AnsiString& nom) {
    if (nom.front() == ' ' || nom.front() == '.' || nom.back() == ' ' || nom.back() == '.')
        return "espace ou point au d\xE9" "but ou \xE0 la fin";
    if (nom.find("  ") != AnsiString::npos)
        return "deux espaces de suite";
    if (nom.find('\xA0') != AnsiString::npos)
        return "espace ins\xE9" "cable";
    if (nom.front() == '~')
        return "\xAB ~ \xBB au d\xE9" "but";
    return nullptr;
}

// Windows' device names: CON, PRN, AUX, NUL, COM1-9, LPT1-9 (and the
// superscript digits), before the first dot and trailing spaces: that part
// of the name when it is one, empty otherwise.
AnsiString NomReserve(const AnsiString& nom) {
    AnsiString base = nom.substr(0, nom.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    AnsiString haut;
    for (const char c : base)
        haut += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (haut == "CON" || haut == "PRN" || haut == "AUX" || haut == "NUL")
        return base;
    if (haut.size() != 4 || (haut.compare(0, 3, "COM") != 0 && haut.compare(0, 3, "LPT") != 0))
        return {};
    const unsigned char chiffre = haut[3];
    const bool reserve = (chiffre >= '1' && chiffre <= '9') || chiffre == 0xB9 || chiffre == 0xB2 || chiffre == 0xB3;
    return reserve ? base : AnsiString();
}

// The largest extraction the page takes, said on the page and refused from
// its size beyond: the size both browsers were seen converting (the block,
// the output and the browser's own copies share wasm32's 4 GB).
constexpr double kTailleMax = 2e9;

// Both browsers keep a name this long whole (in UTF-8, three bytes a
// character at most: within Linux's 255 and Firefox's 250).
constexpr std::size_t kLongueurNom = 80;

TResultat RefusSortie(const AnsiString& texte) {
    TResultat r;
    r.Etat = "erreur";
    r.Champ = "sortie";
    r.Erreur.push_back(ErrorBoxText(texte));
    return r;
}

// The names, checked as Convertir checks them before anything is read. The
// page gives them as UTF-16, the browser's own text: a lone surrogate stays
// what it is (emscripten's UTF-8 would fuse it with the next character).
// The output's name in Windows-1252 is left in sortie.
TResultat Verifier(const std::u16string& entree, const std::u16string& sortieUtf16, AnsiString& sortie) {
    TResultat r;
    const char32_t illisible = Utf16FirstNotInCp1252(sortieUtf16);
    sortie = Utf16ToCp1252Lossy(sortieUtf16);
    r.Avis = AvisNomsManquants(NomAffiche(entree), sortie);
    if (!r.Avis.empty()) {
        r.Etat = "avis";
        r.Champ = entree.empty() ? "entree" : "sortie";
        return r;
    }
    if (illisible)
        return RefusSortie(AvisNomImpossible(kChampSortie, illisible));
    // What Windows refuses is ASCII: its Windows-1252 byte is its code.
    for (const unsigned char b : sortie)
        if (RefuseParWindows(b))
            return RefusSortie(AvisCaractereInterdit(b));
    for (const unsigned char b : sortie)
        if (RefuseParNavigateur(b))
            return RefusSortie(AnsiString("Nom de fichier que le navigateur changerait : ") + kChampSortie +
                               Caractere(b));
    if (const char* pourquoi = NomChange(sortie))
        return RefusSortie(AnsiString("Nom de fichier que le navigateur changerait : ") + kChampSortie + " (" +
                           pourquoi + ")");
    if (const AnsiString reserve = NomReserve(sortie); !reserve.empty())
        return RefusSortie(AnsiString("Nom de fichier r\xE9serv\xE9 par Windows : ") + kChampSortie + " (\xAB " +
                           reserve + " \xBB)");
    if (sortie.size() > kLongueurNom)
        return RefusSortie(AnsiString("Nom de fichier trop long : ") + kChampSortie + " (" +
                           std::to_string(kLongueurNom) + " caract\xE8res au plus)");
    return r;
}

// Everything the page keeps between two calls.
struct TPage {
    std::u16string Noms[2];       // the chosen file's and the output's, as the page typed them
    std::string Reponse;          // the last answer, read by the page before its next call
    TFileBytes Entree;            // the block the page is filling
    bool EntreeManquee = false;   // no memory for it: the conversion says so
    // The reserve for "M\xE9moire insuffisante." is held: rtl gives it back to
    // a failed allocation and has no way to be asked, and a second
    // reservation while it is held would lose the first.
    bool ReserveGardee = false;
};
TPage gPage;

void GarderReserve() {
    if (!gPage.ReserveGardee)
        gPage.ReserveGardee = ReserveMemoryForMessages();
}

const char* Repondre(const TResultat& r) {
    gPage.Reponse = r.Json();
    return gPage.Reponse.c_str();
}

}  // namespace

extern "C" {

// Room for a name of `longueur` UTF-16 units (0: the chosen file's, 1: the
// output's), which the page then fills.
EMSCRIPTEN_KEEPALIVE char16_t* r2q_nom(int quel, int longueur) {
    std::u16string& nom = gPage.Noms[quel ? 1 : 0];
    nom.assign(static_cast<std::size_t>(longueur), u'\0');
    return nom.data();
}

// Room for an input of `taille` bytes, which the page then fills; null when
// memory lacks. Whatever a former run left goes first.
EMSCRIPTEN_KEEPALIVE char* r2q_entree(double taille) {
    MemoryFiles().clear();
    gPage.Entree = {};
    GarderReserve();
    gPage.EntreeManquee = true;
    if (!(taille >= 0 && taille < static_cast<double>(SIZE_MAX)))
        return nullptr;  // beyond what wasm32 addresses
    try {
        const auto n = static_cast<std::size_t>(taille);
        gPage.Entree = {AllocateBlock(n + 1), n};
    } catch (...) {
        gPage.ReserveGardee = false;
        return nullptr;
    }
    gPage.EntreeManquee = false;
    return gPage.Entree.data.get();
}

// The largest file the page converts, which it reads as soon as chosen.
EMSCRIPTEN_KEEPALIVE double r2q_taille_max() {
    return kTailleMax;
}

// The names' check, and the chosen file's size (the page states the
// largest), before the page reads anything.
EMSCRIPTEN_KEEPALIVE const char* r2q_verifier(double taille) {
    AnsiString nomSortie;
    TResultat r = Verifier(gPage.Noms[0], gPage.Noms[1], nomSortie);
    if (!*r.Etat && taille > kTailleMax) {
        r.Etat = "erreur";
        r.Champ = "entree";
        r.Erreur.push_back("Extraction trop grande pour la page : elle en convertit une de 2 Go au plus "
                           "(2 000 000 000 octets).");
    }
    return Repondre(r);
}

// Converts the block r2q_entree gave, once filled with the file as it was
// chosen (`lue`; otherwise the file changed meanwhile: the message says so),
// into the output named; when r2q_entree found no memory, says so.
EMSCRIPTEN_KEEPALIVE const char* r2q_convertir(int lue) {
    AnsiString nomSortie;
    TResultat r = Verifier(gPage.Noms[0], gPage.Noms[1], nomSortie);
    if (*r.Etat)
        return Repondre(r);
    const AnsiString nomEntree = NomAffiche(gPage.Noms[0]);
    if (gPage.EntreeManquee) {
        r.Etat = "erreur";
        r.Erreur.push_back(ExceptionText(std::make_exception_ptr(std::bad_alloc())));
        return Repondre(r);
    }
    if (!lue) {
        gPage.Entree = {};
        r.Etat = "erreur";
        r.Champ = "entree";
        r.Erreur.push_back("L'extraction a chang\xE9 depuis qu'elle a \xE9t\xE9 choisie : la choisir de nouveau.");
        return Repondre(r);
    }
    std::int64_t ligne = 0;
    try {
        GarderReserve();
        MemoryFiles()[nomEntree] = TMemoryFile(std::move(gPage.Entree));
        gPage.Entree = {};
        TRapport rapport;
        ConvertirFichier(nomEntree, nomSortie, &ligne, &rapport);
        r.Rapport = LignesRapport(rapport, true);
        r.Sortie = nomSortie;
        const bool ecrit = MemoryFiles().count(nomSortie) != 0;
        r.Etat = ecrit ? "fait" : "vide";
        r.Enregistrements = rapport.Enregistrements;
        r.ParNiveau.assign(std::begin(rapport.ParNiveau), std::end(rapport.ParNiveau));
        r.ParNiveau.push_back(rapport.SansNiveau());
        if (rapport.SansNiveau() > 0) {
            // The short report's lines but the transcoding note: the warning alone.
            r.Attention = LignesRapport(rapport, false, false);  // said before the file is offered
            if (rapport.Encodage != TInputEncoding::Windows1252)
                r.Attention.erase(r.Attention.begin());
        }
        if (!ecrit)
            r.Rapport.insert(r.Rapport.begin(), "Rien \xE0 convertir : l'extraction n'a aucun enregistrement "
                                                "apr\xE8s sa ligne d'en-t\xEAte. Aucun fichier n'est propos\xE9.");
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        MemoryFiles().clear();
        gPage.Entree = {};
        r = {};
        r.Etat = "erreur";
        try {
            std::rethrow_exception(erreur);
        } catch (const std::bad_alloc&) {
            gPage.ReserveGardee = false;
        } catch (...) {
        }
        r.Erreur.push_back(ExceptionText(erreur));
        for (AnsiString& detail : DetailsEchec(erreur, {TFrontal::Page, nomEntree, nomSortie, "", "", ligne}))
            r.Erreur.push_back(std::move(detail));
    }
    return Repondre(r);
}

// The output's blocks, once the page has made its download of them.
EMSCRIPTEN_KEEPALIVE void r2q_liberer() {
    MemoryFiles().clear();
    gPage.Entree = {};
    gPage.Reponse = std::string();
}

}  // extern "C"
