// Big inputs of extreme shapes, run in a child whose peak memory is read
// afterwards: it stays within twice the input plus 16 MiB, whatever the shape.
#include "BadInputSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using test::RunInChild;
using test::TempDir;

// `unit` repeated to `total` bytes (a whole number of units).
void WriteRepeated(const fs::path& path, const std::string& unit, std::size_t total) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string block;
    while (block.size() < (1 << 20))
        block += unit;
    for (std::size_t done = 0; done < total; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), total - done)));
}

void Report(const char* what, std::size_t inputBytes, long peakKiB) {
    std::cout << what << ": input " << inputBytes / (1024 * 1024) << " MiB, peak " << peakKiB / 1024
              << " MiB (" << static_cast<double>(peakKiB) * 1024 / static_cast<double>(inputBytes)
              << " x the input)\n";
}

struct HeavyCase {
    const char* name;
    std::string unit;
    std::size_t bytes;
    std::string message;  // empty: the run succeeds (a heading alone converts nothing)
};

class HeavyInput : public testing::TestWithParam<HeavyCase> {};

// No output appears either way: the heading alone converts nothing, and the
// first record of the other shapes lacks a field.
TEST_P(HeavyInput, PeakMemoryWithinTwiceTheInputPlus16MiB) {
    const HeavyCase& c = GetParam();
    TempDir dir;
    WriteRepeated(dir.Path() / "in.csv", c.unit, c.bytes);
    const test::TChildRun run = RunInChild(dir.Name("in.csv"), dir.Name("out.csv"), 240);
    fs::remove(dir.Path() / "in.csv");
    ASSERT_FALSE(run.hung || run.crashed);
    if (c.message.empty())
        EXPECT_TRUE(run.succeeded) << run.message;
    else
        EXPECT_EQ(run.message, c.message);
    EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
    Report(c.name, c.bytes, run.peakKiB);
    if (test::kMeasuresMemory) {
        EXPECT_LT(run.peakKiB, static_cast<long>((2 * c.bytes + (std::size_t{16} << 20)) / 1024));
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, HeavyInput, testing::Values(
    HeavyCase{"OneLineOfOneGibibyte", "x", std::size_t{1} << 30, ""},
    HeavyCase{"TenMillionEmptyLines", "\n", 10'000'000, "Indice de liste hors limites (0)"},
    HeavyCase{"TenMillionOneByteLines", "a\n", 20'000'000, "Indice de liste hors limites (2)"},
    HeavyCase{"TwoHundredMegabytesOfTwoFieldLines", "a;b\n", 200'000'000, "Indice de liste hors limites (2)"},
    // Large enough that 16 MiB no longer covers a byte of ends for each
    // line, nor a copy of them as they grow.
    HeavyCase{"HundredMebibytesOfEmptyLinesLf", "\n", 100 << 20, "Indice de liste hors limites (0)"},
    HeavyCase{"HundredMebibytesOfEmptyLinesCr", "\r", 100 << 20, "Indice de liste hors limites (0)"},
    HeavyCase{"HundredMebibytesOfEmptyLinesCrLf", "\r\n", 100 << 20, "Indice de liste hors limites (0)"},
    HeavyCase{"HundredMebibytesOfEmptyAndOneByteLines", "\na\n", 3 * (35 << 20),
              "Indice de liste hors limites (2)"}),
    [](const testing::TestParamInfo<HeavyCase>& info) { return std::string(info.param.name); });

}  // namespace
