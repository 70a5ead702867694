// The program's one window: two file names, their dialogs, the red notice
// line, Convertir and Quitter.
#pragma once

#include "vcl/FormDescription.h"
#include "vcl/Forms.h"

class TForm1 : public TForm {
public:
    explicit TForm1(TComponent* Owner);

    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TEdit* Edit1 = nullptr;
    TButton* Button1 = nullptr;
    TEdit* Edit2 = nullptr;
    TButton* Button2 = nullptr;
    TButton* Button3 = nullptr;
    TButton* Button4 = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;
    TSaveDialog* SaveDialog1 = nullptr;

    void Button1Click(TObject* Sender);
    void Button2Click(TObject* Sender);
    void Button3Click(TObject* Sender);
    void Button4Click(TObject* Sender);
};

// What the form designer stored: the window and its components.
extern const TFormDescription<TForm1> kDescriptionForm1;

extern TForm1* Form1;

#ifndef _WIN32
// "C:\exportrv.csv" names no folder here: the output goes to the user's home
// folder (HOME when it is absolute, else the password database's), without
// its trailing '/', as a name Windows-1252 can hold; "" when there is none
// such, for the current folder.
AnsiString DossierPersonnel();
// nom in that folder (nom alone in the current one).
AnsiString DansDossierPersonnel(const AnsiString& nom);
#endif
