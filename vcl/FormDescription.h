// A form's description, as the form designer would store it: the form's own
// values and one row per component, and the engine that builds a form from it.
#pragma once

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

#include <span>
#include <type_traits>
#include <variant>

constexpr int kNoTabStop = -1;

// The font of a component: the form's own, or the form's face with its own
// height, style and colour.
struct TFontDescription {
    bool ParentFont = true;
    int Height = 0;
    TFontStyles Style = fsNone;
    TColor Color = clWindowText;
};
inline constexpr TFontDescription kWindowFont{};

// How a label takes its size: the one described, its text's (AutoSize), or
// the one described unless its text is wider (TLabel::WidensToText).
enum class TLabelSizing { Fixed, AutoSize, WidensToText };

// One component, its values named where the form's description sets them
// (designated initializers, in this order); what a row leaves out keeps the
// value given here. F is the form class; Field says which of its members gets
// the component, and so the component's kind. Dialogs take Text as their
// FileName.
template <class F>
struct TComponentDescription {
    using TField = std::variant<TLabel* F::*, TEdit* F::*, TButton* F::*, TOpenDialog* F::*,
                                TSaveDialog* F::*>;
    TField Field;
    const char* Name = "";
    int Left = 0, Top = 0, Width = 0, Height = 0;
    const char* Text = "";
    TFontDescription Font = kWindowFont;
    int TabOrder = kNoTabStop;                    // kNoTabStop for components the Tab key skips
    TLabelSizing Sizing = TLabelSizing::Fixed;    // labels only
    const char* InitialDir = nullptr;             // dialogs only
    void (F::*OnClick)(TObject* Sender) = nullptr;
    TEdit* F::*FocusControl = nullptr;            // labels only: the field the label names
    const char* AccessibleName = nullptr;         // buttons only: what screen readers say
    bool Notice = false;                          // labels only: announced when set
};

template <class F>
struct TFormDescription {
    const char* Name = "";
    const char* Caption = "";
    int Left = 0, Top = 0, Width = 0, Height = 0;   // outer frame
    TColor Color = clBtnFace;
    TFont Font;
    std::span<const TComponentDescription<F>> Components;
};

// Builds form from its description: the form's values, then each component
// in table order, its field set and its handler bound, then the tab order
// and the labels' focus controls (which may come later in the table).
template <class F>
void CreateFromDescription(F& form, const TFormDescription<F>& d) {
    form.SetName(d.Name);
    form.SetCaption(d.Caption);
    form.SetBounds(d.Left, d.Top, d.Width, d.Height);
    form.SetColor(d.Color);
    form.SetFont(d.Font);
    for (const TComponentDescription<F>& c : d.Components) {
        auto placeControl = [&](TControl& control) {
            control.SetName(c.Name);
            if (!c.Font.ParentFont) {
                TFont font = d.Font;
                font.Height = c.Font.Height;
                font.Style = c.Font.Style;
                font.Color = c.Font.Color;
                control.SetFont(font);
            }
            control.SetBounds(c.Left, c.Top, c.Width, c.Height);
        };
        auto placeWinControl = [&](TWinControl& control) {
            placeControl(control);
            control.SetTabStop(c.TabOrder != kNoTabStop);
            if (c.TabOrder != kNoTabStop) control.SetTabOrder(c.TabOrder);
        };
        auto setupDialog = [&](TOpenDialog& dialog) {
            dialog.SetName(c.Name);
            dialog.FileName = c.Text;
            dialog.InitialDir = c.InitialDir ? c.InitialDir : "";
        };
        std::visit(
            [&](auto member) {
                using TPointer = std::remove_reference_t<decltype(form.*member)>;
                using TKind = std::remove_pointer_t<TPointer>;
                if constexpr (std::is_same_v<TKind, TLabel>) {
                    auto* label = new TLabel(&form);
                    label->SetAutoSize(c.Sizing == TLabelSizing::AutoSize);
                    label->SetWidensToText(c.Sizing == TLabelSizing::WidensToText);
                    label->SetNotice(c.Notice);
                    label->SetCaption(c.Text);
                    placeControl(*label);
                    form.*member = label;
                } else if constexpr (std::is_same_v<TKind, TEdit>) {
                    auto* edit = new TEdit(&form);
                    edit->SetText(c.Text);
                    placeWinControl(*edit);
                    form.*member = edit;
                } else if constexpr (std::is_same_v<TKind, TButton>) {
                    auto* button = new TButton(&form);
                    button->SetCaption(c.Text);
                    if (c.AccessibleName) button->SetAccessibleName(c.AccessibleName);
                    placeWinControl(*button);
                    if (c.OnClick) {
                        auto handler = c.OnClick;
                        button->OnClick = [&form, handler](TObject* sender) { (form.*handler)(sender); };
                    }
                    form.*member = button;
                } else {
                    auto* dialog = new TKind(&form);
                    setupDialog(*dialog);
                    form.*member = dialog;
                }
            },
            c.Field);
    }
    // After the tab order, which may re-order the controls (Win32's z-order).
    form.ApplyTabOrder();
    for (const TComponentDescription<F>& c : d.Components)
        if (c.FocusControl) (form.*std::get<TLabel* F::*>(c.Field))->SetFocusControl(form.*c.FocusControl);
}
