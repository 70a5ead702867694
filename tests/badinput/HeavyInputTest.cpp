// Big inputs, run in a child whose peak memory is read afterwards: a 1 GiB
// file of one line and a file of ten million empty lines.
#include "BadInputSupport.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>

namespace {

namespace fs = std::filesystem;
using test::RunInChild;
using test::TempDir;

void WriteRepeated(const fs::path& path, char byte, std::size_t total) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string block(1 << 20, byte);
    for (std::size_t done = 0; done < total; done += block.size())
        out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), total - done)));
}

void Report(const char* what, std::size_t inputBytes, long peakKiB) {
    std::cout << what << ": input " << inputBytes / (1024 * 1024) << " MiB, peak " << peakKiB / 1024
              << " MiB (" << static_cast<double>(peakKiB) * 1024 / static_cast<double>(inputBytes)
              << " x the input)\n";
}

// A heading alone converts nothing: success, and no output appears. The line
// is held once, so the peak stays near the input's size.
TEST(HeavyInput, OneLineOfOneGibibyte) {
    TempDir dir;
    constexpr std::size_t kSize = std::size_t(1) << 30;
    WriteRepeated(dir.Path() / "in.csv", 'x', kSize);
    const test::TChildRun run = RunInChild(dir.Name("in.csv"), dir.Name("out.csv"), 240);
    fs::remove(dir.Path() / "in.csv");
    ASSERT_FALSE(run.hung || run.crashed);
    EXPECT_TRUE(run.succeeded) << run.message;
    EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
    Report("one line of 1 GiB", kSize, run.peakKiB);
    if (test::kMeasuresMemory) {
        EXPECT_LT(run.peakKiB, static_cast<long>(3 * (kSize / 1024)));
    }
}

// The first record is empty: the index error of field 0, and no output. Each
// line is a string of the list, so the peak follows the number of lines.
TEST(HeavyInput, TenMillionEmptyLines) {
    TempDir dir;
    constexpr std::size_t kLines = 10'000'000;
    WriteRepeated(dir.Path() / "in.csv", '\n', kLines);
    const test::TChildRun run = RunInChild(dir.Name("in.csv"), dir.Name("out.csv"), 240);
    ASSERT_FALSE(run.hung || run.crashed);
    EXPECT_EQ(run.message, "Indice de liste hors limites (0)");
    EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
    Report("ten million empty lines", kLines, run.peakKiB);
    if (test::kMeasuresMemory) {
        EXPECT_LT(run.peakKiB, static_cast<long>(100 * kLines / 1024));  // 100 bytes a line
    }
}

}  // namespace
