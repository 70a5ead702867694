// Windows-1252 <-> Unicode, by table for 0x80..0x9F, identity elsewhere;
// the case of its letters.
#include "rtl/Encoding.h"

#include <cstdint>

namespace {
// 0x80..0x9F; the unassigned 81, 8D, 8F, 90, 9D keep their C1 value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Only 0x80..0x9F go through the table, at index b - 0x80: 0x80 gives U+20AC, while 0xE9 is U+00E9
// unchanged. The parameter is unsigned because a negative char would miss both comparisons.
char32_t ToUnicode(unsigned char b) {
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : b;
}

bool IsHighSurrogate(char32_t u) { return u >= 0xD800 && u < 0xDC00; }
bool IsLowSurrogate(char32_t u) { return u >= 0xDC00 && u < 0xE000; }

// Each byte gives exactly one unit, since no value in kHigh needs a surrogate pair; the reserved
// size is therefore the final one. Unit stands only in the result type, so callers have to name
// it.
template <class Unit>
std::basic_string<Unit> ToUtf16(const AnsiString& s) {
    std::basic_string<Unit> out;
    out.reserve(s.size());
    for (unsigned char b : s)
        out += static_cast<Unit>(ToUnicode(b));
    return out;
}

// A lone surrogate falls through to UnicodeToCp1252, which finds no byte for it, and so becomes
// one '?' as well.
template <class Unit>
AnsiString LossyFromUtf16(std::basic_string_view<Unit> s) {
    AnsiString out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char32_t u = static_cast<char16_t>(s[i]);
        char ch;
        // The bound on i + 1 comes before the read of s[i + 1]: a high surrogate at the very end
        // counts as a lone one.
        if (IsHighSurrogate(u) && i + 1 < s.size() && IsLowSurrogate(static_cast<char16_t>(s[i + 1])))
            ++i;   // one character beyond the BMP, so one '?'
        else if (UnicodeToCp1252(u, ch)) {
            out += ch;
            continue;
        }
        out += '?';
    }
    return out;
}

// The first character Windows-1252 lacks, a pair of surrogates read as one
// and a lone one as itself; 0 when there is none.
template <class Unit>
char32_t FirstMissingFromUtf16(std::basic_string_view<Unit> s) {
    char ch;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char32_t u = static_cast<char16_t>(s[i]);
        if (UnicodeToCp1252(u, ch)) continue;
        // Testing the table first loses no pair, as no surrogate has a Windows-1252 byte. D83D
        // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        if (IsHighSurrogate(u) && i + 1 < s.size() && IsLowSurrogate(static_cast<char16_t>(s[i + 1])))
            return 0x10000 + ((u - 0xD800) << 10) + (static_cast<char16_t>(s[i + 1]) - 0xDC00);
        return u;
    }
    // 0 cannot be mistaken for a missing character, because U+0000 has a byte of its own.
    return 0;
}

template <class Unit>
std::basic_string<Unit> FromUtf8(std::string_view s) {
    std::basic_string<Unit> out;
    // Enough for any input: sequences of one to three bytes give one unit, those of four bytes
    // give two, and a bad byte gives one.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c;
        std::size_t n = Utf8Sequence(s.substr(i), c);
        // Only one byte is skipped, so decoding resumes at the very next one: a text ending in E2
        // 82, cut short, gives two U+FFFD. c is replaced because a failed Utf8Sequence may leave
        // it unset or half built.
        if (n == 0) {
            c = 0xFFFD;
            n = 1;
        }
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give D83D, its low ten bits
            // 0x200 give DE00.
            out += static_cast<Unit>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<Unit>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<Unit>(c);
        }
        i += n;
    }
    return out;
}

template <class Unit>
std::string ToUtf8(std::basic_string_view<Unit> s) {
    std::string out;
    // Only a first guess, as one unit can take up to three bytes; the string grows past it when
    // needed.
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t u = static_cast<char16_t>(s[i]);
        // The ++i inside the expression consumes the low surrogate, so the loop's own step moves
        // on to the next character.
        if (IsHighSurrogate(u) && i + 1 < s.size() && IsLowSurrogate(static_cast<char16_t>(s[i + 1])))
            u = 0x10000 + ((u - 0xD800) << 10) + (static_cast<char16_t>(s[++i]) - 0xDC00);
        else if (IsHighSurrogate(u) || IsLowSurrogate(u))
            u = 0xFFFD;
        AppendUtf8(out, u);
    }
    return out;
}

// 0xF7 is the division sign amid the letters, as 0xD7 is the multiplication sign among the
// capitals. 0xDF, sharp s, is in neither test, having no capital in Windows-1252, so both case
// functions leave it alone.
bool IsLower1252(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || c == 0x9A || c == 0x9C ||
           c == 0x9E || c == 0xFF;
}
bool IsUpper1252(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || c == 0x8A || c == 0x8C ||
           c == 0x8E || c == 0x9F;
}
}  // namespace

// U+0080..U+009F are looked up like the rest: U+0081 is in the table and fits, U+0080 is not and
// fails. On false, out is left as it was.
bool UnicodeToCp1252(char32_t c, char& out) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        out = static_cast<char>(c);
        return true;
    }
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == c) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}

