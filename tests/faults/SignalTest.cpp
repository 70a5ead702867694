// Real signals at a converting child: a file-size limit below the output's
// size (SIGXFSZ) is a "Disque plein" like any full disk, SIGINT, SIGTERM or
// SIGHUP mid-run end the child as they would, leaving the former output and
// no temporary, and end it as a finished run once the output is in place;
// SIGIO (a lease's break) during or after the read ends nothing.
#include "FaultInjection.h"
#include "ProcessSupport.h"
#include "faults/FaultSupport.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

namespace {

// The temporary folders and the children.
using namespace test;

// Long enough for a signal to come mid-run.
const SampleExtraction kSample =
    MakeSample(60000, "eleve", std::string(40, '-'), {{"\"GS\"", "\"Grande section\""}});

const std::string kFormer = "former output\r\n";

enum class TSetup { NewOutput, FormerOutput, OutputThroughLink, HardLinkedOutput };

struct TLayout {
    TempDir dir;
    fs::path in, out, file;  // out: the name given; file: the one written
    std::vector<std::string> names;

    explicit TLayout(TSetup setup) {
        in = dir.Path() / "in.csv";
        out = file = dir.Path() / "out.csv";
        WriteBytes(in, kSample.input);
        names = {"in.csv", "out.csv"};
        if (setup == TSetup::FormerOutput || setup == TSetup::HardLinkedOutput)
            WriteBytes(file, kFormer);
        if (setup == TSetup::HardLinkedOutput) {
            fs::create_hard_link(file, dir.Path() / "other.csv");
            names.push_back("other.csv");
        }
        if (setup == TSetup::OutputThroughLink) {
            file = dir.Path() / "target.csv";
            WriteBytes(file, kFormer);
            fs::create_symlink("target.csv", out);
            names.push_back("target.csv");
        }
    }
    bool HadFormer() const { return fs::exists(file); }
    std::vector<std::string> Stray() const { return StrayNames(dir.Path(), names); }
};

int ConvertAndTell(const TLayout& l) {
    const auto message = Convertir(l.in.string(), l.out.string());
    if (!message)
        return 10;
    std::printf("%s\n", message->c_str());
    return *message == "Disque plein" ? 0 : 11;
}

TEST(FileSizeLimit, AnOutputLargerThanTheLimitIsADiskFullAndTheFormerOutputStays) {
    for (TSetup setup : {TSetup::NewOutput, TSetup::FormerOutput, TSetup::OutputThroughLink,
                         TSetup::HardLinkedOutput}) {
        SCOPED_TRACE(static_cast<int>(setup));
        TLayout l(setup);
        const bool former = l.HadFormer();
        const pid_t pid = StartChild([&] {
            const rlimit limit{256 * 1024, 256 * 1024};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 12;
            return ConvertAndTell(l);
        });
        EXPECT_EQ(WaitChild(pid), 0) << "10: no error; 11: another message; 128+n: signal n";
        if (setup == TSetup::HardLinkedOutput) {
            // Written in place: the limit cuts it short (see docs/architecture.md).
            EXPECT_EQ(l.Stray(), std::vector<std::string>{});
            continue;
        }
        if (former) {
            EXPECT_EQ(ReadBytes(l.file), kFormer);
        } else {
            EXPECT_FALSE(fs::exists(l.file));
        }
        if (setup == TSetup::OutputThroughLink) {
            EXPECT_TRUE(fs::is_symlink(l.out));
        }
        EXPECT_EQ(l.Stray(), std::vector<std::string>{});
    }
}

bool TemporaryStands(const TLayout& l) {
    for (const auto& e : fs::directory_iterator(l.dir.Path()))
        if (IsTemporaryName(e.path().filename().string(), l.file.filename().string()))
            return true;
    return false;
}

TEST(Interrupted, SigintSigtermAndSighupMidRunLeaveTheFormerOutputAndNoTemporary) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (TSetup setup : {TSetup::FormerOutput, TSetup::OutputThroughLink}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + ", setup " + std::to_string(static_cast<int>(setup)));
            TLayout l(setup);
            const pid_t pid = StartChild([&] { return ConvertAndTell(l) == 10 ? 0 : 1; });
            // Mid-run: once the temporary exists.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!TemporaryStands(l) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ::kill(pid, sig);
            const int status = WaitChild(pid);
            if (status == 0) {
                // It had finished meanwhile: the whole new output.
                std::cout << strsignal(sig) << " came after the end of the run\n";
                EXPECT_EQ(ReadBytes(l.file), kSample.output);
            } else {
                EXPECT_EQ(status, 128 + sig) << "ended otherwise than by the signal";
                EXPECT_EQ(ReadBytes(l.file), kFormer);
            }
            if (setup == TSetup::OutputThroughLink) {
                EXPECT_TRUE(fs::is_symlink(l.out));
            }
            EXPECT_EQ(l.Stray(), std::vector<std::string>{});
        }
    }
}

