// The Win32 backend's rule for modal windows: when one closes, the form that
// owns it is made active again with its focus where it was, for window
// managers (Wine's) that leave the keyboard elsewhere.
#pragma once

#include <windows.h>

class TModalScope {
public:
    explicit TModalScope(HWND owner) : owner_(owner) {
        HWND focus = GetFocus();
        focus_ = owner && focus && IsChild(owner, focus) ? focus : nullptr;
    }
    ~TModalScope() {
        if (!owner_ || !IsWindow(owner_) || !IsWindowVisible(owner_)) return;
        SetForegroundWindow(owner_);
        SetActiveWindow(owner_);
        if (focus_ && IsWindow(focus_)) SetFocus(focus_);
    }
    TModalScope(const TModalScope&) = delete;
    TModalScope& operator=(const TModalScope&) = delete;

private:
    HWND owner_;
    HWND focus_ = nullptr;
};
