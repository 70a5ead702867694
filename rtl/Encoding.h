// Conversions between the program's Windows-1252 bytes and the systems' Unicode.
#pragma once

#include "rtl/AnsiString.h"

#include <string>

// Every byte has a meaning: the five bytes Windows-1252 leaves unassigned map
// to the C1 controls of the same value, as Windows itself does.
std::string Cp1252ToUtf8(const AnsiString& s);
std::u16string Cp1252ToUtf16(const AnsiString& s);

// False when the text is not valid UTF-8 / UTF-16 or holds a character that
// Windows-1252 cannot represent; out is then unspecified.
bool Utf8ToCp1252(const std::string& s, AnsiString& out);
bool Utf16ToCp1252(const std::u16string& s, AnsiString& out);
