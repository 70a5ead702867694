// The Win32 backend's texts, fonts and colours: what a window shows, from
// the layer's Windows-1252 texts and plain values (conversions in rtl/Encoding).
#pragma once

#include "rtl/AnsiString.h"
#include "vcl/Graphics.h"

#include <windows.h>

// The window's text, lossy as rtl/Encoding's WideToCp1252Lossy.
AnsiString WindowText(HWND hwnd);
// The first character of the window's text Windows-1252 lacks; 0 when none.
char32_t WindowTextCharNotInAnsi(HWND hwnd);
// Not SetWindowText: windows.h makes that a macro.
void SetWindowTextTo(HWND hwnd, const AnsiString& text);

// System colours resolve through GetSysColor.
COLORREF ToColorRef(TColor color);

// A font of the first face, the one asked for then Backend.h's fallbacks,
// that can draw it: its character height scaled from 96 dpi to dpi. A
// scalable face draws every height; a raster face only the heights it has,
// and only at 96 dpi, the layout's own: scaled, no raster face has every
// size of the window (bold would turn regular), and one face serves the
// whole window. The caller deletes it.
HFONT CreateFontFor(const TFont& font, UINT dpi);
