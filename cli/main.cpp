// rivo2quildo-cli ENTREE SORTIE: the conversion for scripts. Messages are
// those the window would show, written as UTF-8.
#include "core/UConversion.h"
#include "rtl/Encoding.h"
#include "rtl/SysUtils.h"

#include <cstdio>
#include <new>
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

const char kAide[] =
    "Usage : rivo2quildo-cli ENTREE SORTIE\n"
    "Convertit l'extraction RIVO ENTREE en fichier d'import QUILDO SORTIE.\n"
    "SORTIE n'est remplac\xE9 que si toute la conversion r\xE9ussit.\n"
    "Code de sortie : 0 succ\xE8s, 1 \xE9""chec de la conversion, 2 arguments incorrects.\n";

void EcrireUtf8(std::FILE* flux, const std::string& utf8) {
#ifdef _WIN32
    // A console shows UTF-16 whatever its code page; a redirection gets the
    // same UTF-8 bytes as on Linux.
    HANDLE h = GetStdHandle(flux == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode;
    if (h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode)) {
        std::wstring large(static_cast<std::size_t>(
                               MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0)),
                           L'\0');
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), large.data(),
                            static_cast<int>(large.size()));
        DWORD ecrits;
        WriteConsoleW(h, large.data(), static_cast<DWORD>(large.size()), &ecrits, nullptr);
        return;
    }
#endif
    std::fwrite(utf8.data(), 1, utf8.size(), flux);
    std::fflush(flux);
}

void Ecrire(std::FILE* flux, const AnsiString& texte) { EcrireUtf8(flux, Cp1252ToUtf8(texte)); }

void EcrireErreur(const AnsiString& texte) { Ecrire(stderr, texte + "\n"); }

// arguments: the command line's arguments after the program name, as UTF-8.
int Executer(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        Ecrire(stdout, kAide);
        return kSucces;
    }
    if (arguments.size() > 2) {
        EcrireErreur("Trop d'arguments. Usage : rivo2quildo-cli ENTREE SORTIE");
        return kUsage;
    }
    AnsiString noms[2];
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (!Utf8ToCp1252(arguments[i], noms[i])) {
            Ecrire(stderr, "Nom de fichier impossible \xE0 \xE9""crire en Windows-1252 : ");
            EcrireUtf8(stderr, arguments[i] + "\n");
            return kUsage;
        }
    }
    // The same notice as the window's red line.
    AnsiString avis;
    if (noms[0].empty())
        avis += "Indiquer un nom de fichier RV ";
    if (noms[1].empty())
        avis += "Indiquer un nom de fichier QUILDO ";
    if (!avis.empty()) {
        EcrireErreur(avis);
        return kUsage;
    }

    try {
        ConvertirFichier(noms[0], noms[1]);
    } catch (const Exception& e) {
        EcrireErreur(TexteBoiteErreur(e.Message));
        return kEchec;
    } catch (const std::bad_alloc&) {
        EcrireErreur(TexteBoiteErreur("M\xE9moire insuffisante"));
        return kEchec;
    }
    return kSucces;
}

}  // namespace

#ifdef _WIN32
// The arguments as UTF-16, whatever the machine's code page; a lone
// surrogate becomes U+FFFD, which Windows-1252 then refuses.
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, nullptr, 0, nullptr, nullptr);
        std::string utf8(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8.data(), n, nullptr, nullptr);
        utf8.resize(utf8.size() - 1);
        arguments.push_back(std::move(utf8));
    }
    return Executer(arguments);
}
#else
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return Executer(arguments);
}
#endif
