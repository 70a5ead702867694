// Win32 backend: labels (STATIC), edit fields (EDIT, taking dropped files),
// push buttons (BUTTON), each a child window of its form, placed and
// lettered at the screen's dpi.
// Implements: CreateLabelImpl, CreateEditImpl, CreateButtonImpl.
// Departs: a label's focus control is told to screen readers by placing the
// label just before it in the controls' order; the default-button look is
// the focused button's, set against the dialog manager's own choice.
#include "vcl/Backend.h"
#include "rtl/Encoding.h"
#include "vcl/win32/Child.h"
#include "vcl/win32/Data.h"
#include "vcl/win32/Dpi.h"
#include "vcl/win32/Text.h"

#include <commctrl.h>
#include <shellapi.h>

namespace {

// Every control's own messages reach TWin32Child::OwnMessage first.
LRESULT CALLBACK ControlSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR child) {
    LRESULT result = 0;
    if (reinterpret_cast<TWin32Child*>(child)->OwnMessage(msg, wParam, lParam, result)) return result;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

template <class Base>
class Win32Control : public Base, public TWin32Child {
public:
    Win32Control(TFormImpl& parent, const wchar_t* windowClass, DWORD style, DWORD exStyle)
        : parent_(static_cast<HWND>(parent.Handle())) {
        hwnd_ = CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(Win32Data().NextControlId++)),
                                GetModuleHandleW(nullptr), nullptr);
        AttachChild(hwnd_, this);
        RegisterChild(parent_, this);
        SetWindowSubclass(hwnd_, ControlSubclass, 0, reinterpret_cast<DWORD_PTR>(static_cast<TWin32Child*>(this)));
    }
    ~Win32Control() override {
        RemoveWindowSubclass(hwnd_, ControlSubclass, 0);
        UnregisterChild(parent_, this);
        AttachChild(hwnd_, nullptr);
        DestroyWindow(hwnd_);
        if (hfont_) DeleteObject(hfont_);
    }

    void SetBounds(const TRect& b) override {
        bounds_ = b;
        const UINT dpi = DpiOf(hwnd_);
        MoveWindow(hwnd_, Scale(b.Left, dpi), Scale(b.Top, dpi), Scale(b.Width, dpi), Scale(b.Height, dpi), TRUE);
    }

    void SetFont(const TFont& font) override {
        font_ = font;
        HFONT old = hfont_;
        hfont_ = CreateFontFor(font, DpiOf(hwnd_));
        SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(hfont_), TRUE);
        if (old) DeleteObject(old);
        color_ = ToColorRef(font.Color);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    void* Handle() const override { return hwnd_; }

    void Rescale(UINT) override {
        SetBounds(bounds_);
        SetFont(font_);
    }

protected:
    void SetStyleBits(DWORD mask, DWORD bits) {
        const LONG_PTR style = GetWindowLongPtrW(hwnd_, GWL_STYLE);
        SetWindowLongPtrW(hwnd_, GWL_STYLE, (style & ~static_cast<LONG_PTR>(mask)) | bits);
        InvalidateRect(hwnd_, nullptr, TRUE);
    }

    HWND parent_;
    HWND hwnd_ = nullptr;
    HFONT hfont_ = nullptr;
    TFont font_;
    TRect bounds_;
    COLORREF color_ = 0;
};

class Win32Label : public Win32Control<TLabelImpl> {
public:
    explicit Win32Label(TFormImpl& parent) : Win32Control(parent, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0) {}

    void SetCaption(const AnsiString& caption) override { SetWindowTextTo(hwnd_, caption); }

