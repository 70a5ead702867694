// Conversions at the Win32 backend's edge.
#include "vcl/win32/Text.h"

#include "rtl/Encoding.h"

#include <algorithm>
#include <map>

std::wstring ToWide(const AnsiString& s) {
    const std::u16string u = Cp1252ToUtf16(s);
    return std::wstring(u.begin(), u.end());
}

AnsiString FromWide(const std::wstring& s) {
    const std::u16string u(s.begin(), s.end());
    AnsiString out;
    if (Utf16ToCp1252(u, out)) return out;
    out.clear();
    for (std::size_t i = 0; i < u.size(); ++i) {
        const std::size_t units = (u[i] >= 0xD800 && u[i] < 0xDC00 && i + 1 < u.size()) ? 2 : 1;
        AnsiString one;
        out += Utf16ToCp1252(u.substr(i, units), one) && one.size() == 1 ? one : AnsiString("?");
        i += units - 1;
    }
    return out;
}

AnsiString WindowText(HWND hwnd) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
    return FromWide(text);
}

COLORREF ToColorRef(TColor color) {
    if (!IsSystemColor(color)) return RGB(RedOf(color), GreenOf(color), BlueOf(color));
    return GetSysColor(static_cast<int>(color & 0xFF));
}

const std::vector<AnsiString>& FallbackFaces() {
    // Liberation Sans before Tahoma: Wine's Tahoma claims a bold it draws regular.
    static const std::vector<AnsiString> faces{"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Tahoma",
                                               "Arial"};
    return faces;
}

namespace {

// What a face offers: nothing (not installed), every height, or some.
struct TFaceSizes {
    bool Installed = false;
    bool Scalable = false;
    std::vector<int> CharHeights;   // of a raster face
};

int CALLBACK FoundFace(const LOGFONTW*, const TEXTMETRICW* tm, DWORD type, LPARAM found) {
    auto& sizes = *reinterpret_cast<TFaceSizes*>(found);
    sizes.Installed = true;
    if (!(type & RASTER_FONTTYPE))
        sizes.Scalable = true;
    else
        sizes.CharHeights.push_back(tm->tmHeight - tm->tmInternalLeading);
    return 1;
}

const TFaceSizes& SizesOf(const AnsiString& face) {
    static std::map<AnsiString, TFaceSizes> known;
    auto it = known.find(face);
    if (it != known.end()) return it->second;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    const std::wstring w = ToWide(face).substr(0, LF_FACESIZE - 1);
    std::copy(w.begin(), w.end(), lf.lfFaceName);
    TFaceSizes sizes;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &lf, FoundFace, reinterpret_cast<LPARAM>(&sizes), 0);
    ReleaseDC(nullptr, dc);
    return known[face] = sizes;
}

bool Draws(const AnsiString& face, int charHeight, UINT dpi) {
    const TFaceSizes& sizes = SizesOf(face);
    if (sizes.Scalable) return true;
    return dpi == 96 && std::find(sizes.CharHeights.begin(), sizes.CharHeights.end(), charHeight) !=
                            sizes.CharHeights.end();
}

}  // namespace

HFONT CreateFontFor(const TFont& font, UINT dpi) {
    const int charHeight = Scale(font.PixelHeight(), dpi);
    AnsiString face = font.Name;
    if (!Draws(face, charHeight, dpi))
        for (const AnsiString& fallback : FallbackFaces())
            if (Draws(fallback, charHeight, dpi)) {
                face = fallback;
                break;
            }
    const std::wstring w = ToWide(face);
    // A negative height asks for the character height, as the layer means it.
    return CreateFontW(-charHeight, 0, 0, 0, font.Bold() ? FW_BOLD : FW_NORMAL,
                       (font.Style & static_cast<TFontStyles>(TFontStyle::Italic)) != 0,
                       (font.Style & static_cast<TFontStyles>(TFontStyle::Underline)) != 0, FALSE, DEFAULT_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                       w.c_str());
}

UINT DpiOf(HWND hwnd) {
    const UINT dpi = hwnd ? GetDpiForWindow(hwnd) : 0;
    return dpi ? dpi : 96;
}

TWin32Child* ChildOf(HWND hwnd) {
    return hwnd ? reinterpret_cast<TWin32Child*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
}

void AttachChild(HWND hwnd, TWin32Child* child) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(child));
}
