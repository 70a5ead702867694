// What a backend (vcl/qt/, vcl/win32/) implements: one abstract class per
// kind of toolkit object, and the factories below. The public classes keep
// every property and call these only to show it; texts cross as
// Windows-1252 bytes and each backend converts them at its own edge, through
// rtl/Encoding. No header here or in the public interface names a toolkit
// type.
//
// A backend must also honour these rules, which the window tests check:
// - TFormImpl::SetBounds gets the outer frame; a toolkit that sizes only the
//   client area asks the window manager for its frame and gives the client
//   area the outer size less that frame, or, where no frame is told of, less
//   an ordinary one (4 px each side, a 19 px caption: 512 x 225 outer is a
//   504 x 198 client area);
// - fonts: the face asked for, else the first of kFallbackFaces below that
//   can draw it, so the same face is used on every machine; TFont::Height
//   -11 is 11 pixels at 96 dpi;
// - no default button, no cancel button, no keyboard accelerators; Enter or
//   Return on a focused button clicks it, as the Windows dialog manager does,
//   and any default-button look follows the focus;
// - a file dropped on an edit field replaces its text with the file's full
//   name, as if typed; nothing else happens;
// - a label's focus control takes the label's text as its accessible name;
//   a button's accessible name, when set, replaces its caption for screen
//   readers only, and is its tooltip; a notice label is announced each
//   time its caption is set, and the form has a frame's role;
// - after a modal window (file dialog, question, error or information box)
//   the form that owns it is active again, with the keyboard where it was;
// - file dialogs: the filter's description shown, its pattern deciding the
//   listing; no extension added; ofFileMustExist refuses a missing name;
//   ofOverwritePrompt asks before choosing an existing file; after a
//   confirmed dialog the current folder is the chosen file's folder unless
//   ofNoChangeDir;
// - the callbacks handed to the factories are called, on the one thread, as
//   the user acts; the layer routes them through Application->HandleEvent,
//   so a backend catches nothing of what they raise;
// - TApplicationImpl::ExeName works before Initialize.
#pragma once

#include "rtl/AnsiString.h"
#include "vcl/Graphics.h"
#include "vcl/Types.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The faces tried, in order, after the one asked for: MS Sans Serif's own,
// then look-alikes of its width. DejaVu Sans Condensed comes before
// Liberation Sans for Linux's narrow default, Liberation Sans before Tahoma
// because Wine's Tahoma claims a bold it draws regular.
inline constexpr std::array<const char*, 7> kFallbackFaces{
    "MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans Condensed", "Liberation Sans", "Tahoma", "Arimo", "Arial"};

// What forms and controls share: a place, a font and the toolkit's object.
class TWindowImpl {
public:
    virtual ~TWindowImpl() = default;
    // A control: in the form's client area, at 96 dpi. A form: its outer
    // frame on the screen.
    virtual void SetBounds(const TRect& bounds) = 0;
    virtual void SetFont(const TFont& font) = 0;
    virtual void* Handle() const = 0;
};

class TControlImpl : public TWindowImpl {};

class TWinControlImpl : public TControlImpl {
public:
    virtual void SetTabStop(bool tabStop) = 0;
};

class TLabelImpl : public TControlImpl {
public:
    virtual void SetCaption(const AnsiString& caption) = 0;
    // The size the caption takes on one line in the label's font, at 96 dpi.
    virtual TSize TextExtent() const = 0;
    // The control the label names (null: none), for screen readers.
    virtual void SetFocusControl(TWinControlImpl* control) = 0;
    // A notice: screen readers announce each new caption.
    virtual void SetNotice(bool notice) = 0;
};

class TEditImpl : public TWinControlImpl {
public:
    virtual AnsiString Text() const = 0;
    // The first character of the text Windows-1252 lacks; 0 when none.
    virtual char32_t TextCharNotInAnsi() const = 0;
    virtual void SetText(const AnsiString& text) = 0;
};

class TButtonImpl : public TWinControlImpl {
public:
    virtual void SetCaption(const AnsiString& caption) = 0;
    // What screen readers say for the button (empty: its caption), and its
    // tooltip (empty: none).
    virtual void SetAccessibleName(const AnsiString& name) = 0;
};

class TFormImpl : public TWindowImpl {
public:
    virtual void SetCaption(const AnsiString& caption) = 0;
    virtual void SetColor(TColor color) = 0;
    // The controls that take the focus, in the Tab key's order.
    virtual void SetTabOrder(const std::vector<TWinControlImpl*>& order) = 0;
    // The client area's width now, at 96 dpi.
    virtual int ClientWidth() const = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

struct TFileDialogRequest {
    bool Save = false;
    TOpenOptions Options;
    std::vector<std::pair<AnsiString, AnsiString>> Filters;  // description, pattern
    int FilterIndex = 1;                                     // 1-based
    AnsiString FileName;
    AnsiString InitialDir;
    AnsiString Title;
};

struct TFileDialogResult {
    bool Confirmed = false;
    AnsiString FileName;   // full name
    char32_t CharNotInAnsi = 0;   // the first one of the chosen name; 0 when none
    int FilterIndex = 1;
};

class TFileDialogImpl {
public:
    virtual ~TFileDialogImpl() = default;
    // Modal to owner (may be null); returns when the user confirms or cancels.
    virtual TFileDialogResult Execute(const TFileDialogRequest& request, TFormImpl* owner) = 0;
};

class TApplicationImpl {
public:
    virtual ~TApplicationImpl() = default;
    // Starts the toolkit (once per process; later calls find it started).
    virtual void Initialize() = 0;
    // The running executable's full name.
    virtual AnsiString ExeName() const = 0;
    // Handles messages until QuitLoop.
    virtual void RunLoop() = 0;
    virtual void QuitLoop() = 0;
    // Modal to owner (may be null): the stop icon and one OK button.
    virtual void ShowErrorBox(const AnsiString& title, const AnsiString& text, TFormImpl* owner) = 0;
    // The same with the information icon.
    virtual void ShowInformationBox(const AnsiString& title, const AnsiString& text, TFormImpl* owner) = 0;
};

// What the form tells the layer.
struct TFormEvents {
    std::function<void()> CloseRequested;  // the frame's close button
};

// The factories each backend defines.
std::unique_ptr<TApplicationImpl> CreateApplicationImpl();
std::unique_ptr<TFormImpl> CreateFormImpl(TFormEvents events);
std::unique_ptr<TLabelImpl> CreateLabelImpl(TFormImpl& parent);
std::unique_ptr<TEditImpl> CreateEditImpl(TFormImpl& parent);
// onClick: each click of the user (mouse or space bar).
std::unique_ptr<TButtonImpl> CreateButtonImpl(TFormImpl& parent, std::function<void()> onClick);
std::unique_ptr<TFileDialogImpl> CreateFileDialogImpl();
