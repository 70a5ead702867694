// TForm1 as the form designer laid it out, at 96 dpi: places in the client
// area, sizes, texts, fonts, tab order and click handlers.
#include "ui/Unit1.h"

namespace {

constexpr TFontDescription kGras13{false, -13, fsBold, clWindowText};
constexpr TFontDescription kGras13Rouge{false, -13, fsBold, clRed};
constexpr TLabelSizing kAjuste = TLabelSizing::AutoSize;
constexpr TLabelSizing kFixe = TLabelSizing::Fixed;
// The substitute faces are wider than the original: a notice wider than its
// line takes the room up to the window's edge.
constexpr TLabelSizing kElargi = TLabelSizing::WidensToText;

// Outside Windows, TForm1 puts the home folder in their place.
const char* const kSortieParDefaut = "C:\\exportrv.csv";
const char* const kNomEnregistrement = "C:\\exportrv";
const char* const kDossierEnregistrement = "C:";

using C = TComponentDescription<TForm1>;

const C kComposants[] = {
    // field               name           left top  w    h   text                            font         tab        size       dir   click  names  screen reader's name  notice
    {&TForm1::Label1,      "Label1",      32,  24,  167, 16, "Fichier extrait de RIVO :",     kGras13,      kNoTabStop, kAjuste,  nullptr, nullptr, &TForm1::Edit1},
    {&TForm1::Label2,      "Label2",      32,  72,  126, 16, "Fichier pour QUILDO :",         kGras13,      kNoTabStop, kAjuste,  nullptr, nullptr, &TForm1::Edit2},
    {&TForm1::Label3,      "Label3",      32,  104, 377, 17, "",                              kGras13Rouge, kNoTabStop, kElargi,    nullptr, nullptr, nullptr, nullptr, true},
    {&TForm1::Edit1,       "Edit1",       208, 24,  201, 21, "",                              kWindowFont,  0,         kFixe, nullptr, nullptr},
    {&TForm1::Button1,     "Button1",     424, 16,  49,  33, ". . .",                         kGras13,      1,         kFixe, nullptr, &TForm1::Button1Click, nullptr, "Choisir le fichier extrait de RIVO"},
    {&TForm1::Edit2,       "Edit2",       216, 72,  201, 21, kSortieParDefaut,                 kWindowFont,  2,         kFixe, nullptr, nullptr},
    {&TForm1::Button2,     "Button2",     424, 64,  49,  33, ". . .",                         kGras13,      3,         kFixe, nullptr, &TForm1::Button2Click, nullptr, "Choisir le fichier pour QUILDO"},
    {&TForm1::Button3,     "Button3",     104, 136, 97,  41, "Convertir",                     kWindowFont,  4,         kFixe, nullptr, &TForm1::Button3Click},
    {&TForm1::Button4,     "Button4",     240, 136, 97,  41, "Quitter",                       kWindowFont,  5,         kFixe, nullptr, &TForm1::Button4Click},
    {&TForm1::OpenDialog1, "OpenDialog1", 0,   0,   0,   0,  "",                              kWindowFont,  kNoTabStop, kFixe, "",    nullptr},
    {&TForm1::SaveDialog1, "SaveDialog1", 0,   0,   0,   0,  kNomEnregistrement,               kWindowFont,  kNoTabStop, kFixe, kDossierEnregistrement, nullptr},
};

}  // namespace

const TFormDescription<TForm1> kDescriptionForm1{
    "Form1",
    "Conversion RIVO vers QUILDO",
    198, 103, 512, 225,
    clBtnFace,
    TFont{"MS Sans Serif", -11, fsNone, clWindowText},
    kComposants,
};
