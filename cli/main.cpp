// rivo2quildo-cli ENTREE SORTIE: the conversion for scripts. Messages are
// those the window would show, written as UTF-8.
#include "core/UConversion.h"
#include "rtl/Encoding.h"
#include "rtl/SysUtils.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kSucces = 0;
constexpr int kEchec = 1;
constexpr int kUsage = 2;

const char kAide[] =
    "Usage : rivo2quildo-cli ENTREE SORTIE\n"
    "Convertit l'extraction RIVO ENTREE en fichier d'import QUILDO SORTIE.\n"
    "SORTIE n'est remplac\xE9 que si toute la conversion r\xE9ussit.\n"
    "Code de sortie : 0 succ\xE8s, 1 \xE9""chec de la conversion, 2 arguments incorrects.\n";

void Ecrire(std::FILE* flux, const AnsiString& texte) {
    const std::string utf8 = Cp1252ToUtf8(texte);
    std::fwrite(utf8.data(), 1, utf8.size(), flux);
    std::fflush(flux);
}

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
            EcrireErreur("Nom de fichier impossible \xE0 \xE9""crire en Windows-1252 : ");
            std::fwrite(arguments[i].data(), 1, arguments[i].size(), stderr);
            std::fputc('\n', stderr);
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

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    return Executer(arguments);
}
