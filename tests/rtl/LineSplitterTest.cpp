// The line rules, whole and fed in pieces of every size.
#include "rtl/Classes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Lines = std::vector<std::string>;

// Feeds a byte string to a line splitter in pieces of a chosen size and compares the resulting
// lines with a table. Finish must follow the last Feed, since a last line without an ending is
// only known to be complete then.
Lines Cut(const std::string& bytes, std::size_t piece) {
    TStringList list;
    TLineSplitter splitter(list);
    for (std::size_t at = 0; at < bytes.size(); at += piece)
        splitter.Feed(bytes.data() + at, std::min(piece, bytes.size() - at));
    splitter.Finish();
    Lines out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

struct LineCase {
    std::string bytes;
    Lines lines;
};

class LineRules : public testing::TestWithParam<LineCase> {};

TEST_P(LineRules, SameLinesWhateverTheBlockSize) {
    const LineCase& c = GetParam();
    // Pieces of 1 put the CR and LF of one ending into separate Feed calls, which must still count
    // as one ending; the largest size passes each case whole.
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1 << 20}})
        EXPECT_EQ(Cut(c.bytes, piece), c.lines) << "piece " << piece;
}

// "\n\r" is two endings, because only CR followed by LF forms a pair.
INSTANTIATE_TEST_SUITE_P(Cases, LineRules, testing::Values(
    LineCase{"", {}},
    LineCase{"a", {"a"}},
    LineCase{"a\r\nb\r\n", {"a", "b"}},
    LineCase{"a\nb\n", {"a", "b"}},
    LineCase{"a\rb\r", {"a", "b"}},
    LineCase{"a\r\nb", {"a", "b"}},
    LineCase{"a\n\rb", {"a", "", "b"}},
    LineCase{"a\r\n\r\n", {"a", ""}},
    LineCase{"a\n\n", {"a", ""}},
    LineCase{"\n", {""}},
    LineCase{"\r\r\n\n", {"", "", ""}},
    LineCase{std::string("a\0b\nc\0", 6), {std::string("a\0b", 3), std::string("c\0", 2)}},
    LineCase{"x\r\n\xE9\xFF;\"q\"", {"x", "\xE9\xFF;\"q\""}}));

}  // namespace