// Nothing is checked here, so a surrogate would be encoded as three bytes; ToUtf8 replaces lone
// ones before calling. U+20AC takes the third branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// RFC 3629's table: the lead byte bounds the second one, which rules out
// overlong forms, surrogates and what lies above U+10FFFF in one check.
std::size_t Utf8Sequence(std::string_view s, char32_t& c) {
    if (s.empty()) return 0;
    const unsigned char b = static_cast<unsigned char>(s[0]);
    if (b < 0x80) {
        c = b;
        return 1;
    }
    std::size_t n;
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only spell characters below 0x80, which take one
    // byte.
    if (b >= 0xC2 && b <= 0xDF) { n = 2; c = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        c = b & 0x0F;
        // E0 9F BF would be U+07FF, which fits two bytes, and ED A0 80 would be the surrogate
        // U+D800.
        if (b == 0xE0) low = 0xA0;
        if (b == 0xED) high = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        c = b & 0x07;
        // F0 90 80 80 is U+10000, the first to need four bytes, and F4 8F BF BF is U+10FFFF, the
        // last.
        if (b == 0xF0) low = 0x90;
        if (b == 0xF4) high = 0x8F;
    } else return 0;
    // Must come before the loop, which reads s up to n - 1. c already holds the lead's bits by
    // now, so callers may use it only when the result is not 0.
    if (s.size() < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char cb = static_cast<unsigned char>(s[k]);
        if (cb < (k == 1 ? low : 0x80) || cb > (k == 1 ? high : 0xBF)) return 0;
        c = (c << 6) | (cb & 0x3F);
    }
    return n;
}

std::string Cp1252ToUtf8(const AnsiString& s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char b : s)
        AppendUtf8(out, ToUnicode(b));
    return out;
}

std::u16string Cp1252ToUtf16(const AnsiString& s) { return ToUtf16<char16_t>(s); }

// Overlong forms would let two spellings name one file: Utf8Sequence
// refuses them.
bool Utf8ToCp1252(const std::string& s, AnsiString& out) {
    // s and out must be different strings, since this would empty the input too.
    out.clear();
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        char32_t c;
        const std::size_t n = Utf8Sequence(std::string_view(s).substr(i), c);
        char ch;
        // n is tested first, as c may be unset when it is 0. An empty text passes and gives an
        // empty out.
        if (n == 0 || !UnicodeToCp1252(c, ch))
            return false;
        out += ch;
        i += n;
    }
    return true;
}

std::u16string Utf8ToUtf16(std::string_view s) { return FromUtf8<char16_t>(s); }
std::string Utf16ToUtf8(std::u16string_view s) { return ToUtf8(s); }

AnsiString Utf16ToCp1252Lossy(std::u16string_view s) { return LossyFromUtf16(s); }
char32_t Utf16FirstNotInCp1252(std::u16string_view s) { return FirstMissingFromUtf16(s); }

// Walks the text in the same order as Utf8ToCp1252, so after a refusal there, 0 here means that a
// malformed sequence was the cause.
char32_t Utf8FirstNotInCp1252(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        char32_t c;
        const std::size_t n = Utf8Sequence(s.substr(i), c);
        char ch;
        if (n == 0)
            return 0;
        if (!UnicodeToCp1252(c, ch))
            return c;
        i += n;
    }
    return 0;
}

#ifdef _WIN32
std::wstring Cp1252ToWide(const AnsiString& s) { return ToUtf16<wchar_t>(s); }

AnsiString WideToCp1252Lossy(std::wstring_view s) { return LossyFromUtf16(s); }
char32_t WideFirstNotInCp1252(std::wstring_view s) { return FirstMissingFromUtf16(s); }
std::wstring Utf8ToWide(std::string_view s) { return FromUtf8<wchar_t>(s); }
std::string WideToUtf8(std::wstring_view s) { return ToUtf8(s); }
#endif

// Lower case sits 0x20 above upper case, but for S, OE and Z caron (0x10)
// and Y diaeresis (0x9F / 0xFF).
char UpperCase1252(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (!IsLower1252(b)) return c;
    // Has to precede the general case: 0xFF - 0x20 would give 0xDF, another letter.
    if (b == 0xFF) return static_cast<char>(0x9F);
    // Only 0x9A, 0x9C and 0x9E get this far within the range, IsLower1252 having turned the others
    // away: 0x9C becomes 0x8C.
    if (b >= 0x9A && b <= 0x9E) return static_cast<char>(b - 0x10);
    return static_cast<char>(b - 0x20);
}

char LowerCase1252(char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    if (!IsUpper1252(b)) return c;
    // Mirrors UpperCase1252, so that each pair converts both ways; 0x9F + 0x20 would give 0xBF,
    // which is no letter.
    if (b == 0x9F) return static_cast<char>(0xFF);
    if (b >= 0x8A && b <= 0x8E) return static_cast<char>(b + 0x10);
    return static_cast<char>(b + 0x20);
}
