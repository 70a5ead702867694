// TForm1's handlers: the two dialogs, Convertir and Quitter.
#include "ui/Unit1.h"

#include "core/UAvis.h"
#include "core/UConversion.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* Owner) : TForm(Owner) { CreateFromDescription(*this, DescriptionForm1); }

void TForm1::Button1Click(TObject*) {
    OpenDialog1->Options = {ofFileMustExist};
    OpenDialog1->Filter = "Extraction RIVO (*.csv)|*.csv";
    OpenDialog1->FilterIndex = 1;
    if (OpenDialog1->Execute()) Edit1->SetText(OpenDialog1->FileName);
}

void TForm1::Button2Click(TObject*) {
    SaveDialog1->Options = {ofOverwritePrompt};
    SaveDialog1->Filter = "Fichier QUILDO (exportrv)|exportrv";
    SaveDialog1->FilterIndex = 1;
    if (SaveDialog1->Execute()) Edit2->SetText(SaveDialog1->FileName);
}

// Errors of the conversion leave the handler for the application's error box.
void TForm1::Button3Click(TObject*) {
    AnsiString entree = Edit1->Text();
    AnsiString sortie = Edit2->Text();
    AnsiString message = AvisNomsManquants(entree, sortie);
    Label3->SetCaption(message);
    if (!message.empty()) return;
    ConvertirFichier(entree, sortie);
    Application->Terminate();
}

void TForm1::Button4Click(TObject*) { Application->Terminate(); }
