// TLineSplitter on arbitrary bytes: the lines of the tests' reference, which
// joined again with the line ends that cut them give the bytes back, and any
// cutting of the bytes into pieces gives the same lines.
#include "fuzz/FuzzCheck.h"

#include "rtl/Classes.h"
#include "reference/Reference.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Walks the buffer along the lines: each line must stand there, followed by
// CR LF, CR or LF, the last one possibly by nothing.
bool RejoinsToBuffer(const TStringList& lines, const char* buf, std::size_t size) {
    std::size_t pos = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        const AnsiString& line = lines[i];
        if (line.find_first_of("\r\n") != AnsiString::npos)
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TStringList whole;
    static TStringList pieces;
    if (size == 0)
        return 0;
    // The first byte chooses how the rest is cut into pieces.
    unsigned state = data[0];
    const char* buf = reinterpret_cast<const char*>(data + 1);
    const std::size_t len = size - 1;

    whole.Clear();
    TLineSplitter a(whole);
    a.Feed(buf, len);
    a.Finish();
    FUZZ_CHECK(RejoinsToBuffer(whole, buf, len));
    FUZZ_CHECK(HoldsExactly(whole, reference::Lines(std::string_view(buf, len))));

    pieces.Clear();
    TLineSplitter b(pieces);
    const unsigned maxPiece = (data[0] & 7u) * 2 + 1;
    std::size_t pos = 0;
    while (pos < len) {
        state = state * 1103515245u + 12345u;
        std::size_t n = (state >> 16) % (maxPiece + 1);  // 0 included: empty pieces too
        if (n > len - pos)
            n = len - pos;
        b.Feed(buf + pos, n);
        pos += n;
    }
    b.Finish();

    FUZZ_CHECK(pieces.Count() == whole.Count());
    for (int i = 0; i < whole.Count(); ++i)
        FUZZ_CHECK(pieces[i] == whole[i]);
    return 0;
}
