// Conversions at the Qt backend's edge.
#include "vcl/qt/Text.h"

#include "rtl/Encoding.h"

#include <QApplication>

QString ToQString(const AnsiString& s) {
    std::u16string u = Cp1252ToUtf16(s);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

AnsiString FromQString(const QString& s) {
    std::u16string u(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size()));
    AnsiString out;
    if (Utf16ToCp1252(u, out)) return out;
    out.clear();
    for (std::size_t i = 0; i < u.size(); ++i) {
        std::size_t units = (QChar::isHighSurrogate(u[i]) && i + 1 < u.size()) ? 2 : 1;
        AnsiString one;
        out += Utf16ToCp1252(u.substr(i, units), one) && one.size() == 1 ? one : AnsiString("?");
        i += units - 1;
    }
    return out;
}

QStringList FontFamilies(const AnsiString& face) {
    QStringList families{ToQString(face)};
    for (const char* fallback :
         {"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans Condensed", "Liberation Sans", "Arimo"})
        if (!families.contains(QString::fromLatin1(fallback))) families << QString::fromLatin1(fallback);
    return families;
}

QFont ToQFont(const TFont& font) {
    QFont f;
    f.setFamilies(FontFamilies(font.Name));
    f.setPixelSize(font.PixelHeight());
    f.setBold(font.Bold());
    f.setItalic((font.Style & static_cast<TFontStyles>(TFontStyle::Italic)) != 0);
    f.setUnderline((font.Style & static_cast<TFontStyles>(TFontStyle::Underline)) != 0);
    return f;
}

QColor ToQColor(TColor color) {
    if (!IsSystemColor(color)) return QColor(RedOf(color), GreenOf(color), BlueOf(color));
    QPalette palette = QApplication::palette();
    switch (color) {
    case clBtnFace: return palette.color(QPalette::Button);
    case clBtnText: return palette.color(QPalette::ButtonText);
    default: return palette.color(QPalette::WindowText);
    }
}
