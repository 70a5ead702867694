// The Win32 backend's places: the layer's 96-dpi pixels scaled to the
// screen a window is on, and back.
#pragma once

#include <windows.h>

// 96 before the window exists or where the system tells of none.
inline UINT DpiOf(HWND hwnd) {
    const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
    return dpi ? dpi : 96;
}
inline int Scale(int v, UINT dpi) { return MulDiv(v, static_cast<int>(dpi), 96); }
inline int Unscale(int v, UINT dpi) { return MulDiv(v, 96, static_cast<int>(dpi)); }
