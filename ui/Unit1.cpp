// TForm1: made from its description, with the default output in the home
// folder outside Windows; its handlers: the two dialogs, Convertir and Quitter.
#include "ui/Unit1.h"

#include "core/UAvis.h"
#include "core/UConversion.h"
#include "core/URapport.h"
#include "rtl/SysUtils.h"

#include <cstdint>
#include <vector>

#ifndef _WIN32
#include "rtl/Encoding.h"

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <unistd.h>
#endif

TForm1* Form1 = nullptr;

namespace {
// The fields as their labels name them.
const char* const kChampRivo = "Fichier extrait de RIVO";
const char* const kChampQuildo = "Fichier pour QUILDO";

// A name with '?' in place of a letter would name another file, or none.
// The message as it stands, then the character by its code on a line of
// its own.
void RefuserNomImpossible(char32_t caractere, const char* champ) {
    if (caractere == 0) return;
    AnsiString detail = AvisCaractereImpossible(caractere);
    detail.erase(0, detail.find_first_not_of(' '));
    throw Exception(AvisNomImpossible(champ) + "\n" + detail + "\n" + ConseilNomImpossible());
}

// Lines joined for a box.
AnsiString Lignes(const std::vector<AnsiString>& lignes) {
    AnsiString texte;
    for (const AnsiString& ligne : lignes) texte += (texte.empty() ? "" : "\n") + ligne;
    return texte;
}
}  // namespace

#ifndef _WIN32
AnsiString DossierPersonnel() {
    std::string home;
    if (const char* env = std::getenv("HOME"); env && *env == '/') home = env;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    AnsiString folder;
    if (home.empty() || !Utf8ToCp1252(home, folder)) return "";
    return folder;
}

AnsiString DansDossierPersonnel(const AnsiString& nom) {
    const AnsiString dossier = DossierPersonnel();
    return dossier.empty() ? nom : dossier == "/" ? dossier + nom : dossier + "/" + nom;
}

namespace {
void SortieDansDossierPersonnel(TForm1& form) {
    form.Edit2->SetText(DansDossierPersonnel("exportrv.csv"));
    form.SaveDialog1->FileName = DansDossierPersonnel("exportrv");
    form.SaveDialog1->InitialDir = DossierPersonnel();
}
}  // namespace
#endif

TForm1::TForm1(TComponent* Owner) : TForm(Owner) {
    CreateFromDescription(*this, kDescriptionForm1);
#ifndef _WIN32
    SortieDansDossierPersonnel(*this);
#endif
}

void TForm1::Button1Click(TObject*) {
    OpenDialog1->Options = {ofFileMustExist};
    OpenDialog1->Filter = "Extraction RIVO (*.csv)|*.csv";
    OpenDialog1->FilterIndex = 1;
    if (!OpenDialog1->Execute()) return;
    RefuserNomImpossible(OpenDialog1->FileNameCharNotInAnsi, kChampRivo);
    Edit1->SetText(OpenDialog1->FileName);
}

void TForm1::Button2Click(TObject*) {
    SaveDialog1->Options = {ofOverwritePrompt};
    SaveDialog1->Filter = "Fichier QUILDO (exportrv)|exportrv";
    SaveDialog1->FilterIndex = 1;
    if (!SaveDialog1->Execute()) return;
    RefuserNomImpossible(SaveDialog1->FileNameCharNotInAnsi, kChampQuildo);
    Edit2->SetText(SaveDialog1->FileName);
}

// Errors of the conversion leave the handler for the application's error
// box, with where, why and what to do next on the lines after their message. Once
// the file is written, records left without a level are told in a box
// before the program ends.
void TForm1::Button3Click(TObject*) {
    AnsiString entree = Edit1->Text();
    AnsiString sortie = Edit2->Text();
    AnsiString message = AvisNomsManquants(entree, sortie);
    Label3->SetCaption(message);
    if (!message.empty()) return;
    RefuserNomImpossible(Edit1->TextCharNotInAnsi(), kChampRivo);
    RefuserNomImpossible(Edit2->TextCharNotInAnsi(), kChampQuildo);
    TRapport rapport;
    std::int64_t ligne = 0;
    try {
        ConvertirFichier(entree, sortie, &ligne, &rapport);
    } catch (...) {
        const std::exception_ptr erreur = std::current_exception();
        // The names as the system looked them up: a dialog may have moved
        // the current folder.
        const TEchec echec{TFrontal::Fenetre, entree, sortie, ExpandFileName(entree), ExpandFileName(sortie), ligne};
        const std::vector<AnsiString> details = DetailsEchec(erreur, echec);
        if (details.empty()) throw;
        // The message first, as the box would show it alone, as the command line does.
        throw Exception(ExceptionText(erreur) + "\n" + Lignes(details));
    }
    if (rapport.SansNiveau() > 0) Application->ShowInformation(Lignes(LignesRapport(rapport, false)));
    Application->Terminate();
}

void TForm1::Button4Click(TObject*) { Application->Terminate(); }
