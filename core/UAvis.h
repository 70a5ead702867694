// The program's own notice about missing file names: the window's red line
// and the command line's message, one text for both.
#pragma once

#include "rtl/AnsiString.h"

// "Indiquer un nom de fichier RV " for an empty input name, then
// "Indiquer un nom de fichier QUILDO " for an empty output name; empty when
// both are given. Only a name without any character is missing.
AnsiString AvisNomsManquants(const AnsiString& InputName, const AnsiString& OutputName);
