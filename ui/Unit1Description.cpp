// TForm1 as the form designer laid it out, at 96 dpi: places in the client
// area, sizes, texts, fonts, tab order and click handlers.
#include "ui/Unit1.h"

namespace {

constexpr TFontDescription Gras13{false, -13, fsBold, clWindowText};
constexpr TFontDescription Gras13Rouge{false, -13, fsBold, clRed};
constexpr TLabelSizing AutoSize = TLabelSizing::AutoSize;
constexpr TLabelSizing FixedSize = TLabelSizing::Fixed;
// The substitute faces are wider than the original: a notice wider than its
// line takes the room up to the window's edge.
constexpr TLabelSizing Elargi = TLabelSizing::WidensToText;

// Outside Windows, TForm1 puts the home folder in their place.
const char* const SortieParDefaut = "C:\\exportrv.csv";
const char* const NomEnregistrement = "C:\\exportrv";
const char* const DossierEnregistrement = "C:";

using C = TComponentDescription<TForm1>;

const C Composants[] = {
    // field               name           left top  w    h   text                            font         tab        size       dir   click  names
    {&TForm1::Label1,      "Label1",      32,  24,  167, 16, "Fichier extrait de RIVO :",     Gras13,      NoTabStop, AutoSize,  nullptr, nullptr, &TForm1::Edit1},
    {&TForm1::Label2,      "Label2",      32,  72,  126, 16, "Fichier pour QUILDO :",         Gras13,      NoTabStop, AutoSize,  nullptr, nullptr, &TForm1::Edit2},
    {&TForm1::Label3,      "Label3",      32,  104, 377, 17, "",                              Gras13Rouge, NoTabStop, Elargi,    nullptr, nullptr},
    {&TForm1::Edit1,       "Edit1",       208, 24,  201, 21, "",                              WindowFont,  0,         FixedSize, nullptr, nullptr},
    {&TForm1::Button1,     "Button1",     424, 16,  49,  33, ". . .",                         Gras13,      1,         FixedSize, nullptr, &TForm1::Button1Click},
    {&TForm1::Edit2,       "Edit2",       216, 72,  201, 21, SortieParDefaut,                 WindowFont,  2,         FixedSize, nullptr, nullptr},
    {&TForm1::Button2,     "Button2",     424, 64,  49,  33, ". . .",                         Gras13,      3,         FixedSize, nullptr, &TForm1::Button2Click},
    {&TForm1::Button3,     "Button3",     104, 136, 97,  41, "Convertir",                     WindowFont,  4,         FixedSize, nullptr, &TForm1::Button3Click},
    {&TForm1::Button4,     "Button4",     240, 136, 97,  41, "Quitter",                       WindowFont,  5,         FixedSize, nullptr, &TForm1::Button4Click},
    {&TForm1::OpenDialog1, "OpenDialog1", 0,   0,   0,   0,  "",                              WindowFont,  NoTabStop, FixedSize, "",    nullptr},
    {&TForm1::SaveDialog1, "SaveDialog1", 0,   0,   0,   0,  NomEnregistrement,               WindowFont,  NoTabStop, FixedSize, DossierEnregistrement, nullptr},
};

}  // namespace

const TFormDescription<TForm1> DescriptionForm1{
    "Form1",
    "Conversion RIVO vers QUILDO",
    198, 103, 512, 225,
    clBtnFace,
    TFont{"MS Sans Serif", -11, fsNone, clWindowText},
    Composants,
};
