// The web page's file backend (rtl/memory/FileIO.cpp over rtl/memory/MemoryFiles):
// the output policy on it (a failed run leaves the former file and no
// temporary), the input taken whole, and contents grown in blocks.
#include "rtl/FileIO.h"
#include "rtl/memory/MemoryFiles.h"
#include "rtl/OutputFile.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Joins the blocks in order, taking each one's size and not its capacity, as a block may be only
// partly filled.
std::string Content(const TMemoryFile& file) {
    std::string bytes;
    for (const TMemoryFile::TPart& part : file.Parts())
        bytes.append(part.data.get(), part.size);
    return bytes;
}

// Lists every entry in the store, so a temporary left behind shows up beside the expected name.
std::vector<AnsiString> Names() {
    std::vector<AnsiString> names;
    for (const auto& [name, file] : MemoryFiles())
        names.push_back(name);
    return names;
}

// The i / 251 term keeps the bytes from repeating every 256, so a block lost or swapped shows:
// byte 0 is 0, while byte 65536 is 5 (7 * 65536 gives 0 modulo 256, 65536 / 251 gives 261).
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

class MemoryFilesTest : public testing::Test {
protected:
    // The store is shared by the whole process, so each test empties it before and after.
    void SetUp() override { MemoryFiles().clear(); }
    void TearDown() override { MemoryFiles().clear(); }
};

TEST_F(MemoryFilesTest, AppendsAcrossBlocksThatDoubleUpToTheirBound) {
    // Doubling from 64 KiB reaches 16 MiB at the ninth block, and those nine hold 32 MiB less 64
    // KiB; 40 MiB needs a tenth, which shows that the capacity stops growing.
    const std::string bytes = Pattern((40u << 20) + 12345);
    TMemoryFile file;
    for (std::size_t at = 0; at < bytes.size();) {
        // Sizes run from 1 to 100003 bytes, so some appends exceed the whole first block.
        const std::size_t n = std::min<std::size_t>(bytes.size() - at, 1 + at % 100003);
        file.Append(bytes.data() + at, n);
        at += n;
    }
    EXPECT_EQ(file.Size(), bytes.size());
    // Compared inside EXPECT_TRUE, so that a failure doesn't print 40 MiB.
    EXPECT_TRUE(Content(file) == bytes);
    std::size_t expected = 64 * 1024;
    for (const TMemoryFile::TPart& part : file.Parts()) {
        EXPECT_EQ(part.capacity, expected);
        expected = std::min<std::size_t>(expected * 2, 16u << 20);
    }
    EXPECT_TRUE(file.TakeWhole().size == bytes.size());
}

TEST_F(MemoryFilesTest, CutKeepsTheStartWithinABlockOrAtItsEnd) {
    const std::string bytes = Pattern(300 * 1024);
    // Blocks end at 64 and 192 KiB: the cuts fall at nothing, inside the first block, on its end,
    // one byte past it, inside the third, and at the full length.
    for (const std::uint64_t length : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{64 * 1024},
                                       std::uint64_t{64 * 1024 + 1}, std::uint64_t{200 * 1024},
                                       std::uint64_t{300 * 1024}}) {
        TMemoryFile file;
        file.Append(bytes.data(), bytes.size());
        file.Cut(length);
        EXPECT_EQ(Content(file), bytes.substr(0, length)) << length;
    }
}

TEST_F(MemoryFilesTest, TheInputIsTakenWholeWithoutACopyAndIsGoneAfterwards) {
    TFileBytes page = TFileBytes::Of("entete\r\nligne\r\n");
    // Noted before the move; finding the same address after the read proves the bytes were not
    // copied.
    const char* block = page.data.get();
    MemoryFiles()["extraction.csv"] = TMemoryFile(std::move(page));
    const TFileBytes read = ReadWholeFile("extraction.csv");
    EXPECT_EQ(read.data.get(), block);
    EXPECT_EQ(std::string(read.data.get(), read.size), "entete\r\nligne\r\n");
    EXPECT_TRUE(Names().empty());
    try {
        ReadWholeFile("extraction.csv");
        FAIL() << "a missing name was read";
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message, "Impossible d'ouvrir le fichier extraction.csv");
    }
}

TEST_F(MemoryFilesTest, ACommittedOutputTakesTheNameAndLeavesNoTemporary) {
    const std::string bytes = Pattern(3 * TOutputFile::kBufferSize + 17);
    MemoryFiles()["exportrv.csv"].Append("former", 6);
    {
        // The inner scope destroys the output before the names are listed.
        TOutputFile out("exportrv.csv");
        for (std::size_t at = 0; at < bytes.size(); at += 1000) {
            const std::size_t n = std::min<std::size_t>(1000, bytes.size() - at);
            std::memcpy(out.Reserve(n), bytes.data() + at, n);
        }
        out.Commit();
    }
    EXPECT_EQ(Names(), std::vector<AnsiString>{"exportrv.csv"});
    EXPECT_TRUE(Content(MemoryFiles()["exportrv.csv"]) == bytes);
}

TEST_F(MemoryFilesTest, AnOutputNotCommittedLeavesTheFormerFileAndNoTemporary) {
    for (const bool former : {false, true}) {
        // SetUp runs once for both passes, so the second needs its own clearing.
        MemoryFiles().clear();
        if (former)
            MemoryFiles()["exportrv.csv"].Append("former", 6);
        {
            TOutputFile out("exportrv.csv");
            std::memset(out.Reserve(200000), 'x', 200000);
        }
        EXPECT_EQ(Names(), former ? std::vector<AnsiString>{"exportrv.csv"} : std::vector<AnsiString>{}) << former;
        // Indexing would create a missing entry, so the content is looked up only where a former
        // file was made.
        if (former)
            EXPECT_EQ(Content(MemoryFiles()["exportrv.csv"]), "former");
    }
}

}  // namespace
