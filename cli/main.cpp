// rivo2quildo-cli (cli/Usage.h): the conversion for scripts. Messages
// are those the window would show, written as UTF-8, one line each; what the
// run noticed (levels left empty, a transcoded input) follows on stderr.
#include "cli/Usage.h"
#include "core/UAvis.h"
#include "core/UConversion.h"
#include "core/URapport.h"
#include "rtl/Encoding.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace {

constexpr int kSucces = 0;
constexpr int kEchec = 1;
constexpr int kArgumentsIncorrects = 2;

// The reference is the manual page (LISEZMOI.txt on Windows); the help points
// to it. It follows kUsage's line.
const char kAide[] =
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
// message's one line; so is every byte of a malformed argument that is no
// part of a character (a raw 0x9B is a terminal's CSI). Backslashes stay as
// they are: Windows names hold them.
std::string EchapperControles(const std::string& utf8) {
    std::string sortie;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        const std::size_t n = Utf8Sequence(std::string_view(utf8).substr(i), c);
        const unsigned code = n == 0 ? static_cast<unsigned char>(utf8[i]) : static_cast<unsigned>(c);
        if (n != 0 && code >= 0x20 && code != 0x7F && (code < 0x80 || code > 0x9F)) {
            sortie.append(utf8, i, n);
            i += n;
            continue;
        }
        i += n == 0 ? 1 : n;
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

// What the run noticed, on stderr: nothing for a clean run without -v.
bool EcrireRapport(const TRapport& rapport, bool detaille) {
    bool ecrit = true;
    for (const AnsiString& ligne : LignesRapport(rapport, detaille))
        ecrit &= EcrireErreur(ligne);
    return ecrit;
}

// status, unless the message saying why could not be written.
int Sortir(bool ecrit, int status) { return ecrit ? status : kEchec; }

// The command line read: the operands and -v, or the status to end with
// (the help, the version, a wrong option), its lines written.
struct TLigneDeCommande {
    std::vector<std::string> Operandes;
    bool Detaille = false;
    int Sortie = -1;  // -1: go on
};

TLigneDeCommande LireArguments(const std::vector<std::string>& arguments) {
    TLigneDeCommande lue;
    bool options = true;
    for (const std::string& a : arguments) {
        if (options && a == "--") {
            options = false;
        } else if (options && a.size() > 1 && a[0] == '-') {
            if (a == "--help" || a == "-h")
                lue.Sortie = Sortir(Ecrire(stdout, kUsage + "\n" + kAide), kSucces);
            else if (a == "--version" || a == "-V")
                lue.Sortie = Sortir(Ecrire(stdout, kVersion), kSucces);
            else if (a == "--rapport" || a == "-v")
                lue.Detaille = true;
            else
                lue.Sortie = Sortir(EcrireErreurUtf8(Cp1252ToUtf8("Option inconnue : ") + a + ". " + kUsage),
                                    kArgumentsIncorrects);
            if (lue.Sortie >= 0)
                return lue;
        } else {
            lue.Operandes.push_back(a);
        }
    }
    if (lue.Operandes.size() > 2)
        lue.Sortie = Sortir(EcrireErreur(AnsiString("Trop d'arguments. ") + kUsage), kArgumentsIncorrects);
    return lue;
}

// The two names as Windows-1252, both given; else the status to end with,
// the message written.
int LireNoms(const std::vector<std::string>& operandes, AnsiString (&noms)[2]) {
    for (std::size_t i = 0; i < operandes.size(); ++i) {
        if (!Utf8ToCp1252(operandes[i], noms[i])) {
            // A terminal shows the character itself, before its code.
            const char32_t c = Utf8FirstNotInCp1252(operandes[i]);
            std::string caractere;
            if (c) {
                AppendUtf8(caractere, c);
                caractere = AvisCaractereMontre(c, EchapperControles(caractere));
            }
            const bool ecrit = EcrireErreurUtf8(Cp1252ToUtf8(AvisNomImpossible("")) + operandes[i] + caractere);
            return Sortir(EcrireErreur(ConseilNomImpossible()) && ecrit, kArgumentsIncorrects);
        }
    }
    const AnsiString avis = AvisNomsManquants(noms[0], noms[1]);
    if (!avis.empty())
        return Sortir(EcrireErreur(avis), kArgumentsIncorrects);
    return -1;
}

// A failed run's lines: a record's place first, as a compiler puts it (with
// the character a terminal can show, where one is at fault), the message,
// then the other details.
void EcrireEchec(std::exception_ptr erreur, bool lieu, const std::string& caractere, const AnsiString& entree,
                 const AnsiString& sortie, std::int64_t ligne) {
#ifdef _WIN32
    const bool sortieStandard = false;
#else
    const bool sortieStandard = sortie == "-";  // no file of the current folder
#endif
    const TEchec echec{TFrontal::LigneDeCommande, entree, sortie, ExpandFileName(entree),
                       sortieStandard ? sortie : ExpandFileName(sortie), ligne};
    std::vector<AnsiString> details = DetailsEchec(erreur, echec);
    lieu = lieu && !details.empty();
    if (lieu) {
        if (caractere.empty())
            EcrireErreur(details.front() + " :");
        else
            EcrireErreurUtf8(Cp1252ToUtf8(details.front() + " : \xAB ") + EchapperControles(caractere) +
                             Cp1252ToUtf8(" \xBB"));
        details.erase(details.begin());
    }
    EcrireErreur(ExceptionText(erreur));
    for (const AnsiString& d : details)
        EcrireErreur(d);
}

// The conversion, then what it noticed or why it failed.
int Convertir(const AnsiString& entree, const AnsiString& sortie, bool detaille) {
    std::int64_t ligne = 0;
    std::exception_ptr erreur;
    std::string caractere;
    bool lieu = false;  // whether the failure is a record's
    try {
        TRapport rapport;
        ConvertirFichier(entree, sortie, &ligne, &rapport);
        // The output is in place: a warning that cannot be written (a closed
        // pipe) is lost, the conversion is not.
        EcrireRapport(rapport, detaille);
        return kSucces;
    } catch (const EEncodingError& e) {
        // The box can show only the U+ code; a terminal shows the character.
        if (e.Character != 0) {
            AppendUtf8(caractere, e.Character);
            lieu = true;
        }
        erreur = std::current_exception();
    } catch (const EStringListError&) {
        lieu = true;
        erreur = std::current_exception();
    } catch (...) {
        erreur = std::current_exception();
    }
    EcrireEchec(erreur, lieu, caractere, entree, sortie, ligne);
    return kEchec;
}

// arguments: the command line's arguments after the program name, as UTF-8.
int Executer(const std::vector<std::string>& arguments) {
    const TLigneDeCommande lue = LireArguments(arguments);
    if (lue.Sortie >= 0)
        return lue.Sortie;
    AnsiString noms[2];
    if (const int sortie = LireNoms(lue.Operandes, noms); sortie >= 0)
        return sortie;
    return Convertir(noms[0], noms[1], lue.Detaille);
}

// Whatever escapes, even before the conversion's own try (the arguments'
// copies under a tight memory limit), is a message and exit 1, never an abort.
template <class F>
int Proteger(F executer) {
    if (!ReserveMemoryForMessages()) {
        WriteOutOfMemory();
        return kEchec;
    }
    try {
        return executer();
    } catch (...) {
        try {
            EcrireErreur(ExceptionText(std::current_exception()));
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
    // A closed pipe or the file-size limit makes a write fail, with its
    // message and status 1, instead of ending the program unheard.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return Proteger([argc, argv] {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        return Executer(arguments);
    });
}
#endif
