// The full name of a relative one: the current folder put before it, as the
// system does. The C library's getcwd, not std::filesystem, which would
// double the size of the static command line and stop it from starting
// under a tight memory limit.
#include "core/UNomComplet.h"

#include "rtl/Encoding.h"

#include <cstdlib>
#include <memory>
#include <string>

#ifdef _WIN32
#include <direct.h>
#else
#include <unistd.h>
#endif

namespace {

bool Separateur(char c) {
#ifdef _WIN32
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// The current folder in Windows-1252; false when it cannot be told.
bool DossierCourant(AnsiString& dossier) {
#ifdef _WIN32
    const std::unique_ptr<wchar_t, decltype(&std::free)> courant(_wgetcwd(nullptr, 0), &std::free);
    if (!courant || WideFirstNotInCp1252(courant.get()) != 0) return false;
    dossier = WideToCp1252Lossy(courant.get());
    return true;
#else
    const std::unique_ptr<char, decltype(&std::free)> courant(getcwd(nullptr, 0), &std::free);
    return courant && Utf8ToCp1252(courant.get(), dossier);
#endif
}

}  // namespace

AnsiString NomComplet(const AnsiString& Nom) {
    if (Nom.empty()) return Nom;
#ifdef _WIN32
    // "C:\x", "C:x" and "\\serveur\x" name their drive or server already.
    if (Nom.size() >= 2 && Nom[1] == ':') return Nom;
    if (Nom.size() >= 2 && Separateur(Nom[0]) && Separateur(Nom[1])) return Nom;
#else
    if (Separateur(Nom[0])) return Nom;
#endif
    AnsiString dossier;
    if (!DossierCourant(dossier) || dossier.empty()) return Nom;
#ifdef _WIN32
    // "\x": the root of the current folder's drive.
    if (Separateur(Nom[0])) return dossier.substr(0, 2) + Nom;
    if (!Separateur(dossier.back())) dossier += '\\';
#else
    if (!Separateur(dossier.back())) dossier += '/';
#endif
    return dossier + Nom;
}