    TSize TextExtent() const override {
        const std::wstring text = Cp1252ToWide(WindowText(hwnd_));
        HDC dc = GetDC(hwnd_);
        HGDIOBJ old = SelectObject(dc, hfont_ ? hfont_ : GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
        const UINT dpi = DpiOf(hwnd_);
        return {Unscale(size.cx, dpi), Unscale(tm.tmHeight, dpi)};
    }

    // Screen readers name a field after the label just before it in the
    // controls' order (the z-order).
    void SetFocusControl(TWinControlImpl* control) override {
        if (!control) return;
        HWND field = static_cast<HWND>(control->Handle());
        HWND above = GetWindow(field, GW_HWNDPREV);
        if (above == hwnd_) return;
        SetWindowPos(hwnd_, above ? above : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    // The label's own text colour on the form's background.
    HBRUSH CtlColor(HDC dc, HBRUSH formBrush, COLORREF formColor) override {
        SetTextColor(dc, color_);
        SetBkColor(dc, formColor);
        return formBrush;
    }
};

class Win32Edit : public Win32Control<TEditImpl> {
public:
    explicit Win32Edit(TFormImpl& parent)
        : Win32Control(parent, L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE) {
        DragAcceptFiles(hwnd_, TRUE);
    }

    // A file dropped from the file manager: its full name, as if typed.
    bool OwnMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) override {
        if (msg != WM_DROPFILES) return false;
        HDROP drop = reinterpret_cast<HDROP>(wParam);
        const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
        if (length > 0) {
            std::wstring name(length + 1, L'\0');
            name.resize(DragQueryFileW(drop, 0, name.data(), length + 1));
            SetWindowTextW(hwnd_, name.c_str());
        }
        DragFinish(drop);
        result = 0;
        return true;
    }

    void SetTabStop(bool tabStop) override { SetStyleBits(WS_TABSTOP, tabStop ? WS_TABSTOP : 0); }
    AnsiString Text() const override { return WindowText(hwnd_); }
    bool TextFitsAnsi() const override { return WindowTextFitsAnsi(hwnd_); }
    void SetText(const AnsiString& text) override { SetWindowTextTo(hwnd_, text); }

    HBRUSH CtlColor(HDC dc, HBRUSH, COLORREF) override {
        SetTextColor(dc, color_);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return GetSysColorBrush(COLOR_WINDOW);
    }
};

class Win32Button : public Win32Control<TButtonImpl> {
public:
    Win32Button(TFormImpl& parent, std::function<void()> onClick)
        : Win32Control(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0), onClick_(std::move(onClick)) {}

    void SetTabStop(bool tabStop) override { SetStyleBits(WS_TABSTOP, tabStop ? WS_TABSTOP : 0); }
    void SetCaption(const AnsiString& caption) override { SetWindowTextTo(hwnd_, caption); }

    void Command(WORD notification) override {
        if (notification == BN_CLICKED && onClick_) onClick_();
    }

    // The default-button look, and so Enter, follow the focus, however it
    // came (Tab, a click, back from a dialog): the form has no default
    // button, and whatever the dialog manager sets, the focus decides.
    bool OwnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (msg == WM_SETFOCUS || msg == WM_KILLFOCUS) {
            focused_ = msg == WM_SETFOCUS;
            SendMessageW(hwnd_, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        } else if (msg == BM_SETSTYLE) {
            const WPARAM type = focused_ ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
            result = DefSubclassProc(hwnd_, msg, (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | type, lParam);
            return true;
        }
        return false;
    }

    // The corners around the button take the form's colour.
    HBRUSH CtlColor(HDC dc, HBRUSH formBrush, COLORREF formColor) override {
        SetBkColor(dc, formColor);
        return formBrush;
    }

private:
    std::function<void()> onClick_;
    bool focused_ = false;
};

}  // namespace

std::unique_ptr<TLabelImpl> CreateLabelImpl(TFormImpl& parent) { return std::make_unique<Win32Label>(parent); }

std::unique_ptr<TEditImpl> CreateEditImpl(TFormImpl& parent) { return std::make_unique<Win32Edit>(parent); }

std::unique_ptr<TButtonImpl> CreateButtonImpl(TFormImpl& parent, std::function<void()> onClick) {
    return std::make_unique<Win32Button>(parent, std::move(onClick));
}
