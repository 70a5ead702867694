// Forms, the application object, and forms built from a description (a
// table of components) as the form designer would store it.
#pragma once

#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

#include <exception>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <variant>
#include <vector>

class TFormImpl;
class TApplicationImpl;

// A top-level window. Left/Top/Width/Height are the outer frame's, as on
// Windows; the backend places the client area inside an ordinary frame.
class TForm : public TComponent {
public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    const AnsiString& Caption() const { return caption_; }
    void SetCaption(const AnsiString& caption);

    int Left() const { return bounds_.Left; }
    int Top() const { return bounds_.Top; }
    int Width() const { return bounds_.Width; }
    int Height() const { return bounds_.Height; }
    void SetBounds(int left, int top, int width, int height);

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& font);

    void Show();
    void Hide();
    // As the close button of the frame: closing the main form terminates
    // the application.
    void Close();

    // Orders the Tab key's walk by the controls' TabOrder; called once the
    // controls exist.
    void ApplyTabOrder();

    void* Handle() const;
    TFormImpl& Impl() const { return *impl_; }

    // Controls register themselves here, in creation order.
    void AddControl(TControl* control) { controls_.push_back(control); }
    void RemoveControl(TControl* control);
    const std::vector<TControl*>& Controls() const { return controls_; }

private:
    void CloseRequested();

    std::unique_ptr<TFormImpl> impl_;
    std::vector<TControl*> controls_;
    AnsiString caption_;
    TRect bounds_{0, 0, 320, 240};
    TColor color_ = clBtnFace;
    TFont font_;
};

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;   // frees the forms it owns

    // Starts the toolkit; once per application object.
    void Initialize();

    // Creates a form owned by the application; the first one becomes the
    // main form.
    template <class F>
    void CreateForm(F*& reference) {
        reference = new F(this);
        FormCreated(reference);
    }
    TForm* MainForm() const { return mainForm_; }

    // Shows the main form and handles messages until Terminate is called
    // or the main form is closed.
    void Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();

    // The executable's file name without folder, cut at its first full
    // stop, its first letter capital and the others small: "Rivo2quildo".
    const AnsiString& Title() const { return title_; }

    // The standard error box: modal, with the title, the stop icon, one OK
    // button and TexteException of e, as the command line shows it.
    void ShowException(std::exception_ptr e);
    // Runs an event handler; what it raises goes to the error box and the
    // message loop goes on. Backends deliver every event through here.
    void HandleEvent(const std::function<void()>& handler);

    TApplicationImpl& Impl() const { return *impl_; }

private:
    void FormCreated(TForm* form);

    std::unique_ptr<TApplicationImpl> impl_;
    TForm* mainForm_ = nullptr;
    AnsiString title_;
    bool terminated_ = false;
    bool running_ = false;
};

// The application of the running program; set by TApplication's
// constructor, cleared by its destructor.
extern TApplication* Application;

// The title rule on an executable's full name ('/' and '\' both separate folders).
AnsiString TitreApplication(const AnsiString& exeName);

// ---------------------------------------------------------------------------
// A form's description: the form's own values and one row per component.

constexpr int NoTabStop = -1;

// The font of a component: the form's own, or the form's face with its own
// height, style and colour.
struct TFontDescription {
    bool ParentFont = true;
    int Height = 0;
    TFontStyles Style = fsNone;
    TColor Color = clWindowText;
};
inline constexpr TFontDescription WindowFont{};

// One component. F is the form class; Field says which of its members gets
// the component, and so the component's kind. Dialogs take Text as their
// FileName; a label with AutoSize fits its text from its place.
template <class F>
struct TComponentDescription {
    using TField = std::variant<TLabel* F::*, TEdit* F::*, TButton* F::*, TOpenDialog* F::*,
                                TSaveDialog* F::*>;
    TField Field;
    const char* Name;
    int Left, Top, Width, Height;
    const char* Text;
    TFontDescription Font;
    int TabOrder;           // NoTabStop for components the Tab key skips
    bool AutoSize;          // labels only
    const char* InitialDir; // dialogs only
    void (F::*OnClick)(TObject* Sender);
};

template <class F>
struct TFormDescription {
    const char* Name;
    const char* Caption;
    int Left, Top, Width, Height;   // outer frame
    TColor Color;
    TFont Font;
    std::span<const TComponentDescription<F>> Components;
};

// Builds form from its description: the form's values, then each component
// in table order, its field set and its handler bound, then the tab order.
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
            control.SetTabStop(c.TabOrder != NoTabStop);
            if (c.TabOrder != NoTabStop) control.SetTabOrder(c.TabOrder);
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
                    label->SetAutoSize(c.AutoSize);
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
    form.ApplyTabOrder();
}
