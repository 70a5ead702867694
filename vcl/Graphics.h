// Colours and fonts of the window layer, as plain values a backend applies.
#pragma once

#include "rtl/AnsiString.h"

#include <cstdint>

// 0x00BBGGRR, or a system colour: the high byte 0x80 and a system colour
// index in the low byte, resolved by the backend to the platform's own.
using TColor = std::uint32_t;

constexpr TColor clRed = 0x0000FF;
constexpr TColor clSystemColor = 0x80000000u;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnText = clSystemColor | 18;

constexpr bool IsSystemColor(TColor c) { return (c & clSystemColor) != 0; }
constexpr int RedOf(TColor c) { return c & 0xFF; }
constexpr int GreenOf(TColor c) { return (c >> 8) & 0xFF; }
constexpr int BlueOf(TColor c) { return (c >> 16) & 0xFF; }
constexpr TColor RGBColor(int r, int g, int b) { return TColor(r) | TColor(g) << 8 | TColor(b) << 16; }

enum class TFontStyle : std::uint8_t { Bold = 1 };
using TFontStyles = std::uint8_t;
constexpr TFontStyles fsNone = 0;
constexpr TFontStyles fsBold = static_cast<TFontStyles>(TFontStyle::Bold);

// Height < 0 is the character height in pixels at 96 dpi (-11 is 8 points),
// the only form the layer uses. The backend scales it on other screens.
struct TFont {
    AnsiString Name = "MS Sans Serif";
    int Height = -11;
    TFontStyles Style = fsNone;
    TColor Color = clWindowText;

    bool Bold() const { return Has(TFontStyle::Bold); }
    bool Has(TFontStyle style) const { return (Style & static_cast<TFontStyles>(style)) != 0; }
    int PixelHeight() const { return Height < 0 ? -Height : Height; }
    bool operator==(const TFont&) const = default;
};
