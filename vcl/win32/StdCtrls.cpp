// Win32 backend: labels (STATIC), edit fields (EDIT, taking dropped files),
// push buttons (BUTTON), each a child window of its form, placed and
// lettered at the screen's dpi.
// Implements: CreateLabelImpl, CreateEditImpl, CreateButtonImpl.
// Departs: a label's focus control is told to screen readers by placing the
// label just before it in the controls' order; the default-button look is
// the focused button's, set against the dialog manager's own choice. A
// button's accessible name and a notice's status role and live setting are
// oleacc's annotations (IAccPropServices); a notice's caption sends
// EVENT_OBJECT_NAMECHANGE and EVENT_OBJECT_LIVEREGIONCHANGED; the name is
// also the button's tooltip (a tooltip control fed its mouse messages).
// Under Wine only the controls' texts and the events' being sent can be
// checked: its oleacc names no push button and keeps no annotation.
#include "vcl/Backend.h"
#include "rtl/Encoding.h"
#include "vcl/win32/Child.h"
#include "vcl/win32/Data.h"
#include "vcl/win32/Dpi.h"
#include "vcl/win32/Text.h"

#include <commctrl.h>
#include <oleacc.h>
#include <shellapi.h>
#include <utility>

namespace {

// oleacc's annotation service and the properties it is given, defined here:
// the import libraries that hold them clash with the one that holds the
// rest of oleacc's identifiers. LiveSetting is UI Automation's.
constexpr GUID kAccPropServicesClass{0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr GUID kAccPropServicesInterface{0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};
constexpr GUID kNameProperty{0x608d3df8, 0x8128, 0x4aa7, {0xa4, 0x28, 0xf5, 0x5e, 0x49, 0x26, 0x72, 0x91}};
constexpr GUID kRoleProperty{0xcb905ff2, 0x7bd1, 0x4c05, {0xb3, 0xc8, 0xe6, 0xc2, 0x41, 0x36, 0x4d, 0x70}};
constexpr GUID kLiveSettingProperty{0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG kAssertive = 2;

// TWin32Data::AccPropServices, asked for the first time it is needed.
IAccPropServices* AccPropServices() {
    TWin32Data& data = Win32Data();
    if (std::exchange(data.AccPropServicesAsked, true)) return data.AccPropServices;
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) return nullptr;
    IAccPropServices* made = nullptr;
    if (SUCCEEDED(CoCreateInstance(kAccPropServicesClass, nullptr, CLSCTX_INPROC_SERVER, kAccPropServicesInterface,
                                   reinterpret_cast<void**>(&made))))
        data.AccPropServices = made;
    return data.AccPropServices;
}

void Annotate(HWND hwnd, const MSAAPROPID& property, LONG value) {
    if (IAccPropServices* services = AccPropServices()) {
        VARIANT v{};
        v.vt = VT_I4;
        v.lVal = value;
        services->SetHwndProp(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, v);
    }
}

// What oleacc keeps of a window goes with it.
void ClearAnnotations(HWND hwnd) {
    const MSAAPROPID props[] = {kNameProperty, kRoleProperty, kLiveSettingProperty};
    if (IAccPropServices* services = AccPropServices())
        services->ClearHwndProps(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 3);
}

// Every control's own messages reach TWin32Child::OwnMessage first.
LRESULT CALLBACK ControlSubclass(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR child) {
    LRESULT result = 0;
    if (reinterpret_cast<TWin32Child*>(child)->OwnMessage(msg, wParam, lParam, result)) return result;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

template <class Base>
class TWin32Control : public Base, public TWin32Child {
public:
    TWin32Control(TFormImpl& parent, const wchar_t* windowClass, DWORD style, DWORD exStyle)
        : parent_(static_cast<HWND>(parent.Handle())) {
        hwnd_ = CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, parent_,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(Win32Data().NextControlId++)),
                                GetModuleHandleW(nullptr), nullptr);
        AttachChild(hwnd_, this);
        RegisterChild(parent_, this);
        SetWindowSubclass(hwnd_, ControlSubclass, 0, reinterpret_cast<DWORD_PTR>(static_cast<TWin32Child*>(this)));
    }
    ~TWin32Control() override {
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

class TWin32Label : public TWin32Control<TLabelImpl> {
public:
    explicit TWin32Label(TFormImpl& parent) : TWin32Control(parent, L"STATIC", SS_LEFTNOWORDWRAP | SS_NOPREFIX, 0) {}
    ~TWin32Label() override {
        if (notice_) ClearAnnotations(hwnd_);
    }

    void SetCaption(const AnsiString& caption) override {
        SetWindowTextTo(hwnd_, caption);
        if (!notice_) return;
        NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
        NotifyWinEvent(EVENT_OBJECT_LIVEREGIONCHANGED, hwnd_, OBJID_CLIENT, CHILDID_SELF);
    }

    void SetNotice(bool notice) override {
        notice_ = notice;
        if (!notice) return ClearAnnotations(hwnd_);
        Annotate(hwnd_, kRoleProperty, ROLE_SYSTEM_STATUSBAR);
        Annotate(hwnd_, kLiveSettingProperty, kAssertive);
    }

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

private:
    bool notice_ = false;
};

class TWin32Edit : public TWin32Control<TEditImpl> {
public:
    explicit TWin32Edit(TFormImpl& parent)
        : TWin32Control(parent, L"EDIT", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE) {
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
    char32_t TextCharNotInAnsi() const override { return WindowTextCharNotInAnsi(hwnd_); }
    void SetText(const AnsiString& text) override { SetWindowTextTo(hwnd_, text); }

    HBRUSH CtlColor(HDC dc, HBRUSH, COLORREF) override {
        SetTextColor(dc, color_);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return GetSysColorBrush(COLOR_WINDOW);
    }
};

class TWin32Button : public TWin32Control<TButtonImpl> {
public:
    TWin32Button(TFormImpl& parent, std::function<void()> onClick)
        : TWin32Control(parent, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, 0), onClick_(std::move(onClick)) {}
    ~TWin32Button() override {
        if (named_) ClearAnnotations(hwnd_);
        if (tip_) DestroyWindow(tip_);
    }

    void SetTabStop(bool tabStop) override { SetStyleBits(WS_TABSTOP, tabStop ? WS_TABSTOP : 0); }
    void SetCaption(const AnsiString& caption) override { SetWindowTextTo(hwnd_, caption); }

    void SetAccessibleName(const AnsiString& name) override {
        named_ = !name.empty();
        SetToolTip(name);
        IAccPropServices* services = AccPropServices();
        if (!services) return;
        if (!named_) return ClearAnnotations(hwnd_);
        services->SetHwndPropStr(hwnd_, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, kNameProperty,
                                 Cp1252ToWide(name).c_str());
    }

    void Command(WORD notification) override {
        if (notification == BN_CLICKED && onClick_) onClick_();
    }

    // The default-button look, and so Enter, follow the focus, however it
    // came (Tab, a click, back from a dialog): the form has no default
    // button, and whatever the dialog manager sets, the focus decides.
    bool OwnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override {
        if (tip_ && msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
            MSG relayed{hwnd_, msg, wParam, lParam, GetMessageTime(), {}};
            SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
        }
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
    // One tooltip window per named button, fed the button's mouse messages.
    void SetToolTip(const AnsiString& text) {
        if (tip_) DestroyWindow(tip_);
        tip_ = nullptr;
        if (text.empty()) return;
        tip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0,
                               0, 0, parent_, nullptr, GetModuleHandleW(nullptr), nullptr);
        tipText_ = Cp1252ToWide(text);
        TTTOOLINFOW tool{};
        tool.cbSize = sizeof tool;
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = parent_;
        tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
        tool.lpszText = tipText_.data();
        SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }

    std::function<void()> onClick_;
    bool focused_ = false;
    bool named_ = false;
    HWND tip_ = nullptr;
    std::wstring tipText_;
};

}  // namespace

std::unique_ptr<TLabelImpl> CreateLabelImpl(TFormImpl& parent) { return std::make_unique<TWin32Label>(parent); }

std::unique_ptr<TEditImpl> CreateEditImpl(TFormImpl& parent) { return std::make_unique<TWin32Edit>(parent); }

std::unique_ptr<TButtonImpl> CreateButtonImpl(TFormImpl& parent, std::function<void()> onClick) {
    return std::make_unique<TWin32Button>(parent, std::move(onClick));
}
