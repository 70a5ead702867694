// rivo2quildo-cli [-v] [--] ENTREE SORTIE: the conversion for scripts. Messages
// are those the window would show, written as UTF-8, one line each; what the
// run noticed (levels left empty, a transcoded input) follows on stderr.
#include "core/UAvis.h"
#include "core/UConversion.h"
#include "rtl/Encoding.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

constexpr int kSucces = 0;
constexpr int kEchec = 1;
constexpr int kUsage = 2;

// The reference is the manual page (LISEZMOI.txt on Windows); the help points to it.
const char kAide[] =
    "Usage : rivo2quildo-cli [-v] [--] ENTREE SORTIE\n"
    "Convertit l'extraction RIVO ENTREE en fichier d'import QUILDO SORTIE.\n"
    "SORTIE n'est remplac\xE9 que si toute la conversion r\xE9ussit.\n"
    "  -v, --rapport  affiche aussi le nombre d'enregistrements par niveau\n"
    "  -h, --help     affiche cette aide\n"
    "  -V, --version  affiche le nom et la version du programme\n"
    "  --             fin des options : ENTREE et SORTIE peuvent commencer par -\n"
    "Codes de sortie : 0 succ\xE8s, 1 \xE9""chec, 2 arguments incorrects.\n"
#ifdef _WIN32
    "Tout le d\xE9tail : LISEZMOI.txt, dans le dossier du programme.\n";
#else
    "Tout le d\xE9tail : man rivo2quildo-cli\n";
#endif

const char kVersion[] = "rivo2quildo-cli " R2Q_VERSION "\n";

const char kUsageCourt[] = "Usage : rivo2quildo-cli [-v] [--] ENTREE SORTIE";

// False when the text could not be written whole.
bool EcrireUtf8(std::FILE* flux, const std::string& utf8) {
#ifdef _WIN32
    // A console shows UTF-16 whatever its code page; a redirection gets the
    // same UTF-8 bytes as on Linux.
    HANDLE h = GetStdHandle(flux == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
        const std::wstring large = Utf8ToWide(utf8);
        DWORD ecrits = 0;
        return WriteConsoleW(h, large.data(), static_cast<DWORD>(large.size()), &ecrits, nullptr) &&
               ecrits == large.size();
    }
#endif
    return std::fwrite(utf8.data(), 1, utf8.size(), flux) == utf8.size() && std::fflush(flux) == 0;
}

bool Ecrire(std::FILE* flux, const AnsiString& texte) { return EcrireUtf8(flux, Cp1252ToUtf8(texte)); }

// C0, DEL and C1 controls as \n, \r, \t or \xHH, so that no name breaks a
// message's one line. Backslashes stay as they are: Windows names hold them.
std::string EchapperControles(const std::string& utf8) {
    std::string sortie;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        unsigned code = static_cast<unsigned char>(utf8[i]);
        const bool c1 = code == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
        if (c1)
            code = static_cast<unsigned char>(utf8[++i]);
        else if (code >= 0x20 && code != 0x7F) {
            sortie += utf8[i];
            continue;
        }
        switch (code) {
        case '\n': sortie += "\\n"; break;
        case '\r': sortie += "\\r"; break;
        case '\t': sortie += "\\t"; break;
        default: {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", code);
            sortie += hex;
        }
        }
    }
    return sortie;
}

// One line of the error output.
bool EcrireErreurUtf8(const std::string& utf8) { return EcrireUtf8(stderr, EchapperControles(utf8) + "\n"); }
bool EcrireErreur(const AnsiString& texte) { return EcrireErreurUtf8(Cp1252ToUtf8(texte)); }

// A code as it stands in field 14, shown like a name.
std::string Code(const AnsiString& code) { return EchapperControles(Cp1252ToUtf8(code)); }

// The quotes a spreadsheet drops when it saves the file again.
bool GuillemetsManquants(const TRapport& rapport) {
    for (const auto& [code, fois] : rapport.CodesInconnus)
        if (IndiceNiveau("\"" + code + "\"") >= 0)
            return true;
    return false;
}

