// Forms and the application object. A form built from a description (a
// table of components) is in vcl/FormDescription.h.
#pragma once

#include "rtl/AnsiString.h"
#include "vcl/Controls.h"
#include "vcl/Graphics.h"
#include "vcl/Types.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class TFormImpl;
class TApplicationImpl;

// A top-level window. Left/Top/Width/Height are the outer frame's, as on
// Windows; the backend places the client area inside an ordinary frame.
class TForm : public TControlParent {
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
    int ClientWidth() const override;

    TColor Color() const { return color_; }
    void SetColor(TColor color);
    void SetFont(const TFont& font);

    void Show();
    void Hide();

    // Orders the Tab key's walk by the controls' TabOrder; called once the
    // controls exist. A backend may re-order its controls for it (Win32:
    // the z-order), so labels get their focus controls afterwards.
    void ApplyTabOrder();

    void* Handle() const;
    TFormImpl& Impl() const { return *impl_; }

private:
    // The frame's close button: closing the main form ends the application.
    void CloseRequested();

    std::unique_ptr<TFormImpl> impl_;
    AnsiString caption_;
    TRect bounds_{0, 0, 320, 240};
    TColor color_ = clBtnFace;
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

    // The executable's file name without folder, cut at its first full
    // stop, its first letter capital and the others small: "Rivo2quildo".
    const AnsiString& Title() const { return title_; }

    // The standard error box: modal, with the title, the stop icon, one OK
    // button and ExceptionText of e, as the command line shows it.
    void ShowException(std::exception_ptr e);
    // A box like the error box, with the information icon instead: modal,
    // the title, one OK button and text as it is; returns when dismissed.
    void ShowInformation(const AnsiString& text);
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
AnsiString ApplicationTitle(const AnsiString& exeName);
