// A child converting a large file is killed with SIGKILL at random moments:
// the output is then absent, its former bytes or the whole new content,
// never a mix (into a dangling link: nothing or the whole output), a
// hard-linked output's other name keeps its bytes, an output that is the
// input (by its name or a second one) is refused and the input kept whole,
// and whatever else stays behind is a recognisable temporary.
#include "ProcessSupport.h"
#include "core/UConversion.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"
#include "faults/FaultSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Clock = std::chrono::steady_clock;

const test::SampleExtraction& Sample() {
    static const auto sample = test::MakeSample(25000, "eleve", std::string(40, '-'),
                                                {{"\"GS\"", "\"Grande section\""}});
    return sample;
}

// Starts the conversion in a child; its exit status says how it ended.
pid_t StartConversion(const AnsiString& in, const AnsiString& out) {
    return test::StartChild([&] {
        ConvertirFichier(in, out);
        return 0;
    });
}

enum class TSetup { NewOutput, FormerOutput, OutputIsInput, DanglingLink, HardLinkedOutput, HardLinkToInput };
constexpr int kSetups = 6;

TEST(Kill, AKilledRunLeavesTheFormerOrTheWholeNewOutputNeverAMix) {
    const auto& sample = Sample();
    const std::string former = "former output\r\n";

    // How long a whole run takes here (the quickest of three), to spread the
    // kills over it.
    Clock::duration whole = Clock::duration::max();
    for (int i = 0; i < 3; ++i) {
        TempDir dir;
        WriteBytes(dir.Path() / "in.csv", sample.input);
        const auto start = Clock::now();
        const pid_t pid = StartConversion(dir.Name("in.csv"), dir.Name("out.csv"));
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        whole = std::min(whole, Clock::now() - start);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(ReadBytes(dir.Path() / "out.csv"), sample.output);
    }

    std::mt19937 rng(20261218);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(whole).count() * 115 / 100;
    std::uniform_int_distribution<long long> moment(0, span);
    int absent = 0, formerKept = 0, complete = 0, finished = 0, leftovers = 0;
    constexpr int kKills = 180;  // 30 a setup
    for (int k = 0; k < kKills; ++k) {
        const TSetup setup = static_cast<TSetup>(k % kSetups);
        SCOPED_TRACE("kill " + std::to_string(k));
        TempDir dir;
        const fs::path in = dir.Path() / "in.csv";
        WriteBytes(in, sample.input);
        fs::path out = dir.Path() / "out.csv";
        if (setup == TSetup::FormerOutput)
            WriteBytes(out, former);
        if (setup == TSetup::OutputIsInput)
            out = in;
        const fs::path other = dir.Path() / "other.csv";
        if (setup == TSetup::HardLinkedOutput) {
            WriteBytes(out, former);
            fs::create_hard_link(out, other);
        }
        if (setup == TSetup::HardLinkToInput)
            fs::create_hard_link(in, out);  // the input under a second name, given as the output
        fs::path given = out;  // the name given to the run
        if (setup == TSetup::DanglingLink) {
            given = dir.Path() / "link.csv";
            fs::create_symlink("out.csv", given);
        }

        const pid_t pid = StartConversion(in.string(), given.string());
        std::this_thread::sleep_for(std::chrono::microseconds(moment(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const bool wasInput = setup == TSetup::OutputIsInput || setup == TSetup::HardLinkToInput;
        if (WIFEXITED(status)) {
            ASSERT_EQ(WEXITSTATUS(status), wasInput ? 1 : 0);  // refused, or converted
            ++finished;
        }

        if (!fs::exists(out)) {
            EXPECT_TRUE(setup == TSetup::NewOutput || setup == TSetup::DanglingLink) << "the former output is gone";
            ++absent;
        } else {
            const std::string bytes = ReadBytes(out);
            const std::string& before = wasInput ? sample.input : former;
            if (bytes == sample.output) {
                EXPECT_FALSE(wasInput) << "the input was written over";
                ++complete;
            } else {
                EXPECT_TRUE(setup != TSetup::NewOutput && setup != TSetup::DanglingLink)
                    << "a new output that is not whole";
                EXPECT_TRUE(bytes == before) << "a mix of " << bytes.size() << " bytes";
                ++formerKept;
            }
        }
        EXPECT_EQ(ReadBytes(in), sample.input);
        if (setup == TSetup::HardLinkedOutput) {
            EXPECT_EQ(ReadBytes(other), former);
        }
        for (const std::string& name : test::StrayNames(dir.Path(), {"in.csv", "out.csv", "link.csv", "other.csv"})) {
            EXPECT_TRUE(test::IsTemporaryName(name, out.filename().string())) << name;
            ++leftovers;
        }
    }
    std::cout << kKills << " kills over " << span / 1000 << " ms: " << absent << " output absent, "
              << formerKept << " former bytes, " << complete << " complete (" << finished
              << " runs had finished), " << leftovers << " temporaries left\n";
}

}  // namespace
