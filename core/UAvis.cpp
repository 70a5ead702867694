// The program's own notices, and the details of a failed run.
#include "core/UAvis.h"

#include "core/UConversion.h"
#include "rtl/Encoding.h"
#include "rtl/InputEncoding.h"

#include <cstdio>
#include <new>
#include <string>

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

AnsiString CodeCaractere(char32_t Caractere) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(Caractere));
    return code;
}

AnsiString AvisCaractereImpossible(char32_t Caractere) {
    return " (caract\xE8re " + CodeCaractere(Caractere) + ")";
}

std::string AvisCaractereMontre(char32_t Caractere, const std::string& MontreUtf8) {
    return Cp1252ToUtf8(" (caract\xE8re \xAB ") + MontreUtf8 + Cp1252ToUtf8(" \xBB, " + CodeCaractere(Caractere) + ")");
}

AnsiString AvisNomImpossible(const AnsiString& Quoi, char32_t Caractere) {
    return AvisNomImpossible(Quoi) + AvisCaractereImpossible(Caractere);
}

AnsiString ConseilNomImpossible() {
    return "Renommer le fichier ou son dossier sans ce caract\xE8re (dans le gestionnaire de fichiers), ou choisir "
           "un autre nom, puis convertir de nouveau.";
}

AnsiString AvisMemeFichier() {
    return "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.";
}

namespace {

AnsiString Lieu(const AnsiString& nom, std::int64_t ligne) { return nom + ", ligne " + std::to_string(ligne); }

AnsiString Complet(const AnsiString& donne, const AnsiString& complet) { return complet.empty() ? donne : complet; }

// Why a short record makes the file likely no extraction: how many fields
// its line has against the kChampsLus a record needs.
AnsiString PasUneExtraction(std::int64_t ligne, std::int64_t champs) {
    const std::string il = "il en faut " + std::to_string(kChampsLus) + " s\xE9par\xE9s par \xAB ; \xBB.";
    const AnsiString debut = "Ce fichier n'est sans doute pas une extraction RIVO : la ligne " + std::to_string(ligne);
    if (champs == 0)
        return debut + " est vide, " + il;
    if (champs == 1)
        return debut + " n'a qu'un champ, " + il;
    return debut + " n'a que " + std::to_string(champs) + " champs, " + il;
}

// "C:\name": the root of a drive, where school computers let nobody write.
bool RacineDUnDisque(const AnsiString& nom) {
    if (nom.size() < 4 || nom[1] != ':' || nom[2] != '\\')
        return false;
    const char lecteur = nom[0];
    if (!((lecteur >= 'A' && lecteur <= 'Z') || (lecteur >= 'a' && lecteur <= 'z')))
        return false;
    return nom.find_first_of("\\/", 3) == AnsiString::npos;
}

const char kRienEcrit[] = "L'extraction a chang\xE9 pendant sa lecture, ou n'a pas pu \xEAtre lue : rien n'a "
                          "\xE9t\xE9 \xE9" "crit.";
const char kFichierOuvert[] = "Un autre programme tient le fichier ouvert (un tableur, par exemple) : le fermer, "
                              "puis convertir de nouveau.";

// What a failed output was left as, where it is not its former content.
AnsiString CommeLaisse(TOutputLeft laisse) {
    switch (laisse) {
    case TOutputLeft::AppendNotCutBack:
        return "Un autre programme a \xE9" "crit dans le fichier de sortie, ou l'a raccourci, pendant l'ajout : il "
               "est laiss\xE9 tel quel, rien n'en a \xE9t\xE9 retir\xE9.";
    case TOutputLeft::NotTouched:
        return "Ce syst\xE8me de fichiers copie ce qu'on y r\xE9\xE9" "crit (btrfs, par exemple) : le fichier de sortie "
               "ne peut y \xEAtre r\xE9\xE9" "crit en place sans risque de le perdre si le disque se remplit. Il n'a "
               "pas \xE9t\xE9 touch\xE9.";
    default:
        return "";
    }
}

// The output's failures by code: what stopped the writing, then what to do.
void SortieRefusee(int code, TOutputLeft left, const TEchec& echec, std::vector<AnsiString>& details) {
    const bool fenetre = echec.Frontal == TFrontal::Fenetre;
    const AnsiString nom = Complet(echec.Sortie, echec.SortieComplete);
    const AnsiString autreDossier =
        fenetre ? "Cliquer sur le second \xAB . . . \xBB, choisir un dossier \xE0 vous (Documents, par exemple), "
                  "garder le nom exportrv, cliquer sur Enregistrer, puis sur Convertir."
                : "Donner un nom de sortie dans un dossier \xE0 vous (Documents, par exemple).";
    details.push_back("Fichier pour QUILDO : " + nom);
    if (const AnsiString laisse = CommeLaisse(left); !laisse.empty()) {
        // Refused in place before a byte: another folder takes a new file.
        details.push_back(laisse);
        if (left == TOutputLeft::NotTouched) {
            details.push_back(autreDossier);
            return;
        }
    }
    switch (code) {
    case WinError::AccessDenied:
        if (RacineDUnDisque(nom))
            details.push_back(AnsiString("Sur la plupart des ordinateurs d'\xE9" "cole, on n'a pas le droit d'\xE9" "crire "
                                         "directement \xE0 la racine ") + nom.substr(0, 3) +
                              " : ce n'est pas une panne.");
        else
            details.push_back("Ce fichier est en lecture seule, c'est un dossier, ou vous n'avez pas le droit "
                              "d'\xE9" "crire dans son dossier.");
        details.push_back(autreDossier);
        break;
    case WinError::FileNotFound:
    case WinError::PathNotFound:
        details.push_back("Le dossier de ce fichier n'existe pas.");
        details.push_back(fenetre ? "Choisir un dossier existant avec le second \xAB . . . \xBB, puis convertir de "
                                    "nouveau."
                                  : "Donner un nom de sortie dans un dossier existant.");
        break;
    case WinError::DiskFull:
        details.push_back(fenetre ? "Lib\xE9rer de la place sur ce disque, ou choisir un autre disque (une cl\xE9 USB, "
                                    "par exemple) avec le second \xAB . . . \xBB, puis convertir de nouveau."
                                  : "Lib\xE9rer de la place sur ce disque, ou donner un nom de sortie sur un autre "
                                    "disque.");
        break;
    case WinError::TooManyOpenFiles:
        details.push_back("Fermer quelques programmes ou fen\xEAtres, puis convertir de nouveau.");
        break;
    case WinError::SharingViolation:
        details.push_back(kFichierOuvert);
        break;
    case WinError::WriteFault:
        details.push_back("L'\xE9" "criture s'est arr\xEAt\xE9" "e en route (cl\xE9 USB retir\xE9" "e, tube ferm\xE9\x85) : "
                          "v\xE9rifier la destination, puis convertir de nouveau.");
        break;
    case WinError::FilenameExcedRange:
        details.push_back("Ce nom est trop long : choisir un nom ou un dossier plus court.");
        break;
    default:
        details.push_back("Convertir de nouveau ; si l'erreur revient, v\xE9rifier le disque ou la cl\xE9 USB, ou "
                          "choisir un autre dossier.");
    }
}

// The page's details: the place and the words of E/S 30 and 32, no folder.
std::vector<AnsiString> DetailsPage(std::exception_ptr erreur, const TEchec& echec) {
    std::vector<AnsiString> details;
    try {
        std::rethrow_exception(erreur);
    } catch (const EStringListError&) {
        details.push_back(Lieu(echec.Entree, echec.Ligne + 1));
    } catch (const EEncodingError& e) {
        if (e.Character != 0)
            details.push_back(Lieu(echec.Entree, e.Line));
    } catch (const EInOutError& e) {
        if (const AnsiString laisse = CommeLaisse(e.Left); !laisse.empty())
            details.push_back(laisse);
        else if (e.ErrorCode == WinError::ReadFault)
            details.push_back(kRienEcrit);
        else if (e.ErrorCode == WinError::SharingViolation)
            details.push_back(kFichierOuvert);
    } catch (...) {
    }
    return details;
}

}  // namespace

