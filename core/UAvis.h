// The program's own notices about file names: the window's and the command
// line's, one text for both.
#pragma once

#include "rtl/AnsiString.h"

// "Indiquer un nom de fichier RV " for an empty input name, then
// "Indiquer un nom de fichier QUILDO " for an empty output name; empty when
// both are given. Only a name without any character is missing.
AnsiString AvisNomsManquants(const AnsiString& InputName, const AnsiString& OutputName);

// A name that Windows-1252 cannot hold is refused, never used with '?' in
// it: "Nom de fichier impossible \xE0 \xE9crire en Windows-1252 : " then
// what names it (the field in the window, the name itself on the command line).
AnsiString AvisNomImpossible(const AnsiString& Quoi);
