// The program's own notices, the window's and the command line's, one text
// for both: the missing and refused names, the same file twice, and the
// details that follow a failed run's message.
#pragma once

#include "rtl/AnsiString.h"

#include <cstdint>
#include <exception>
#include <vector>

// "Indiquer un nom de fichier RV " for an empty input name, then
// "Indiquer un nom de fichier QUILDO " for an empty output name; empty when
// both are given. Only a name without any character is missing.
AnsiString AvisNomsManquants(const AnsiString& InputName, const AnsiString& OutputName);

// A name that Windows-1252 cannot hold is refused, never used with '?' in
// it: "Nom de fichier impossible \xE0 \xE9crire en Windows-1252 : " then
// what names it (the field in the window, the name itself on the command line).
AnsiString AvisNomImpossible(const AnsiString& Quoi);
// The same, naming the first character Windows-1252 lacks by its U+ code.
AnsiString AvisNomImpossible(const AnsiString& Quoi, char32_t Caractere);
// What AvisNomImpossible(Quoi, Caractere) adds after Quoi.
AnsiString AvisCaractereImpossible(char32_t Caractere);

// "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre
// nom.": the two names are one file, which the run would overwrite.
AnsiString AvisMemeFichier();

// The lines that follow a failed run's message (which stays first, as it
// is): the input's name and the line of a failing record (the heading is
// line 1), the words behind "Erreur E/S 30" and "32", what a failed output
// was left as when not its former content; empty when there is
// nothing to add. Ligne is ConvertirFichier's LigneEnCours. Erreur is not null.
std::vector<AnsiString> DetailsEchec(std::exception_ptr Erreur, const AnsiString& InputName, std::int64_t Ligne);
