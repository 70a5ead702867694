// The input's encoding step on real files: the same extraction saved as
// Windows-1252, UTF-8 and UTF-16 gives the same import file; what
// Windows-1252 cannot hold is refused before the output is touched.
#include "core/UConversion.h"
#include "rtl/Encoding.h"
#include "rtl/ReadBlock.h"
#include "rtl/InputEncoding.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Accents and the letters Windows-1252 puts at 0x80..0x9F.
const AnsiString kHeading = "Nom;c1;Pr\xE9nom;c3;c4;c5;c6;c7;c8;c9;c10;c11;c12;N\xE9 le;Niveau;Classe";
const AnsiString kRecords[] = {
    "\"P\xC9REZ\";x;\"Zo\xE9\";3;4;5;6;7;8;9;10;11;12;01/02/2018;\"CP\";\"C\x9Cur \x80\"",
    "\"\x8C\x9Cil \x8A\x9A\x8E\x9E\x9F\";x;\"L\x92\xE9l\xE8ve \x85\";3;4;5;6;7;8;9;10;11;12;;\"CE1\";\"\x84\x93\x94\x96\x97\"",
    "\"A\xCFT-ALI\";x;\"\xC7" "a\";3;4;5;6;7;8;9;10;11;12;;\"ULIS\";\"\xAB \xBB\"",
};

AnsiString Extraction(const char* eol) {
    AnsiString text = kHeading + eol;
    for (const AnsiString& r : kRecords)
        text += r + eol;
    return text;
}

std::string Utf16(const AnsiString& text, bool little) {
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t u : Cp1252ToUtf16(text)) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        bytes += little ? std::string{lo, hi} : std::string{hi, lo};
    }
    return bytes;
}

AnsiString Converted(const TempDir& dir, const std::string& bytes, TRapport* rapport = nullptr) {
    WriteBytes(dir.Path() / "in.csv", bytes);
    ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"), nullptr, rapport);
    return ReadBytes(dir.Path() / "out.csv");
}

TEST(InputEncoding, EveryFormOfOneExtractionGivesTheWindows1252Output) {
    TempDir dir;
    const AnsiString expected = Converted(dir, Extraction("\r\n"));
    ASSERT_NE(expected.find("\x8C\x9Cil"), AnsiString::npos);
    const struct {
        const char* form;
        std::string (*save)(const AnsiString&);
        TInputEncoding read;
    } forms[] = {
        {"Windows-1252", [](const AnsiString& t) { return t; }, TInputEncoding::Windows1252},
        {"UTF-8", [](const AnsiString& t) { return Cp1252ToUtf8(t); }, TInputEncoding::Utf8},
        {"UTF-8 with mark", [](const AnsiString& t) { return "\xEF\xBB\xBF" + Cp1252ToUtf8(t); }, TInputEncoding::Utf8},
        {"UTF-16 LE", [](const AnsiString& t) { return Utf16(t, true); }, TInputEncoding::Utf16LE},
        {"UTF-16 BE", [](const AnsiString& t) { return Utf16(t, false); }, TInputEncoding::Utf16BE},
    };
    for (const auto& f : forms)
        for (const char* eol : {"\r\n", "\n", "\r"}) {
            SCOPED_TRACE(std::string(f.form) + (eol[0] == '\r' ? eol[1] ? " CR LF" : " CR" : " LF"));
            TRapport rapport;
            EXPECT_EQ(Converted(dir, f.save(Extraction(eol)), &rapport), expected);
            EXPECT_EQ(rapport.Encodage, f.read);
        }
}

