// The program's own notice about missing file names.
#include "core/UAvis.h"

AnsiString AvisNomsManquants(const AnsiString& InputName, const AnsiString& OutputName) {
    AnsiString avis;
    if (InputName.empty())
        avis += "Indiquer un nom de fichier RV ";
    if (OutputName.empty())
        avis += "Indiquer un nom de fichier QUILDO ";
    return avis;
}
