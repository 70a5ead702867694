// Windows-1252, the program's one character set, at its one edge: to and
// from the systems' Unicode, and the case of its letters. Every text that
// crosses to or from a system or a toolkit goes through here, UTF-8 and
// UTF-16 between themselves included (the command line's arguments and
// console).
#pragma once

#include "rtl/AnsiString.h"

#include <cstddef>
#include <string>
#include <string_view>

// Every byte has a meaning: the five bytes Windows-1252 leaves unassigned map
// to the C1 controls of the same value, as Windows itself does.
std::string Cp1252ToUtf8(const AnsiString& s);
std::u16string Cp1252ToUtf16(const AnsiString& s);

// One character of well-formed UTF-8 (RFC 3629: shortest form, no
// surrogate, nothing above U+10FFFF) at the start of s: its length, 0 when
// s starts with none (cut short included). The one UTF-8 decoder.
std::size_t Utf8Sequence(std::string_view s, char32_t& c);
// The one UTF-8 encoder, every code point up to U+10FFFF.
void AppendUtf8(std::string& out, char32_t c);
// The Windows-1252 byte of a character; false when it has none.
bool UnicodeToCp1252(char32_t c, char& out);

// False when the text is not valid UTF-8 or holds a character that
// Windows-1252 cannot represent; out is then unspecified. For names, where a
// guess would name another file.
bool Utf8ToCp1252(const std::string& s, AnsiString& out);
// The first character of a UTF-8 text that Windows-1252 lacks, for naming it
// in a message; 0 when every one fits or a malformed byte comes first.
char32_t Utf8FirstNotInCp1252(std::string_view s);

// UTF-8 and UTF-16 between themselves, for texts that are never Windows-1252
// (the command line's arguments and what it prints). What is not well formed
// (a lone surrogate, a byte outside any UTF-8 sequence) becomes U+FFFD, as
// the systems' own conversions do.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

// For texts read back from a window, where refusing is no answer: a
// character Windows-1252 lacks becomes '?', one for each character (a
// surrogate pair is one), as Windows' own conversion does.
AnsiString Utf16ToCp1252Lossy(std::u16string_view s);
// The first character of the text that Windows-1252 lacks, for naming it in
// a message (a lone surrogate is itself); 0 when every one fits.
char32_t Utf16FirstNotInCp1252(std::u16string_view s);

#ifdef _WIN32
// The same pair for the W functions' strings (wchar_t is UTF-16 there).
std::wstring Cp1252ToWide(const AnsiString& s);
AnsiString WideToCp1252Lossy(std::wstring_view s);
std::wstring Utf8ToWide(std::string_view s);
std::string WideToUtf8(std::wstring_view s);
char32_t WideFirstNotInCp1252(std::wstring_view s);
#endif

// The case of the Windows-1252 letters, accented ones included (0xE9 and
// 0xC9, 0x9A and 0x8A, 0xFF and 0x9F); any other byte is its own.
char UpperCase1252(char c);
char LowerCase1252(char c);
