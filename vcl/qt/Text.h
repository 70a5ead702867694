// The Qt backend's edge: Qt's strings, fonts and colours from the layer's
// Windows-1252 texts and plain values.
#pragma once

#include "rtl/AnsiString.h"
#include "vcl/Graphics.h"

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <QStringList>

QString ToQString(const AnsiString& s);
// A character Windows-1252 lacks becomes '?', as Windows' own conversion does.
AnsiString FromQString(const QString& s);
// The first character Windows-1252 lacks; 0 when none.
char32_t CharNotInAnsi(const QString& s);

// The face asked for, then Backend.h's fallbacks; Qt takes the first it has.
QStringList FontFamilies(const AnsiString& face);
QFont ToQFont(const TFont& font);
// System colours resolve through the application's palette.
QColor ToQColor(TColor color);