std::vector<AnsiString> DetailsEchec(std::exception_ptr Erreur, const TEchec& Echec) {
    if (Echec.Frontal == TFrontal::Page)
        return DetailsPage(Erreur, Echec);
    const bool fenetre = Echec.Frontal == TFrontal::Fenetre;
    const AnsiString refaire = "refaire l'extraction dans RIVO";
    std::vector<AnsiString> details;
    try {
        std::rethrow_exception(Erreur);
    } catch (const EStringListError& e) {
        // During a run only a record lacking a field raises it; line 1 is
        // the heading, as an editor counts.
        const std::int64_t ligne = Echec.Ligne + 1;
        details.push_back(Lieu(Echec.Entree, ligne));
        if (const auto* court = dynamic_cast<const EEnregistrementIncomplet*>(&e))
            details.push_back(PasUneExtraction(ligne, court->Champs));
        details.push_back(fenetre ? "Choisir le fichier extrait de RIVO avec le premier \xAB . . . \xBB, ou " + refaire +
                                        "."
                                  : "Donner le fichier extrait de RIVO, ou " + refaire + ".");
    } catch (const EEncodingError& e) {
        if (e.Character != 0) {
            details.push_back(Lieu(Echec.Entree, e.Line));
            details.push_back("Remplacer ce caract\xE8re dans l'extraction (un \xE9" "diteur de texte suffit), ou " +
                              refaire + ", puis convertir de nouveau.");
        }
    } catch (const EFOpenError&) {
        const AnsiString complet = Complet(Echec.Entree, Echec.EntreeComplete);
        if (complet != Echec.Entree)
            details.push_back("Fichier cherch\xE9 : " + complet);
        details.push_back(AnsiString("Ce fichier n'existe pas, vous n'avez pas le droit de le lire, ou un autre "
                                     "programme est en train de l'\xE9" "crire."));
        details.push_back(fenetre ? "Choisir l'extraction avec le premier \xAB . . . \xBB ; si un autre programme "
                                    "l'\xE9" "crit, attendre qu'il ait fini, puis convertir de nouveau."
                                  : "V\xE9rifier le nom et le dossier de l'extraction ; si un autre programme l'\xE9" "crit, "
                                    "attendre qu'il ait fini, puis convertir de nouveau.");
    } catch (const EInOutError& e) {
        if (e.ErrorCode == WinError::ReadFault && e.Left == TOutputLeft::AsBefore) {
            details.push_back(kRienEcrit);
            details.push_back("Attendre que le programme qui l'\xE9" "crit ait fini (ou " + refaire +
                              "), puis convertir de nouveau.");
        } else {
            SortieRefusee(e.ErrorCode, e.Left, Echec, details);
        }
    } catch (const std::bad_alloc&) {
        details.push_back("Fermer d'autres programmes pour lib\xE9rer de la m\xE9moire, puis convertir de nouveau.");
    } catch (...) {
    }
    return details;
}
