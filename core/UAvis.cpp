// The program's own notices about file names.
#include "core/UAvis.h"

AnsiString AvisNomsManquants(const AnsiString& InputName, const AnsiString& OutputName) {
    AnsiString avis;
    if (InputName.empty())
        avis += "Indiquer un nom de fichier RV ";
    if (OutputName.empty())
        avis += "Indiquer un nom de fichier QUILDO ";
    return avis;
}

AnsiString AvisNomImpossible(const AnsiString& Quoi) {
    return "Nom de fichier impossible \xE0 \xE9" "crire en Windows-1252 : " + Quoi;
}