// What the run noticed, on stderr: nothing for a clean run without -v.
bool EcrireRapport(const TRapport& rapport, bool detaille) {
    bool ecrit = true;
    if (rapport.Encodage != TInputEncoding::Windows1252) {
        const char* forme = rapport.Encodage == TInputEncoding::Utf8      ? "UTF-8"
                            : rapport.Encodage == TInputEncoding::Utf16LE ? "UTF-16 LE"
                                                                          : "UTF-16 BE";
        ecrit &= EcrireErreur(AnsiString("Note : l'extraction \xE9tait en ") + forme +
                              ", elle a \xE9t\xE9 lue apr\xE8s transcodage en Windows-1252.");
    }
    const std::int64_t sans = rapport.SansNiveau();
    if (sans > 0) {
        std::vector<std::pair<AnsiString, std::int64_t>> codes(rapport.CodesInconnus.begin(),
                                                                rapport.CodesInconnus.end());
        std::stable_sort(codes.begin(), codes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        std::string liste;
        for (std::size_t i = 0; i < codes.size() && i < 5; ++i)
            liste += (i ? ", " : "") + Code(codes[i].first) + " (" + std::to_string(codes[i].second) + ")";
        ecrit &= EcrireErreur("Attention : " + std::to_string(sans) + " enregistrement(s) sur " +
                              std::to_string(rapport.Enregistrements) + " sans niveau.");
        ecrit &= EcrireErreurUtf8(Cp1252ToUtf8(codes.size() > 5 ? "Codes inconnus les plus fr\xE9quents : "
                                                                : "Codes inconnus : ") +
                                  liste);
        if (GuillemetsManquants(rapport))
            ecrit &= EcrireErreur("Les guillemets manquent autour des codes (CP au lieu de \"CP\") : le fichier a "
                                  "sans doute \xE9t\xE9 ouvert puis enregistr\xE9 par un tableur. Convertir "
                                  "l'extraction telle que RIVO l'a produite.");
    }
    if (detaille) {
        ecrit &= EcrireErreur("Enregistrements convertis : " + std::to_string(rapport.Enregistrements));
        for (int i = 0; i < NombreNiveaux; ++i) {
            const TNiveau& n = TableNiveaux[i];
            ecrit &= EcrireErreur("  " + AnsiString(n.Code.substr(1, n.Code.size() - 2)) + " " + AnsiString(n.Nom) +
                                  " : " + std::to_string(rapport.ParNiveau[i]));
        }
        ecrit &= EcrireErreur("  sans niveau : " + std::to_string(sans));
    }
    return ecrit;
}

// status, unless the message saying why could not be written.
int Sortir(bool ecrit, int status) { return ecrit ? status : kEchec; }

// arguments: the command line's arguments after the program name, as UTF-8.
int Executer(const std::vector<std::string>& arguments) {
    std::vector<std::string> operandes;
    bool options = true;
    bool detaille = false;
    for (const std::string& a : arguments) {
        if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            if (a == "--help" || a == "-h")
                return Sortir(Ecrire(stdout, kAide), kSucces);
            if (a == "--version" || a == "-V")
                return Sortir(Ecrire(stdout, kVersion), kSucces);
            if (a == "--rapport" || a == "-v") {
                detaille = true;
                continue;
            }
            return Sortir(EcrireErreurUtf8(Cp1252ToUtf8("Option inconnue : ") + a + ". " + kUsageCourt), kUsage);
        } else {
            operandes.push_back(a);
        }
    }
    if (operandes.size() > 2)
        return Sortir(EcrireErreur(AnsiString("Trop d'arguments. ") + kUsageCourt), kUsage);

    AnsiString noms[2];
    for (std::size_t i = 0; i < operandes.size(); ++i) {
        if (!Utf8ToCp1252(operandes[i], noms[i])) {
            return Sortir(EcrireErreurUtf8(Cp1252ToUtf8(AvisNomImpossible("")) + operandes[i]), kUsage);
        }
    }
    const AnsiString avis = AvisNomsManquants(noms[0], noms[1]);
    if (!avis.empty())
        return Sortir(EcrireErreur(avis), kUsage);

    std::int64_t ligne = 0;
    AnsiString lieu;
    std::string caractere;
    AnsiString texte;
    try {
        TRapport rapport;
        ConvertirFichier(noms[0], noms[1], &ligne, &rapport);
        return Sortir(EcrireRapport(rapport, detaille), kSucces);
    } catch (const EEncodingError& e) {
        // The box can show only the U+ code; a terminal shows the character.
        if (e.Character != 0) {
            AppendUtf8(caractere, e.Character);
            caractere = Cp1252ToUtf8(noms[0] + ", ligne " + std::to_string(e.Line) + " : \xAB ") +
                        EchapperControles(caractere) + Cp1252ToUtf8(" \xBB");
        }
        texte = TexteException(std::current_exception());
    } catch (const EStringListError&) {
        // During a run only a record lacking a field raises it; line 1 is
        // the heading, as an editor counts.
        lieu = noms[0] + ", ligne " + std::to_string(ligne + 1) + " :";
        texte = TexteException(std::current_exception());
    } catch (...) {
        texte = TexteException(std::current_exception());
    }
    if (!lieu.empty())
        EcrireErreur(lieu);
    if (!caractere.empty())
        EcrireErreurUtf8(caractere);
    EcrireErreur(texte);
    return kEchec;
}

// Whatever escapes, even before the conversion's own try (the arguments'
// copies under a tight memory limit), is a message and exit 1, never an abort.
template <class F>
int Proteger(F executer) {
    if (!GarderMemoirePourMessages()) {
        WriteOutOfMemory();
        return kEchec;
    }
    try {
        return executer();
    } catch (...) {
        try {
            EcrireErreur(TexteException(std::current_exception()));
        } catch (...) {
            WriteOutOfMemory();
        }
        return kEchec;
    }
}

}  // namespace

#ifdef _WIN32
// The arguments as UTF-16, whatever the machine's code page; a lone
// surrogate becomes U+FFFD, which Windows-1252 then refuses.
int wmain(int argc, wchar_t** argv) {
    return Proteger([argc, argv] {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        std::vector<std::string> arguments;
        for (int i = 1; i < argc; ++i)
            arguments.push_back(WideToUtf8(argv[i]));
        return Executer(arguments);
    });
}
#else
int main(int argc, char** argv) {
    return Proteger([argc, argv] {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        return Executer(arguments);
    });
}
#endif
