// The input's encoding step, then the line list, on arbitrary bytes: a block
// that is not well-formed UTF-8 and has no byte-order mark passes unchanged;
// the lines are the tests' reference's, which joined again with the line
// ends that cut them give the decoded bytes back.
#include "fuzz/FuzzCheck.h"

#include "rtl/Classes.h"
#include "rtl/ReadBlock.h"
#include "rtl/InputEncoding.h"
#include "reference/Reference.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Walks the buffer along the lines: each line must stand there, followed by
// CR LF, CR or LF, the last one possibly by nothing.
bool RejoinsToBuffer(const TStringList& lines, const char* buf, std::size_t size) {
    std::size_t pos = 0;
    for (std::int64_t i = 0; i < lines.Count(); ++i) {
        const std::string_view line = lines[i];
        if (line.find_first_of("\r\n") != std::string_view::npos)
            return false;
        if (line.size() > size - pos || line.compare(0, line.size(), buf + pos, line.size()) != 0)
            return false;
        pos += line.size();
        if (pos == size)
            return i == lines.Count() - 1 && !line.empty();
        if (buf[pos] == '\r') {
            ++pos;
            if (pos < size && buf[pos] == '\n')
                ++pos;
        } else if (buf[pos] == '\n') {
            ++pos;
        } else {
            return false;
        }
    }
    return pos == size;
}

// RFC 3629 spelt out apart from rtl's decoder: the code point of each
// sequence, then its bounds.
bool WellFormedUtf8(const unsigned char* p, std::size_t size) {
    for (std::size_t i = 0; i < size;) {
        const unsigned b = p[i];
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || size - i < n) return false;
        std::uint32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            c = c << 6 | (p[i + k] & 0x3F);
        }
        static constexpr std::uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
        i += n;
    }
    return true;
}

// UTF-8's, UTF-16's and UTF-32's (FF FE 00 00 is one of UTF-16's too).
bool HasMark(std::string_view s) {
    using namespace std::string_view_literals;
    return s.starts_with("\xEF\xBB\xBF") || s.starts_with("\xFF\xFE") || s.starts_with("\xFE\xFF") ||
           s.starts_with("\0\0\xFE\xFF"sv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TStringList lines;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    TFileBytes bytes = TFileBytes::Of(input);
    TInputEncoding encoding;
    try {
        encoding = DecodeInput(bytes);
    } catch (const EEncodingError&) {
        FUZZ_CHECK(HasMark(input) || WellFormedUtf8(data, size));
        return 0;
    }
    const std::string_view decoded(bytes.data.get(), bytes.size);
    if (!HasMark(input) && !WellFormedUtf8(data, size)) FUZZ_CHECK(encoding == TInputEncoding::Windows1252);
    if (encoding == TInputEncoding::Windows1252) FUZZ_CHECK(decoded == input);
    FUZZ_CHECK(decoded.size() <= size);
    const std::string copy(decoded);  // SetLines takes the block
    lines.SetLines(std::move(bytes));
    FUZZ_CHECK(RejoinsToBuffer(lines, copy.data(), copy.size()));
    FUZZ_CHECK(HoldsExactly(lines, reference::Lines(copy)));
    return 0;
}
