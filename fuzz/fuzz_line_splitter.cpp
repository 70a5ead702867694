// The line list on arbitrary bytes: the lines of the tests' reference, which
// joined again with the line ends that cut them give the bytes back.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static TStringList lines;
    const char* buf = reinterpret_cast<const char*>(data);
    lines.SetLines(TFileBytes::Of(std::string_view(buf, size)));
    FUZZ_CHECK(RejoinsToBuffer(lines, buf, size));
    FUZZ_CHECK(HoldsExactly(lines, reference::Lines(std::string_view(buf, size))));
    return 0;
}
