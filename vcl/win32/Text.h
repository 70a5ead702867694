// The Win32 backend's edge: UTF-16 texts, fonts and colours from the layer's
// Windows-1252 texts and plain values, 96-dpi places scaled to the screen,
// and what a form asks of the controls inside it.
#pragma once

#include "rtl/AnsiString.h"
#include "vcl/Graphics.h"

#include <string>
#include <vector>
#include <windows.h>

std::wstring ToWide(const AnsiString& s);
// A character Windows-1252 lacks becomes '?', as Windows' own conversion does.
AnsiString FromWide(const std::wstring& s);
AnsiString WindowText(HWND hwnd);

// System colours resolve through GetSysColor.
COLORREF ToColorRef(TColor color);

// The faces tried, in order, after the one asked for: the same face on every
// machine, whichever of them it has.
const std::vector<AnsiString>& FallbackFaces();
// A font of the first face, the one asked for then the fallbacks, that can
// draw it: its character height scaled from 96 dpi to dpi. A scalable face
// draws every height; a raster face only the heights it has, and only at
// 96 dpi, the layout's own: scaled, no raster face has every size of the
// window (bold would turn regular), and one face serves the whole window.
// The caller deletes it.
HFONT CreateFontFor(const TFont& font, UINT dpi);

UINT DpiOf(HWND hwnd);
inline int Scale(int v, UINT dpi) { return MulDiv(v, static_cast<int>(dpi), 96); }
inline int Unscale(int v, UINT dpi) { return MulDiv(v, 96, static_cast<int>(dpi)); }

// A control of a form, as the form's window procedure sees it; found from
// its window through GWLP_USERDATA.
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
TWin32Child* ChildOf(HWND hwnd);
void AttachChild(HWND hwnd, TWin32Child* child);

// The form's side of its controls.
void RegisterChild(HWND form, TWin32Child* child);
void UnregisterChild(HWND form, TWin32Child* child);
