// The program's own notices, the window's and the command line's, one text
// for both: the missing and refused names, the same file twice, and the
// details that follow a failed run's message: where, why, what to do next.
#pragma once

#include "rtl/AnsiString.h"
#include "rtl/SysUtils.h"

#include <cstdint>
#include <exception>
#include <string>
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
// "U+0141": a character by its code, as Windows-1252 cannot show it.
AnsiString CodeCaractere(char32_t Caractere);
// What AvisNomImpossible(Quoi, Caractere) adds after Quoi.
AnsiString AvisCaractereImpossible(char32_t Caractere);
// The same where the character itself can be shown (UTF-8, as a terminal
// takes it): " (caract\xE8re \xAB Montre \xBB, U+XXXX)", in UTF-8.
std::string AvisCaractereMontre(char32_t Caractere, const std::string& MontreUtf8);
// What to do about a refused name, on the line after it.
AnsiString ConseilNomImpossible();

// "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre
// nom.": the two names are one file, which the run would overwrite.
AnsiString AvisMemeFichier();

// Who shows the details: the next steps name its own controls.
enum class TFrontal { Fenetre, LigneDeCommande, Page };

// What a front end knows of a failed run.
struct TEchec {
    TFrontal Frontal = TFrontal::Fenetre;
    AnsiString Entree;           // as the user gave it
    AnsiString Sortie;
    // The full names the system looked up (ExpandFileName, rtl/SysUtils.h); empty where there
    // is no folder (the page), and the name as given is shown instead.
    AnsiString EntreeComplete;
    AnsiString SortieComplete;
    std::int64_t Ligne = 0;      // ConvertirFichier's LigneEnCours
};

// The lines that follow a failed run's message (which stays first, as it
// is): a failing record's file and line (the heading is line 1) and why
// this is likely no extraction; the full name concerned and what to do, for
// every failure a user can meet; what a failed output was left as when not
// its former content; empty when there is nothing to add. The page gets the
// place, the words of E/S 30 and 32 and what the output was left as only.
// Erreur is not null.
std::vector<AnsiString> DetailsEchec(std::exception_ptr Erreur, const TEchec& Echec);
