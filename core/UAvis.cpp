// The program's own notices, and the details of a failed run.
#include "core/UAvis.h"

#include "rtl/InputEncoding.h"
#include "rtl/SysUtils.h"

#include <cstdio>
#include <string>

// Builds the French texts as Windows-1252 bytes, accented letters written as hex escapes, and
// hands them back to the caller without showing or keeping them. The refused-name notice is put
// together from two smaller ones, while DetailsEchec turns a captured exception into further
// lines, choosing first by its type, then by its fields.
AnsiString AvisNomsManquants(const AnsiString& InputName, const AnsiString& OutputName) {
    AnsiString avis;
    // Two independent tests, so two missing names give both sentences; the space ending each keeps
    // them apart.
    if (InputName.empty())
        avis += "Indiquer un nom de fichier RV ";
    if (OutputName.empty())
        avis += "Indiquer un nom de fichier QUILDO ";
    return avis;
}

AnsiString AvisNomImpossible(const AnsiString& Quoi) {
    // The literal is cut after \xE9 because a hex escape takes every hex digit that follows: the c
    // of "crire" would be read as part of it.
    return "Nom de fichier impossible \xE0 \xE9" "crire en Windows-1252 : " + Quoi;
}

AnsiString AvisCaractereImpossible(char32_t Caractere) {
    char code[16];
    // At least four hex digits, zero-padded: 0x141 gives U+0141, 0x1F600 gives U+1F600. Even eight
    // digits fit in the 16 bytes.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(Caractere));
    return AnsiString(" (caract\xE8re ") + code + ")";
}

AnsiString AvisNomImpossible(const AnsiString& Quoi, char32_t Caractere) {
    return AvisNomImpossible(Quoi) + AvisCaractereImpossible(Caractere);
}

AnsiString AvisMemeFichier() {
    return "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.";
}

namespace {
AnsiString Lieu(const AnsiString& nom, std::int64_t ligne) { return nom + ", ligne " + std::to_string(ligne); }
}  // namespace

std::vector<AnsiString> DetailsEchec(std::exception_ptr Erreur, const AnsiString& InputName, std::int64_t Ligne) {
    std::vector<AnsiString> details;
    try {
        // Rethrown only so that the handlers below can sort it by type; Erreur must hold an
        // exception.
        std::rethrow_exception(Erreur);
    } catch (const EStringListError&) {
        // During a run only a record lacking a field raises it; line 1 is
        // the heading, as an editor counts.
        details.push_back(Lieu(InputName, Ligne + 1));
    } catch (const EEncodingError& e) {
        // Zero means no character to name, so no place is given; e.Line is shown as it is, without
        // the + 1 applied to Ligne above.
        if (e.Character != 0)
            details.push_back(Lieu(InputName, e.Line));
    } catch (const EInOutError& e) {
        // What became of the output is tested before the error code, and only the first match adds
        // its line.
        if (e.Left == TOutputLeft::AppendNotCutBack)
            details.push_back("Un autre programme a \xE9" "crit dans le fichier de sortie, ou l'a raccourci, pendant "
                              "l'ajout : il est laiss\xE9 tel quel, rien n'en a \xE9t\xE9 retir\xE9.");
        else if (e.Left == TOutputLeft::NotTouched)
            details.push_back("Ce syst\xE8me de fichiers copie ce qu'on y r\xE9\xE9" "crit (btrfs, par exemple) : le fichier de "
                              "sortie ne peut y \xEAtre r\xE9\xE9" "crit en place sans risque de le perdre si le "
                              "disque se remplit. Il n'a pas \xE9t\xE9 touch\xE9.");
        else if (e.ErrorCode == WinError::ReadFault)
            details.push_back("L'extraction a chang\xE9 pendant sa lecture, ou n'a pas pu \xEAtre lue : rien n'a "
                              "\xE9t\xE9 \xE9" "crit.");
        else if (e.ErrorCode == WinError::SharingViolation)
            details.push_back("Un autre programme tient le fichier ouvert (un tableur, par exemple) : le fermer, "
                              "puis convertir de nouveau.");
    } catch (...) {
    }
    // Still empty when no case above matched, an exception of another type included.
    return details;
}
