// Whole-file input and replace-on-success output, on any system.
#include "rtl/Classes.h"
#include "rtl/LoadFromFile.h"
#include "OutputSupport.h"
#include "rtl/SysUtils.h"
#include "ListSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// Checks reading a file into a string list and writing one through an output object, on real files
// in a temporary folder made by each test. The reading tests write raw bytes and look at the lines
// that come back. The writing test looks at the disk before Commit, after an object dropped
// without it, and after Commit.
TEST(LoadFromFile, ReplacesTheFormerContentWithTheFilesLines) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", "a\r\nb\nc");
    TStringList list = test::ListOf("stale");
    LoadFromFile(list, dir.Name("in.csv"));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(std::string(list[0]) + std::string(list[1]) + std::string(list[2]), "abc");
}

TEST(LoadFromFile, LargeFileAcrossManyReadBlocks) {
    TempDir dir;
    std::string bytes;
    // Even numbers end in LF and odd ones in CRLF, about 3.6 MB in all, so both endings fall at
    // many different offsets.
    for (int i = 0; i < 300000; ++i)
        bytes += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    WriteBytes(dir.Path() / "big.csv", bytes);
    TStringList list;
    LoadFromFile(list, dir.Name("big.csv"));
    ASSERT_EQ(list.Count(), 300000);
    EXPECT_EQ(list[299999], "line 299999");
}

TEST(TOutputFile, NothingChangesUntilCommit) {
    TempDir dir;
    WriteBytes(dir.Path() / "out.csv", "former");
    {
        TOutputFile out(dir.Name("out.csv"));
        test::Write(out, std::string(200000, 'n'));  // several buffers' worth
        EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "former");
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "former");
    // An object destroyed without Commit must also take its unfinished file with it.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});

    TOutputFile out(dir.Name("out.csv"));
    test::Write(out, "new ");
    test::Write(out, std::string(200000, 'n'));
    out.Commit();
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "new " + std::string(200000, 'n'));
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});
}

// Reservations of many sizes, each filled with its own byte and its slack
// with one the next writes over, as the run copies whole words: across the
// buffer's edges and after one larger than the buffer, the file holds
// exactly the bytes given.
TEST(TOutputFile, ReservationsGiveTheirBytesWholeAcrossTheBuffersEdges) {
    TempDir dir;
    TOutputFile out(dir.Name("out.csv"));
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        const std::size_t n = i == 5000 ? 2 * TOutputFile::kBufferSize + 3 : 1 + static_cast<std::size_t>(i) * 7919 % 97;
        const char c = static_cast<char>('a' + i % 26);
        char* const at = out.Reserve(n, 32);
        std::memset(at, c, n);
        std::memset(at + n, '#', 32);
        expected.append(n, c);
    }
    out.Commit();
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), expected);
}

// Once committed, every call is refused and the new content stays.
TEST(TOutputFile, ACallInTheWrongStateIsRefused) {
    for (const auto& [what, call] : test::kGuardedCalls) {
        SCOPED_TRACE(what);
        TempDir dir;
        TOutputFile out(dir.Name("out.csv"));
        EXPECT_FALSE(out.WriteAgain()) << "written already: nothing to give again";
        test::WriteAndCommit(out, "new");
        EXPECT_THROW(call(out), std::logic_error);
        EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "new");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});
    }
}

// A file dialog moves the current folder: a failure names the file the
// system looked up, a full name stays as given.
TEST(ExpandFileName, ARelativeNameGetsTheCurrentFolderAFullOneStays) {
    TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    const AnsiString relative = ExpandFileName("absent.csv");
    const AnsiString full = ExpandFileName(dir.Name("x.csv"));
    std::filesystem::current_path(before);
    EXPECT_EQ(relative, dir.Name("absent.csv"));
    EXPECT_EQ(full, dir.Name("x.csv"));
    EXPECT_EQ(ExpandFileName(""), "");
}

}  // namespace
