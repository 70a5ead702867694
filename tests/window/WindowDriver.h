// Drives the real windows in the window tests, whatever the backend: the
// tests use only the window layer's public interface and this driver.
//
// A backend's driver (WindowDriver_qt.cpp, WindowDriver_win32.cpp) defines
// every function below but the inline PinnedFaces, acting as a user would,
// through the toolkit:
// - PrepareToolkit: before the first TApplication::Initialize (Qt: no
//   native dialogs; the test's environment already says offscreen);
// - Click presses the mouse on a button; it returns once the handler has
//   returned, a modal window it opened included;
// - RunWithModals answers the modal windows an action opens: each step runs
//   from a timer inside the modal loop of a window it has not seen yet (the
//   overwrite question over a save dialog is a new one; so is the dialog
//   again once that question is answered No). A modal window no step is
//   left for, or one still open 10 s after its step, is cancelled and
//   reported in Unexpected, so a broken test fails instead of hanging;
// - the views read what the toolkit shows (texts converted to
//   Windows-1252), never the layer's own copy of a property;
// - FullFileName is what the platform's file dialog makes of a name typed
//   while it shows a folder, so tests expect the same full names on every
//   backend;
// - ReadForm tells the outer size only where the platform tells of the
//   frame (Win32 always; Qt under a window manager that reports it).
#pragma once

#include "rtl/AnsiString.h"
#include "vcl/Backend.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace WindowDriver {

void PrepareToolkit();
void ProcessEvents();
// Shows the form and waits until it is on the screen, active, with the
// keyboard on one of its controls.
void ShowAndWait(TForm& form);
// Runs f from the message loop after delayMs.
void PostAfter(int delayMs, std::function<void()> f);

void Click(TButton& button);
// The frame's close button.
void CloseWindow(TForm& form);
// Types into the focused or given edit field as the keyboard would.
void TypeText(TEdit& edit, const AnsiString& text);
// The same for any Unicode text, Windows-1252 or not.
void TypeUnicodeText(TEdit& edit, const std::u16string& text);

// A key pressed and released on the control that has the focus; returns
// once what it set off has returned, modal windows included, like Click.
enum class TKey { Tab, Return, KeypadEnter };
void PressKey(TKey key);
// Files dropped from the file manager onto the field (full names); false
// when the field refuses the drop.
bool DropFiles(TEdit& edit, const std::vector<AnsiString>& files);
// What a screen reader says on the control, through the platform's
// accessibility interface.
AnsiString AccessibleName(TControl& control);
// The tooltip the mouse's user reads on the control (empty: none).
AnsiString ToolTip(TControl& control);
// Why the platform's accessibility cannot tell a button's name apart from
// its caption here (null: it can).
const char* ButtonNamesUnreadable();
// Waits, running the message loop, until the form is the active window with
// the keyboard focus on one of its controls (on the one given, if any):
// activation after a modal window arrives asynchronously on some platforms
// (Wine's X11 driver). After 10 s, fails telling where the keyboard is.
constexpr int KeyboardWaitMs = 10000;
::testing::AssertionResult HasKeyboard(TForm& form, TControl* on = nullptr);
// The screen's dots per inch, as the form is drawn.
int ScreenDpi(TForm& form);
// Whether the platform's own dialogs speak French whatever the session's
// language (Qt: the program loads Qt's French; Windows: the system's).
bool DialogsInFrench();

enum class TIcon { None, Information, Warning, Question, Stop };
enum class TButtonRole { Ok, Cancel, Yes, No, Other };

struct TMessageBoxView {
    AnsiString Title;
    AnsiString Text;
    TIcon Icon = TIcon::None;
    std::vector<TButtonRole> Buttons;
};

struct TFileDialogView {
    AnsiString Title;
    bool Save = false;
    std::vector<AnsiString> FilterNames;   // as the filter list shows them
    int FilterShown = -1;                  // 0-based index of the one selected
    AnsiString Folder;                     // the folder it shows
    AnsiString NameText;                   // the file name box
    AnsiString AcceptText, CancelText;     // its two buttons, without '&'
};

// The modal window a step answers.
class TModal {
public:
    virtual ~TModal() = default;
    virtual bool IsMessageBox() const = 0;
    virtual bool IsFileDialog() const = 0;

    virtual TMessageBoxView MessageBox() const = 0;
    virtual void Press(TButtonRole role) = 0;

    virtual TFileDialogView FileDialog() const = 0;
    // The files (not folders) listed in the folder shown, once the
    // listing is complete; sorted.
    virtual std::vector<AnsiString> ListedFiles() = 0;
    virtual void TypeFileName(const AnsiString& name) = 0;
    virtual void TypeUnicodeFileName(const std::u16string& name) = 0;
    // The dialog's Open / Save button. False when the dialog refuses the
    // name and stays open (Qt disables its button; a notice Windows shows
    // for it is dismissed by the driver). True otherwise, after any further
    // modal window it opened (the overwrite question) has been answered.
    virtual bool Confirm() = 0;
    virtual void Cancel() = 0;
};

using TModalStep = std::function<void(TModal&)>;

struct TModalReport {
    int StepsRun = 0;
    std::vector<std::string> Unexpected;
};

TModalReport RunWithModals(const std::function<void()>& action, std::vector<TModalStep> steps);

struct TFormView {
    AnsiString Caption;
    int FrameLeft = 0, FrameTop = 0;     // outer frame's top-left on the screen
    int ClientWidth = 0, ClientHeight = 0;
    int OuterWidth = 0, OuterHeight = 0; // 0 when the platform adds no frame it tells of
    TColor Background = 0;               // as RGB
    TColor ButtonFace = 0;               // the platform's button-face colour, as RGB
    bool Sizeable = false;
    bool HasMenu = false;
    bool Visible = false;
    bool HasProgramIcon = false;         // the program's own icon, not the platform's blank one
};

struct TControlView {
    TRect Bounds;             // in the form's client area
    AnsiString Text;          // as shown
    AnsiString FontFamily;    // the face actually used
    int FontPixelHeight = 0;  // character height, at 96 dpi
    bool Bold = false;
    TColor TextColor = 0;     // as RGB
    int TextWidth = 0;        // width of Text on one line in that font
    bool WordWrap = false;
    bool TakesFocus = false;
    bool IsDefaultButton = false;
    bool HasFocus = false;
};

TFormView ReadForm(TForm& form);
TControlView ReadControl(TControl& control);
// The controls the Tab key walks through, by name, from the first.
std::vector<AnsiString> TabChain(TForm& form);
// The faces the backends ask for, in order.
inline std::vector<AnsiString> PinnedFaces() { return {kFallbackFaces.begin(), kFallbackFaces.end()}; }

AnsiString FullFileName(const AnsiString& folder, const AnsiString& typedName);

}  // namespace WindowDriver
