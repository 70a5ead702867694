// TForm1 as the form designer laid it out, at 96 dpi: places in the client
// area, sizes, texts, fonts, tab order and click handlers.
#include "ui/Unit1.h"

namespace {

constexpr TFontDescription kGras13{.ParentFont = false, .Height = -13, .Style = fsBold, .Color = clWindowText};
constexpr TFontDescription kGras13Rouge{.ParentFont = false, .Height = -13, .Style = fsBold, .Color = clRed};
constexpr TLabelSizing kAjuste = TLabelSizing::AutoSize;
// The substitute faces are wider than the original: a notice wider than its
// line takes the room up to the window's edge.
constexpr TLabelSizing kElargi = TLabelSizing::WidensToText;

// Outside Windows, TForm1 puts the home folder in their place.
const char* const kSortieParDefaut = "C:\\exportrv.csv";
const char* const kNomEnregistrement = "C:\\exportrv";
const char* const kDossierEnregistrement = "C:";

using C = TComponentDescription<TForm1>;

// Each row names what the designer set; the rest keeps its default (no tab
// stop, the form's font, a fixed size).
const C kComposants[] = {
    {.Field = &TForm1::Label1, .Name = "Label1", .Left = 32, .Top = 24, .Width = 167, .Height = 16,
     .Text = "Fichier extrait de RIVO :", .Font = kGras13, .Sizing = kAjuste, .FocusControl = &TForm1::Edit1},
    {.Field = &TForm1::Label2, .Name = "Label2", .Left = 32, .Top = 72, .Width = 126, .Height = 16,
     .Text = "Fichier pour QUILDO :", .Font = kGras13, .Sizing = kAjuste, .FocusControl = &TForm1::Edit2},
    {.Field = &TForm1::Label3, .Name = "Label3", .Left = 32, .Top = 104, .Width = 377, .Height = 17,
     .Text = "", .Font = kGras13Rouge, .Sizing = kElargi, .Notice = true},
    {.Field = &TForm1::Edit1, .Name = "Edit1", .Left = 208, .Top = 24, .Width = 201, .Height = 21,
     .Text = "", .TabOrder = 0},
    {.Field = &TForm1::Button1, .Name = "Button1", .Left = 424, .Top = 16, .Width = 49, .Height = 33,
     .Text = ". . .", .Font = kGras13, .TabOrder = 1, .OnClick = &TForm1::Button1Click,
     .AccessibleName = "Choisir le fichier extrait de RIVO"},
    {.Field = &TForm1::Edit2, .Name = "Edit2", .Left = 216, .Top = 72, .Width = 201, .Height = 21,
     .Text = kSortieParDefaut, .TabOrder = 2},
    {.Field = &TForm1::Button2, .Name = "Button2", .Left = 424, .Top = 64, .Width = 49, .Height = 33,
     .Text = ". . .", .Font = kGras13, .TabOrder = 3, .OnClick = &TForm1::Button2Click,
     .AccessibleName = "Choisir le fichier pour QUILDO"},
    {.Field = &TForm1::Button3, .Name = "Button3", .Left = 104, .Top = 136, .Width = 97, .Height = 41,
     .Text = "Convertir", .TabOrder = 4, .OnClick = &TForm1::Button3Click},
    {.Field = &TForm1::Button4, .Name = "Button4", .Left = 240, .Top = 136, .Width = 97, .Height = 41,
     .Text = "Quitter", .TabOrder = 5, .OnClick = &TForm1::Button4Click},
    {.Field = &TForm1::OpenDialog1, .Name = "OpenDialog1", .Text = "", .InitialDir = ""},
    {.Field = &TForm1::SaveDialog1, .Name = "SaveDialog1", .Text = kNomEnregistrement,
     .InitialDir = kDossierEnregistrement},
};

}  // namespace

const TFormDescription<TForm1> kDescriptionForm1{
    .Name = "Form1",
    .Caption = "Conversion RIVO vers QUILDO",
    .Left = 198, .Top = 103, .Width = 512, .Height = 225,
    .Color = clBtnFace,
    .Font = TFont{"MS Sans Serif", -11, fsNone, clWindowText},
    .Components = kComposants,
};
