// Windows-1252 to and from UTF-8 and UTF-16.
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
    ASSERT_TRUE(Utf16ToCp1252(Cp1252ToUtf16(all), back));
    EXPECT_EQ(back, all);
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
    EXPECT_FALSE(Utf16ToCp1252(u"\u0100", out));
    EXPECT_FALSE(Utf16ToCp1252(std::u16string(1, char16_t(0xD83D)), out));
}

}  // namespace
