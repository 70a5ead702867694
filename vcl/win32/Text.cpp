// Win32 backend: window texts, fonts (Backend.h's fallbacks, the first face
// that can draw the size) and colours.
// Implements: vcl/win32/Text.h.
#include "vcl/win32/Text.h"

#include "rtl/Encoding.h"
#include "vcl/Backend.h"
#include "vcl/win32/Data.h"
#include "vcl/win32/Dpi.h"

#include <algorithm>
#include <string>

namespace {
std::wstring WideWindowText(HWND hwnd) {
    // One extra place holds the terminating null GetWindowTextW writes; the resize then cuts to
    // the count it returns, so an empty window gives an empty string.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return text;
}
}  // namespace

AnsiString WindowText(HWND hwnd) { return WideToCp1252Lossy(WideWindowText(hwnd)); }

char32_t WindowTextCharNotInAnsi(HWND hwnd) { return WideFirstNotInCp1252(WideWindowText(hwnd)); }

void SetWindowTextTo(HWND hwnd, const AnsiString& text) { SetWindowTextW(hwnd, Cp1252ToWide(text).c_str()); }

COLORREF ToColorRef(TColor color) {
    if (!IsSystemColor(color)) return RGB(RedOf(color), GreenOf(color), BlueOf(color));
    // A system colour keeps its GetSysColor index in the low byte, so the higher bits are masked
    // off.
    return GetSysColor(static_cast<int>(color & 0xFF));
}

namespace {

// Runs once for each font the enumeration finds and adds to the same record; returning 1 keeps the
// enumeration going.
int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW* tm, DWORD type, LPARAM found) {
    auto& sizes = *reinterpret_cast<TWin32FaceSizes*>(found);
    sizes.Installed = true;
    // A raster font's cell of 16 with 3 of internal leading is kept as 13, the measure
    // CreateFontFor asks for.
    if (!(type & RASTER_FONTTYPE))
        sizes.Scalable = true;
    else
        sizes.CharHeights.push_back(tm->tmHeight - tm->tmInternalLeading);
    return 1;
}

const TWin32FaceSizes& SizesOf(const AnsiString& face) {
    auto& known = Win32Data().FaceSizes;
    auto it = known.find(face);
    // A face that is not installed is remembered too, with an empty record, so each name is
    // enumerated once.
    if (it != known.end()) return it->second;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // At most 31 characters are copied, leaving the zeroed structure's last place as the
    // terminator.
    const std::wstring w = Cp1252ToWide(face).substr(0, LF_FACESIZE - 1);
    std::copy(w.begin(), w.end(), lf.lfFaceName);
    TWin32FaceSizes sizes;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &lf, FoundFace, reinterpret_cast<LPARAM>(&sizes), 0);
    ReleaseDC(nullptr, dc);
    return known[face] = sizes;
}

bool Draws(const AnsiString& face, int charHeight, UINT dpi) {
    const TWin32FaceSizes& sizes = SizesOf(face);
    if (sizes.Scalable) return true;
    // With raster heights 13 and 16 at 96 dpi, 13 passes and 14 fails; at 120 dpi both fail.
    return dpi == 96 && std::find(sizes.CharHeights.begin(), sizes.CharHeights.end(), charHeight) !=
                            sizes.CharHeights.end();
}

}  // namespace

HFONT CreateFontFor(const TFont& font, UINT dpi) {
    const int charHeight = Scale(font.PixelHeight(), dpi);
    AnsiString face = font.Name;
    // When no fallback passes either, the requested name stays and GDI chooses the nearest match.
    if (!Draws(face, charHeight, dpi))
        for (const char* fallback : kFallbackFaces)
            if (Draws(fallback, charHeight, dpi)) {
                face = fallback;
                break;
            }
    const std::wstring w = Cp1252ToWide(face);
    // A negative height asks for the character height, as the layer means it.
    return CreateFontW(-charHeight, 0, 0, 0, font.Bold() ? FW_BOLD : FW_NORMAL, FALSE, FALSE,
                       FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                       DEFAULT_PITCH | FF_DONTCARE, w.c_str());
}
