// Windows-1252 to and from UTF-8 and UTF-16, and the case of its letters.
#include "rtl/Encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(Encoding, EveryByteSurvivesTheRoundTrip) {
    AnsiString all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    AnsiString back;
    ASSERT_TRUE(Utf8ToCp1252(Cp1252ToUtf8(all), back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(Utf16ToCp1252Lossy(Cp1252ToUtf16(all)), all);
}

TEST(Encoding, KnownCharacters) {
    EXPECT_EQ(Cp1252ToUtf8("\xE9l\xE8ve \x80 \x9C"), "\xC3\xA9l\xC3\xA8ve \xE2\x82\xAC \xC5\x93");
    EXPECT_EQ(Cp1252ToUtf16("\xE9\x80"), u"\u00E9\u20AC");
}

TEST(Encoding, RefusesWhatWindows1252CannotHoldAndInvalidUtf8) {
    AnsiString out;
    for (const std::string bad : {"\xE2\x98\x83",   // snowman
                                  "\xC3",           // cut short
                                  "\xC3\x28",       // bad continuation
                                  "\xC0\xAF",       // overlong '/'
                                  "\xF0\x9F\x98\x80", // beyond the BMP
                                  "\xFF"})
        EXPECT_FALSE(Utf8ToCp1252(bad, out)) << bad;
}

// RFC 3629's edges: each form's first and last code point, and the first
// byte past each edge refused.
TEST(Encoding, Utf8SequenceTakesWellFormedUtf8Only) {
    const struct {
        std::string bytes;
        std::size_t length;  // 0: refused
        char32_t c;
    } cases[] = {
        {"\x7F", 1, 0x7F},          {"\xC2\x80", 2, 0x80},         {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800}, {"\xED\x9F\xBF", 3, 0xD7FF},   {"\xEE\x80\x80", 3, 0xE000},
        {"\xEF\xBF\xBF", 3, 0xFFFF}, {"\xF0\x90\x80\x80", 4, 0x10000}, {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xC1\xBF", 0, 0},          {"\xE0\x9F\xBF", 0, 0},        {"\xED\xA0\x80", 0, 0},
        {"\xF0\x8F\xBF\xBF", 0, 0},  {"\xF4\x90\x80\x80", 0, 0},   {"\xF5\x80\x80\x80", 0, 0},
        {"\x80", 0, 0},              {"\xE2\x82", 0, 0},            {"\xE2\x82\x41", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        char32_t got = 0;
        ASSERT_EQ(Utf8Sequence(c.bytes, got), c.length);
        if (c.length == 0) continue;
        EXPECT_EQ(got, c.c);
        std::string back;
        AppendUtf8(back, got);
        EXPECT_EQ(back, c.bytes);
    }
}

TEST(Encoding, AWindowTextFitsWindows1252OnlyWithEveryCharacter) {
    EXPECT_EQ(Utf16FirstNotInCp1252(u"\u00C9l\u00E8ve \u20AC\u0153\u2019"), 0u);
    EXPECT_EQ(Utf16FirstNotInCp1252(u""), 0u);
    for (const std::u16string& bad : {std::u16string(u"\u0141\u00F3d\u017A"), std::u16string(u"e\u0301"),
                                      std::u16string(u"\U0001F600"), std::u16string(1, 0xD800)})
        EXPECT_NE(Utf16FirstNotInCp1252(bad), 0u);
}

// What a window hands back: every character one byte, '?' where
// Windows-1252 has none.
TEST(Encoding, LossyConversionGivesOneByteACharacter) {
    const struct {
        std::u16string in;
        AnsiString out;
    } cases[] = {
        {u"", ""},
        {u"\u00E9l\u00E8ve \u20AC\u0153", "\xE9l\xE8ve \x80\x9C"},
        {u"a\u0100b", "a?b"},                                      // outside Windows-1252
        {u"\U0001F600", "?"},                                      // a surrogate pair is one character
        {std::u16string{u'x', char16_t(0xD83D), u'y'}, "x?y"},     // a lone high surrogate
        {std::u16string{char16_t(0xDE00), u'z'}, "?z"},            // a lone low surrogate
        {std::u16string{char16_t(0xD83D)}, "?"},                   // cut short at the end
        {u"\u0081\u008D\u008F\u0090\u009D", "\x81\x8D\x8F\x90\x9D"},  // the unassigned five
    };
    for (const auto& c : cases) EXPECT_EQ(Utf16ToCp1252Lossy(c.in), c.out) << c.out;
}

TEST(Encoding, CaseOfEveryLetterPairAndOfNothingElse) {
    const struct {
        unsigned char upper, lower;
    } pairs[] = {{'A', 'a'}, {'Z', 'z'}, {0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF},
                 {0xC0, 0xE0}, {0xC9, 0xE9}, {0xD6, 0xF6}, {0xD8, 0xF8}, {0xDE, 0xFE}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(int(p.upper));
        EXPECT_EQ(UpperCase1252(char(p.lower)), char(p.upper));
        EXPECT_EQ(LowerCase1252(char(p.upper)), char(p.lower));
        EXPECT_EQ(UpperCase1252(char(p.upper)), char(p.upper));
        EXPECT_EQ(LowerCase1252(char(p.lower)), char(p.lower));
    }
    // Multiplication and division signs, sharp s, digits and punctuation
    // have no other case.
    const unsigned char others[] = {0xD7, 0xF7, 0xDF, 0xB5, 0x83, '0', '.', ' ', 0x00};
    for (unsigned char b : others) {
        SCOPED_TRACE(int(b));
        EXPECT_EQ(UpperCase1252(char(b)), char(b));
        EXPECT_EQ(LowerCase1252(char(b)), char(b));
    }
    // Each byte's two cases go back and forth.
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        EXPECT_EQ(UpperCase1252(LowerCase1252(UpperCase1252(c))), UpperCase1252(c)) << b;
        EXPECT_EQ(LowerCase1252(UpperCase1252(LowerCase1252(c))), LowerCase1252(c)) << b;
    }
}

// The command line's texts: both ways for what is well formed, U+FFFD for
// what is not, one for each byte or unit that belongs to no character.
TEST(Encoding, Utf8AndUtf16BetweenThemselves) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } both[] = {
        {"", u""},
        {"a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80\xC5\x81", u"\U0001F600\u0141"},
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\uFFFF\U0010FFFF"},
    };
    for (const auto& c : both) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
    EXPECT_EQ(Utf8ToUtf16("a\xFF\xC3" "b\xC0\xAF"), u"a\uFFFD\uFFFDb\uFFFD\uFFFD");
    const char16_t lone[] = {u'a', 0xD83D, u'b', 0xDE00, 0xDE00, 0xD83D};
    EXPECT_EQ(Utf16ToUtf8({lone, 6}), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

#ifdef _WIN32
TEST(Encoding, WideStringsAreTheSamePair) {
    EXPECT_EQ(Cp1252ToWide("\xE9\x80"), L"\u00E9\u20AC");
    EXPECT_EQ(WideToCp1252Lossy(L"\u00E9\u0100"), "\xE9?");
    EXPECT_EQ(Utf8ToWide("\xC3\xA9\xF0\x9F\x98\x80"), L"\u00E9\U0001F600");
    EXPECT_EQ(WideToUtf8(L"\u00E9\U0001F600"), "\xC3\xA9\xF0\x9F\x98\x80");
}
#endif

}  // namespace
