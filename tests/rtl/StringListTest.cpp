// The line list against the tests' reference of the line rules, from memory,
// from a file and read in short blocks; the list's spans and its 64-bit ends.
#include "rtl/Classes.h"
#include "rtl/LoadFromFile.h"
#include "rtl/SysUtils.h"
#include "FaultInjection.h"
#include "reference/Reference.h"
#include "ListSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#ifndef _WIN32
#include <sys/mman.h>
#endif

namespace {

using Lines = std::vector<std::string>;

Lines Items(const TStringList& list) {
    Lines out;
    for (std::int64_t i = 0; i < list.Count(); ++i)
        out.emplace_back(list[i]);
    return out;
}

// More lines than a group of the list holds, of lengths that need 1, 2 and 4
// byte offsets within their group.
std::string ManyLines() {
    std::string s;
    for (int i = 0; i < 300; ++i)
        s += std::string(static_cast<std::size_t>(i % 7 == 0 ? 1500 : i % 3), static_cast<char>('a' + i % 26)) +
             (i % 4 == 0 ? "\r\n" : i % 4 == 1 ? "\n" : i % 4 == 2 ? "\r" : "\n\r");
    return s + std::string(70000, 'z') + "\r\n" + std::string(200, '\n');
}

struct LineCase {
    const char* name;
    std::string bytes;
};

class LineList : public testing::TestWithParam<LineCase> {};

TEST(LineList, LineEndsOnBothSidesOfTheScansBlockEdges) {
    // The last, partial block of 64 is scanned differently from the others.
    for (std::size_t n = 1; n <= 192; ++n) {
        for (std::size_t p = 0; p < n; ++p) {
            for (const char* end : {"\r", "\n", "\r\n"}) {
                std::string bytes(n, 'x');
                bytes.replace(p, std::min(std::strlen(end), n - p), end, std::min(std::strlen(end), n - p));
                TStringList list;
                list.SetLines(TFileBytes::Of(bytes));
                ASSERT_EQ(Items(list), reference::Lines(bytes)) << n << " " << p;
            }
        }
    }
}

TEST_P(LineList, SameLinesAsTheReferenceSplit) {
    const std::string& bytes = GetParam().bytes;
    TStringList list = test::ListOf("stale");
    list.SetLines(TFileBytes::Of(bytes));
    EXPECT_EQ(Items(list), reference::Lines(bytes));
}

// The walk in order reads the ends its own way, width by width: from any
// first item (the start of a group, inside one, the group being filled,
// the end) it gives what indexing gives.
TEST_P(LineList, WalkedInOrderFromAnyItemGivesTheIndexedLines) {
    TStringList list;
    list.SetLines(TFileBytes::Of(GetParam().bytes));
    const Lines all = Items(list);
    const std::int64_t n = list.Count();
    for (std::int64_t from : {std::int64_t{0}, std::int64_t{1}, std::int64_t{63}, std::int64_t{64}, std::int64_t{65},
                              n / 2, n - 1, n}) {
        if (from < 0 || from > n)
            continue;
        std::int64_t next = from;
        list.ForEachFrom(from, [&](std::int64_t i, std::string_view line) {
            ASSERT_EQ(i, next);
            EXPECT_EQ(line, all[static_cast<std::size_t>(i)]) << i;
            ++next;
        });
        EXPECT_EQ(next, n) << "from " << from;
    }
}

TEST_P(LineList, SameLinesReadFromAFile) {
    const std::string& bytes = GetParam().bytes;
    test::TempDir dir;
    test::WriteBytes(dir.Path() / "in.csv", bytes);
    TStringList list;
    LoadFromFile(list, dir.Name("in.csv"));
    EXPECT_EQ(Items(list), reference::Lines(bytes));
}

#ifndef _WIN32
// Reads of a few bytes at a time, and a file said to hold at most one byte
// when opened: every byte, a CR before its LF included, lands at the edge of
// a read, and the block is grown as the bytes keep coming.
TEST_P(LineList, SameLinesReadInShortBlocksOfAGrowingFile) {
    const std::string& bytes = GetParam().bytes;
    test::TempDir dir;
    test::WriteBytes(dir.Path() / "in.csv", bytes);
    for (std::size_t block : {std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        test::SysCallScope scope;
        static std::size_t gBlock;
        gBlock = block;
        scope->read = [](int fd, void* buf, size_t n) { return ::read(fd, buf, std::min(n, gBlock)); };
        scope->fstat = [](int fd, struct stat* st) {
            const int r = ::fstat(fd, st);
            st->st_size = st->st_size > 0 ? 1 : 0;
            return r;
        };
        TStringList list;
        LoadFromFile(list, dir.Name("in.csv"));
        EXPECT_EQ(Items(list), reference::Lines(bytes)) << "block " << block;
    }
}
#endif

#ifndef _WIN32
// A block of a few MiB has memory of its own kind: every byte up to the last
// must be there, whether the block was sized from the file or grown to it
// from one byte (moving from one kind of memory to the other).
TEST(LineListMemory, LargeFilesAreReadWholeWhetherSizedOrGrown) {
    test::TempDir dir;
    const std::size_t mib = std::size_t{1} << 20;
    for (std::size_t size : {4 * mib - 1, 4 * mib + 1, 9 * mib + 7}) {
        std::string bytes;
        for (std::size_t n = 0; bytes.size() < size; ++n)
            bytes += std::string(n % 97, static_cast<char>('a' + n % 26)) + (n % 3 ? "\r\n" : "\n");
        bytes.resize(size);
        test::WriteBytes(dir.Path() / "in.csv", bytes);
        for (bool grown : {false, true}) {
            test::SysCallScope scope;
            if (grown)
                scope->fstat = [](int fd, struct stat* st) {
                    const int r = ::fstat(fd, st);
                    st->st_size = 1;
                    return r;
                };
            TStringList list;
            LoadFromFile(list, dir.Name("in.csv"));
            EXPECT_EQ(Items(list), reference::Lines(bytes)) << size << (grown ? " grown" : " sized");
        }
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(Cases, LineList, testing::Values(
    LineCase{"Empty", ""},
    LineCase{"OneLineWithoutEnd", "a"},
    LineCase{"CrLf", "a\r\nb\r\n"},
    LineCase{"Lf", "a\nb\n"},
    LineCase{"Cr", "a\rb\r"},
    LineCase{"FinalLineWithoutEnd", "a\r\nb"},
    LineCase{"LfCrIsAnEndThenAnEmptyLine", "a\n\rb"},
    LineCase{"TwoEndsAtTheEnd", "a\r\n\r\n"},
    LineCase{"TwoLfAtTheEnd", "a\n\n"},
    LineCase{"OneLf", "\n"},
    LineCase{"OneCr", "\r"},
    LineCase{"EmptyLines", "\r\r\n\n\n\r\r"},
    LineCase{"NulIsAnOrdinaryByte", std::string("a\0b\nc\0", 6)},
    LineCase{"NulAlone", std::string("\0", 1)},
    LineCase{"EightBitBytes", "x\r\n\xE9\xFF;\"q\""},
    LineCase{"ManyGroupsOfLines", ManyLines()}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(TStringList, ClearForgetsEverything) {
    TStringList list;
    list.SetLines(TFileBytes::Of("a\nb\n"));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_THROW(list[0], EStringListError);
    const std::string bytes = "c;d";
    list.Share(bytes);
    list.AddSpan(1);
    EXPECT_EQ(Items(list), Lines{"c"});
}

TEST(TStringList, IndexOutsideTheListRaisesItsError) {
    const TStringList list = test::ListOf("a");
    for (int index : {-1, 1, 15}) {
        try {
            (void)list[index];
            FAIL() << index;
        } catch (const EStringListError& e) {
            EXPECT_EQ(e.Message, reference::IndexMessage(index));
        }
    }
}

TEST(TStringList, CountsAndIndexesAre64Bits) {
    static_assert(std::is_same_v<decltype(TStringList().Count()), std::int64_t>);
    const TStringList list = test::ListOf("a");
    const std::int64_t beyond = std::int64_t{1} << 32;
    try {
        (void)list[beyond];
        FAIL();
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Index, beyond);
        EXPECT_EQ(e.Message, "Indice de liste hors limites (4294967296)");
    }
}

#ifndef _WIN32
// Items ending beyond 4 GiB, in a reserved range that is never touched.
TEST(TStringList, SpansEndingBeyondFourGibibytes) {
    constexpr std::size_t kSize = std::size_t{6} << 30;
    void* range = ::mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(range, MAP_FAILED);
    const char* base = static_cast<const char*>(range);
    TStringList list;
    list.Share(std::string_view(base, kSize));
    std::vector<std::size_t> ends;
    for (int i = 0; i < 130; ++i)
        ends.push_back(i < 64 ? std::size_t(i) * 3 : (std::size_t{5} << 30) + std::size_t(i) * 100000);
    for (std::size_t end : ends)
        list.AddSpan(end);
    std::size_t begin = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const std::string_view item = list[static_cast<std::int64_t>(i)];
        EXPECT_EQ(item.data(), base + begin) << i;
        EXPECT_EQ(item.size(), ends[i] - begin) << i;
        begin = ends[i] + 1;
    }
    ::munmap(range, kSize);
}
#endif

}  // namespace
