// What a form of the Win32 backend asks of the controls inside it: its
// window procedure finds the control from its window and hands it the
// messages that are the control's to answer.
#pragma once

#include <windows.h>

class TWin32Child {
public:
    virtual ~TWin32Child() = default;
    // WM_COMMAND from this control.
    virtual void Command(WORD notification) { (void)notification; }
    // WM_CTLCOLOR*: sets the colours of dc and returns the background brush,
    // or nullptr for the system's default.
    virtual HBRUSH CtlColor(HDC dc, HBRUSH formBrush, COLORREF formColor) = 0;
    // The screen's dpi changed: place and font again.
    virtual void Rescale(UINT dpi) = 0;
    // A message to the control itself, before its class handles it: true
    // when handled, with its result.
    virtual bool OwnMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
        (void)msg, (void)wParam, (void)lParam, (void)result;
        return false;
    }
};

// The control a child window stands for, through GWLP_USERDATA.
inline TWin32Child* ChildOf(HWND hwnd) {
    return hwnd ? reinterpret_cast<TWin32Child*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
}
inline void AttachChild(HWND hwnd, TWin32Child* child) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(child));
}

// The form's side: the controls it rescales when the dpi changes.
void RegisterChild(HWND form, TWin32Child* child);
void UnregisterChild(HWND form, TWin32Child* child);
