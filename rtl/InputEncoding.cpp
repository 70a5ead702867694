// The input's encoding step: Windows-1252 passes untouched, UTF-8 and
// UTF-16 are transcoded in place.
#include "rtl/InputEncoding.h"

#include "rtl/Encoding.h"
#include "rtl/ReadBlock.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// A line ends at CR, LF or CR LF, as TStringList cuts them.
std::int64_t LineAt(const char* text, std::size_t size) {
    // Starts at 1 and adds the breaks before size, so the result is the line on which the byte at
    // size stands. A CR LF pair counts once, at its LF: "a\r\nb" gives 2.
    std::int64_t line = 1;
    for (std::size_t i = 0; i < size; ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == size || text[i + 1] != '\n')))
            ++line;
    return line;
}

AnsiString CodeOf(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
}

// done counts the bytes already written, so lines are counted in the transcoded front of the
// block: the input that lay there is overwritten, and in UTF-16 a break would span two bytes.
[[noreturn]] void RaiseNotInCp1252(const char* form, const char* text, std::size_t done, char32_t c) {
    const std::int64_t line = LineAt(text, done);
    throw EEncodingError(AnsiString("Fichier en ") + form + ", ligne " + std::to_string(line) +
                             " : caract\xE8re " + CodeOf(c) + " impossible \xE0 \xE9" "crire en Windows-1252",
                         line, c);
}

[[noreturn]] void RaiseMalformed(const char* form, const char* text, std::size_t done, const AnsiString& what,
                                 char32_t c) {
    const std::int64_t line = LineAt(text, done);
    throw EEncodingError(AnsiString("Fichier en ") + form + " mal form\xE9, ligne " +
                             std::to_string(line) + " : " + what,
                         line, c);
}

// Where the first byte of 0x80 or more is, from at; size when none.
std::size_t SkipAscii(const char* p, std::size_t at, std::size_t size) {
    // A word with a byte of 0x80 or more stops this loop, whatever the byte order; the loop below
    // then finds the byte. With 0xE9 at offset 10, from 0, one word and two single bytes are
    // passed. at must not exceed size, or size - at wraps.
    for (; size - at >= 8; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + at, 8);
        if (word & 0x8080808080808080u) break;
    }
    while (at < size && static_cast<unsigned char>(p[at]) < 0x80) ++at;
    return at;
}

// Whether p[from..size) is well-formed UTF-8, from a byte of 0x80 or more.
bool WellFormedUtf8(const char* p, std::size_t from, std::size_t size) {
    for (std::size_t at = from; at < size; at = SkipAscii(p, at, size)) {
        char32_t c;
        const std::size_t n = Utf8Sequence({p + at, size - at}, c);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

// Transcodes p[from..size) to Windows-1252 in place; p[0..out) is done.
std::size_t Utf8ToCp1252InPlace(char* p, std::size_t out, std::size_t from, std::size_t size) {
    // out never passes at: each sequence of n bytes gives one byte, as C3 A9 gives E9, so a write
    // never reaches input still unread.
    for (std::size_t at = from; at < size;) {
        char32_t c;
        const std::size_t n = Utf8Sequence({p + at, size - at}, c);
        // Reached only for a file with a mark: DecodeInput has already run WellFormedUtf8 over one
        // without.
        if (n == 0) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(p[at]));
            RaiseMalformed("UTF-8", p, out, AnsiString("octet ") + hex + " inattendu", 0);
        }
        if (!UnicodeToCp1252(c, p[out])) RaiseNotInCp1252("UTF-8", p, out, c);
        ++out;
        at += n;
    }
    return out;
}

std::size_t Utf16ToCp1252InPlace(char* p, std::size_t size, bool little) {
    const auto unit = [&](std::size_t at) -> char32_t {
        const unsigned char a = static_cast<unsigned char>(p[at]), b = static_cast<unsigned char>(p[at + 1]);
        return little ? (b << 8 | a) : (a << 8 | b);
    };
    std::size_t out = 0;
    std::size_t at = 2;
    for (; size - at >= 2; at += 2) {
        char32_t c = unit(at);
        if (c >= 0xD800 && c < 0xDC00 && size - at >= 4 && unit(at + 2) >= 0xDC00 && unit(at + 2) < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The step below and the loop's
            // own pass all four bytes.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(at + 2) - 0xDC00);
            at += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            RaiseMalformed("UTF-16", p, out, "demi-caract\xE8re " + CodeOf(c) + " isol\xE9", 0);
        }
        if (!UnicodeToCp1252(c, p[out])) RaiseNotInCp1252("UTF-16", p, out, c);
        ++out;
    }
    // An odd size leaves one byte that makes no unit.
    if (at < size) RaiseMalformed("UTF-16", p, out, "octet final isol\xE9", 0);
    return out;
}

}  // namespace

TInputEncoding DecodeInput(TFileBytes& bytes) {
    char* p = bytes.data.get();
    const std::size_t size = bytes.size;
    const std::string_view head(p, size < 4 ? size : 4);
    // UTF-32's marks begin like UTF-16's: told apart first, and refused.
    using namespace std::string_view_literals;
    // The sv suffix keeps the zero bytes: as plain C strings these would end at the first one.
    if (head == "\xFF\xFE\0\0"sv || head == "\0\0\xFE\xFF"sv)
        throw EEncodingError("Fichier en UTF-32 : l'enregistrer en UTF-8 ou en Windows-1252", 1, 0);
    if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) {
        const bool little = head[0] == '\xFF';
        // If this raises, bytes.size keeps its former value while the front of the block may
        // already be overwritten.
        bytes.size = Utf16ToCp1252InPlace(p, size, little);
        return little ? TInputEncoding::Utf16LE : TInputEncoding::Utf16BE;
    }
    if (head.starts_with("\xEF\xBB\xBF")) {
        bytes.size = Utf8ToCp1252InPlace(p, 0, 3, size);
        return TInputEncoding::Utf8;
    }
    // The ordinary extraction: its first accented letter, followed by an
    // ASCII byte, already rules UTF-8 out.
    const std::size_t first = SkipAscii(p, 0, size);
    // Pure ASCII, an empty block included, reads the same in both sets. One malformed sequence is
    // enough to leave the block as it is, without an error.
    if (first == size || !WellFormedUtf8(p, first, size)) return TInputEncoding::Windows1252;
    // The ASCII before first stays where it is. A character that Windows-1252 lacks still raises
    // here, mark or no mark.
    bytes.size = Utf8ToCp1252InPlace(p, first, first, size);
    return TInputEncoding::Utf8;
}