// `>> log` given by its open file's name: a signal once the appending has
// begun cuts the log back to its former bytes, then ends the run as it would.
TEST(Interrupted, ASignalMidAppendLeavesTheLogItsFormerBytes) {
    int interrupted = 0;
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TLayout l(TSetup::FormerOutput);
        const int held = ::open(l.file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(held, 0);
        const AnsiString name = "/proc/self/fd/" + std::to_string(held);
        const pid_t pid = StartChild([&] { return Convertir(l.in.string(), name) ? 1 : 0; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::error_code ec;
        while (fs::file_size(l.file, ec) <= kFormer.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ::kill(pid, sig);
        const int status = WaitChild(pid);
        ::close(held);
        const std::string log = ReadBytes(l.file);
        if (status == 0) {
            std::cout << strsignal(sig) << " came after the end of the run\n";
            EXPECT_TRUE(log == kFormer + kSample.output) << "a log of " << log.size() << " bytes";
        } else {
            ++interrupted;
            EXPECT_EQ(status, 128 + sig) << "ended otherwise than by the signal";
            EXPECT_TRUE(log == kFormer) << "a log of " << log.size() << " bytes, not its " << kFormer.size();
        }
        EXPECT_EQ(l.Stray(), std::vector<std::string>{});
    }
    std::cout << interrupted << " of 3 appends interrupted midway\n";
}

// Another program appends to the log while the run does, then the signal
// comes: the log is not cut, the other program's bytes stay.
TEST(Interrupted, ASignalMidAppendKeepsWhatAnotherProgramAppended) {
    const std::string theirs = "another program's line\n";
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        TLayout l(TSetup::FormerOutput);
        const int held = ::open(l.file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        const int other = ::open(l.file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_GE(other, 0);
        const AnsiString name = "/proc/self/fd/" + std::to_string(held);
        const pid_t pid = StartChild([&] { return Convertir(l.in.string(), name) ? 1 : 0; });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::error_code ec;
        while (fs::file_size(l.file, ec) <= kFormer.size() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        ASSERT_EQ(::write(other, theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
        ::kill(pid, sig);
        const int status = WaitChild(pid);
        ::close(held);
        ::close(other);
        const std::string log = ReadBytes(l.file);
        EXPECT_TRUE(status == 0 || status == 128 + sig) << status;
        EXPECT_EQ(log.compare(0, kFormer.size(), kFormer), 0) << "the former bytes changed";
        EXPECT_NE(log.find(theirs), std::string::npos) << "a log of " << log.size() << " bytes without theirs";
        EXPECT_EQ(l.Stray(), std::vector<std::string>{});
    }
}

// The signal comes while the output is being put in place: the run has done
// its work, and ends as a finished one.
int RenameThenSignal(int fromDir, const char* from, int toDir, const char* to) {
    const int result = ::renameat(fromDir, from, toDir, to);
    ::raise(SIGTERM);
    return result;
}

TEST(Interrupted, ASignalOnceTheOutputIsInPlaceEndsTheRunAsFinished) {
    TLayout l(TSetup::FormerOutput);
    const pid_t pid = StartChild([&] {
        SysCallScope scope;
        scope->renameat = RenameThenSignal;
        Convertir(l.in.string(), l.out.string());
        return 3;  // the signal should have ended it before the run returned
    });
    EXPECT_EQ(WaitChild(pid), 0);
    EXPECT_EQ(ReadBytes(l.file), kSample.output);
    EXPECT_EQ(l.Stray(), std::vector<std::string>{});
}

// Whether the process has opened the file on a descriptor other than
// `inherited` (SIGIO is ignored from before its input is opened).
bool HasOpened(pid_t pid, const fs::path& name, int inherited) {
    std::error_code ec;
    const fs::path file = fs::canonical(name, ec);
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code linkError;
        if (fd.path().filename() != std::to_string(inherited) && fs::read_symlink(fd.path(), linkError) == file)
            return true;
    }
    return false;
}

TEST(LeaseSignal, SigioDuringOrAfterTheReadEndsNothing) {
    for (const bool duringTheRead : {true, false}) {
        SCOPED_TRACE(duringTheRead ? "during the read" : "after the read");
        TLayout l(TSetup::FormerOutput);
        fs::path input = l.in;
        if (duringTheRead) {
            input = l.dir.Path() / "in.fifo";
            ASSERT_EQ(::mkfifo(input.c_str(), 0600), 0);
            l.names.push_back("in.fifo");
        }
        // A writer before the child opens it: a FIFO without one is an empty
        // input, and the child would be done before any byte came.
        const int fifo = duringTheRead ? ::open(input.c_str(), O_RDWR) : -1;
        if (duringTheRead) {
            ASSERT_GE(fifo, 0);
        }
        const pid_t pid = StartChild([&] {
            if (fifo >= 0) {
                // The child must not be a writer of its own input: the number
                // stays taken, so that its own open is told apart.
                const int null = ::open("/dev/null", O_RDONLY);
                ::dup2(null, fifo);
                ::close(null);
            }
            return Convertir(input.string(), l.out.string()) ? 1 : 0;
        });
        if (duringTheRead) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!HasOpened(pid, input, fifo) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            const std::size_t half = kSample.input.size() / 2;
            ASSERT_EQ(::write(fifo, kSample.input.data(), half), static_cast<ssize_t>(half));
            ::kill(pid, SIGIO);
            const std::size_t rest = kSample.input.size() - half;
            ASSERT_EQ(::write(fifo, kSample.input.data() + half, rest), static_cast<ssize_t>(rest));
            ::close(fifo);
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!TemporaryStands(l) && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            ::kill(pid, SIGIO);
        }
        EXPECT_EQ(WaitChild(pid), 0) << "1: a message; 128+29: ended by SIGIO";
        EXPECT_EQ(ReadBytes(l.file), kSample.output);
        EXPECT_EQ(l.Stray(), std::vector<std::string>{});
    }
}

}  // namespace
