// The run's line count taken as 64 bits, and output lines of every length
// assembled in the write buffer, longer than it included.
#include "core/UConversion.h"
#include "rtl/OutputFile.h"
#include "TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

TEST(RienAConvertir, OnlyNoLineOrAHeadingAloneWhateverTheCount) {
    EXPECT_TRUE(RienAConvertir(0));
    EXPECT_TRUE(RienAConvertir(1));
    EXPECT_FALSE(RienAConvertir(2));
    // Counts that a 32-bit int would have turned into 1, 0 or a negative.
    for (std::int64_t n : {std::int64_t{1} << 31, std::int64_t{1} << 32, (std::int64_t{1} << 32) + 1})
        EXPECT_FALSE(RienAConvertir(n)) << n;
}

// A record whose fields 0, 2, 13 and 15 are each `size` bytes long.
std::string RecordOfSize(std::size_t size, char fill) {
    std::string record;
    for (int i = 0; i < 16; ++i)
        record += (i == 14 ? std::string("\"GS\"") : std::string(size, static_cast<char>(fill + i % 3))) + ";";
    return record;
}

std::string Converted(std::size_t size, char fill) {
    const std::string f = std::string(size, fill);
    const std::string g = std::string(size, static_cast<char>(fill + 1));
    const std::string h = std::string(size, static_cast<char>(fill + 2));
    return f + "," + h + ",\"Grande section\"," + g + "," + f + "\r\n";
}

// Replaced through a temporary, and written in place (an open file's name,
// on Linux), where the whole output is kept in the buffer until the commit.
TEST(ConvertirFichier, LinesOfEveryLengthAroundAndBeyondTheWriteBuffer) {
    std::string input = "heading\r\n", expected;
    const std::size_t buffer = TOutputFile::kBufferSize;
    for (std::size_t size : {std::size_t{1}, buffer / 4 - 20, buffer / 4, std::size_t{3}, buffer, 5 * buffer, std::size_t{7}}) {
        input += RecordOfSize(size, 'a') + "\r\n";
        expected += Converted(size, 'a');
    }
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "replaced");
        TempDir dir;
        WriteBytes(dir.Path() / "in.csv", input);
        AnsiString output = dir.Name("out.csv");
#ifdef __linux__
        int held = -1;
        if (inPlace) {
            WriteBytes(dir.Path() / "out.csv", std::string(6 * buffer, 'f'));  // longer: cut at the end
            held = ::open((dir.Path() / "out.csv").c_str(), O_WRONLY);
            output = "/proc/self/fd/" + std::to_string(held);
        }
#else
        if (inPlace)
            continue;
#endif
        ConvertirFichier(dir.Name("in.csv"), output);
        EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), expected);
#ifdef __linux__
        if (held >= 0)
            ::close(held);
#endif
    }
}

}  // namespace