TEST(InputEncoding, WhatWindows1252CannotHoldIsRefusedAndTheOutputKept) {
    TempDir dir;
    AnsiString lines = Cp1252ToUtf8(kHeading) + "\n";
    for (int i = 2; i < 7; ++i)
        lines += Cp1252ToUtf8(kRecords[0]) + "\r\n";
    const struct {
        const char* label;
        std::string bytes;
        const char* message;
        std::int64_t line;
        char32_t character;
    } cases[] = {
        {"UTF-8, line 7", lines + "\"\xC5\x81" "\xC3\xB3" "d\xC5\xBA\";x\r\n",
         "Fichier en UTF-8, ligne 7 : caract\xE8re U+0141 impossible \xE0 \xE9" "crire en Windows-1252", 7, 0x141},
        {"UTF-16, lone surrogate", Utf16("a\r\nb\rc\n", true) + std::string("\x00\xD8", 2) + "d",
         "Fichier en UTF-16 mal form\xE9, ligne 4 : demi-caract\xE8re U+D800 isol\xE9", 4, 0},
        {"UTF-16, beyond the BMP", Utf16("a", false) + std::string("\xD8\x3D\xDE\x00", 4),
         "Fichier en UTF-16, ligne 1 : caract\xE8re U+1F600 impossible \xE0 \xE9" "crire en Windows-1252", 1, 0x1F600},
        {"UTF-16, odd length", Utf16("a", true) + "b",
         "Fichier en UTF-16 mal form\xE9, ligne 1 : octet final isol\xE9", 1, 0},
        {"UTF-8 with mark, malformed", "\xEF\xBB\xBF" "a\n\xE9t\xE9",
         "Fichier en UTF-8 mal form\xE9, ligne 2 : octet 0xE9 inattendu", 2, 0},
        // Its little-endian mark starts as UTF-16's does.
        {"UTF-32 LE", std::string("\xFF\xFE\0\0h\0\0\0\n\0\0\0", 12),
         "Fichier en UTF-32 : l'enregistrer en UTF-8 ou en Windows-1252", 1, 0},
        {"UTF-32 BE", std::string("\0\0\xFE\xFF\0\0\0h\0\0\0\n", 12),
         "Fichier en UTF-32 : l'enregistrer en UTF-8 ou en Windows-1252", 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        WriteBytes(dir.Path() / "out.csv", "former");
        WriteBytes(dir.Path() / "in.csv", c.bytes);
        try {
            ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"));
            ADD_FAILURE() << "converted";
        } catch (const EEncodingError& e) {
            EXPECT_EQ(e.Message, c.message);
            EXPECT_EQ(e.Line, c.line);
            EXPECT_EQ(e.Character, c.character);
        }
        EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "former");
    }
}

// Windows-1252 text that happens to be well-formed UTF-8 as a whole (an
// accented capital before a no-break space or a sign) is read as UTF-8: each
// such pair becomes one character, transcoded when Windows-1252 has it,
// refused with its line when it has not; never passed on half-read.
TEST(InputEncoding, Windows1252ThatIsWholeUtf8IsTranscodedOrRefused) {
    const struct {
        std::string text;  // as Windows-1252 shows it
        std::string read;  // "" when refused
        const char* refusal;
    } cases[] = {
        {"\xC3\xA9t\xC3\xA9", "\xE9t\xE9", ""},                      // "Ã©tÃ©" is "été"
        {"\xC2\xA0\xC3\x89", "\xA0\xC9", ""},                       // "Â" before a no-break space
        {"\xC5\x93uvre \xE2\x80\x99", "\x9Cuvre \x92", ""},          // "Å“" is "œ", "â€™" is "’"
        {"a\n\xC9\x92", "",                                      // "É’" is U+0252
         "Fichier en UTF-8, ligne 2 : caract\xE8re U+0252 impossible \xE0 \xE9" "crire en Windows-1252"},
        {"\xC4\xB0", "", "Fichier en UTF-8, ligne 1 : caract\xE8re U+0130 impossible \xE0 \xE9" "crire en Windows-1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TFileBytes bytes = TFileBytes::Of(c.text);
        try {
            EXPECT_EQ(DecodeInput(bytes), TInputEncoding::Utf8);
            EXPECT_EQ(std::string(bytes.data.get(), bytes.size), c.read);
        } catch (const EEncodingError& e) {
            EXPECT_EQ(e.Message, c.refusal);
        }
    }
}

// Windows-1252 text is taken for UTF-8 only when every high byte is part of a
// well-formed sequence: one byte short of that, it passes byte for byte.
TEST(InputEncoding, Windows1252ThatIsAlmostUtf8PassesByteForByte) {
    const std::string cases[] = {
        "\xC3\xA9t\xC3\xA9 \xE9",         // "Ã©tÃ©" then a lone "é"
        "\xC3\xA9t\xC3",                  // cut at the end
        "\xE2\x82\xAC \xC0\xAF",          // "â‚¬" then an overlong form
        "\xED\xA0\x80",                   // a surrogate spelt in UTF-8
        "\xF4\x90\x80\x80",               // above U+10FFFF
    };
    for (const std::string& text : cases) {
        TFileBytes bytes = TFileBytes::Of(text);
        EXPECT_EQ(DecodeInput(bytes), TInputEncoding::Windows1252) << text;
        EXPECT_EQ(std::string(bytes.data.get(), bytes.size), text);
    }
    TFileBytes ascii = TFileBytes::Of("plain ASCII\r\n");
    EXPECT_EQ(DecodeInput(ascii), TInputEncoding::Windows1252);
}

}  // namespace
