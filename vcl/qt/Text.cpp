// Qt backend: QString, QFont and QColor from the layer's texts and values.
// Implements: vcl/qt/Text.h, with Backend.h's fallback faces.
#include "vcl/qt/Text.h"

#include "rtl/Encoding.h"
#include "vcl/Backend.h"

#include <QApplication>

// Texts pass between the layer and Qt as UTF-16, the form QString holds, and a font's face name
// takes the same road; system colours are looked up in the palette at each call, so a colour
// already handed out does not follow a later theme change.
QString ToQString(const AnsiString& s) {
    std::u16string u = Cp1252ToUtf16(s);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

AnsiString FromQString(const QString& s) {
    return Utf16ToCp1252Lossy({reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())});
}

char32_t CharNotInAnsi(const QString& s) {
    return Utf16FirstNotInCp1252({reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())});
}

QStringList FontFamilies(const AnsiString& face) {
    QStringList families{ToQString(face)};
    // A fallback equal to the face asked for is not listed twice; the comparison heeds case.
    for (const char* fallback : kFallbackFaces)
        if (!families.contains(QString::fromLatin1(fallback))) families << QString::fromLatin1(fallback);
    return families;
}

QFont ToQFont(const TFont& font) {
    QFont f;
    f.setFamilies(FontFamilies(font.Name));
    // Pixels, not points, keep the height independent of the screen's dpi.
    f.setPixelSize(font.PixelHeight());
    f.setBold(font.Bold());
    return f;
}

QColor ToQColor(TColor color) {
    if (!IsSystemColor(color)) return QColor(RedOf(color), GreenOf(color), BlueOf(color));
    QPalette palette = QApplication::palette();
    switch (color) {
    case clBtnFace: return palette.color(QPalette::Button);
    case clBtnText: return palette.color(QPalette::ButtonText);
    // System colours without a case above come out as the window's text colour.
    default: return palette.color(QPalette::WindowText);
    }
}
