// Other users and other runs at work on the same names: a second user
// swapping the output between a file and a link, a failing run and a good
// one sharing a dangling link, and a writer at the input.
#include "FaultInjection.h"
#include "ProcessSupport.h"
#include "faults/FaultSupport.h"
#include "rtl/FileIO.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <thread>

namespace {

// The temporary folders, the conversion run and the children.
using namespace test;

const SampleExtraction kSmall = MakeSample(20, "e", "", {{"\"CP\"", "\"Cours pr\xE9paratoire\""}});

void Own(const fs::path& p, uid_t user, mode_t mode) {
    ASSERT_EQ(::chown(p.c_str(), user, user), 0) << p;
    ASSERT_EQ(::chmod(p.c_str(), mode), 0) << p;
}

// In a world-writable folder, the attacker swaps out.csv between a 0666
// file of theirs and a link to a file of another user that the converter
// may not write, but whose folder it may. Whatever the moment, that file
// keeps its bytes, its mode and its identity.
TEST(SecondUser, SwappingTheOutputBetweenAFileAndALinkNeverReachesTheLinkedFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    TempDir dir;
    const fs::path shared = dir.Path() / "shared", home = dir.Path() / "home";
    ::chmod(dir.Path().c_str(), 0755);
    fs::create_directory(shared);
    fs::create_directory(home);
    Own(shared, 0, 0777);
    Own(home, kConverterUser, 0755);
    const fs::path victim = home / "victim.csv", input = home / "in.csv";
    const std::string victimBytes = "another user's bytes\r\n";
    WriteBytes(victim, victimBytes);
    Own(victim, kOtherUser, 0640);
    WriteBytes(input, kSmall.input);
    Own(input, kConverterUser, 0644);
    struct stat before;
    ASSERT_EQ(::stat(victim.c_str(), &before), 0);

    const fs::path out = shared / "out.csv";
    const pid_t attacker = StartChild([&] {
        const std::string file = (shared / "f.tmp").string(), link = (shared / "l.tmp").string();
        for (;;) {
            const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            if (fd >= 0) {
                ::fchmod(fd, 0666);
                ::write(fd, "attacker\n", 9);
                ::close(fd);
            }
            std::rename(file.c_str(), out.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(20));
            ::symlink("../home/victim.csv", link.c_str());
            std::rename(link.c_str(), out.c_str());
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        return 0;
    }, kAttackerUser);

    constexpr int kRuns = 150;
    const pid_t converter = StartChild([&] {
        std::map<std::string, int> outcomes;
        for (int i = 0; i < kRuns; ++i)
            ++outcomes[Convertir(input.string(), out.string()).value_or("written")];
        std::printf("%d runs:", kRuns);
        for (const auto& [what, count] : outcomes)
            std::printf(" %d %s;", count, what.c_str());
        std::printf("\n");
        return 0;
    }, kConverterUser);
    const int status = WaitChild(converter);
    ::kill(attacker, SIGKILL);
    WaitChild(attacker);
    ASSERT_EQ(status, 0);

    struct stat after;
    ASSERT_EQ(::stat(victim.c_str(), &after), 0);
    EXPECT_EQ(ReadBytes(victim), victimBytes);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, kOtherUser);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";
    EXPECT_EQ(StrayNames(home, {"victim.csv", "in.csv"}), std::vector<std::string>{});
}

// A run that fails after a good run has written the same dangling link's
// target removes only its own temporary: the good output stays.
TEST(DanglingLink, AFailingRunLeavesTheOutputOfAGoodRunMeanwhile) {
    TempDir dir;
    const fs::path in = dir.Path() / "in.csv", link = dir.Path() / "link.csv", target = dir.Path() / "target.csv";
    WriteBytes(in, kSmall.input);
    fs::create_symlink("target.csv", link);
    {
        TOutputFile failing(link.string());
        failing.Write("half a record");
        EXPECT_FALSE(fs::exists(target)) << "something stands at the target before the commit";
        ASSERT_EQ(Convertir(in.string(), link.string()), std::nullopt);
        EXPECT_EQ(ReadBytes(target), kSmall.output);
    }
    EXPECT_EQ(ReadBytes(target), kSmall.output);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(StrayNames(dir.Path(), {"in.csv", "link.csv", "target.csv"}), std::vector<std::string>{});
}

// ---------------------------------------------------------------- input

// A writer in another process, told by a pipe when to open the input for
// appending; it says when it has written.
struct TWriter {
    int go[2], done[2];
    pid_t pid;

    explicit TWriter(const fs::path& file) {
        if (::pipe(go) != 0 || ::pipe(done) != 0)
            throw std::runtime_error("pipe");
        pid = StartChild([&] {
            char c;
            if (::read(go[0], &c, 1) != 1)
                return 1;
            const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);  // waits while a lease is broken
            if (fd < 0 || ::write(fd, "x;y\r\n", 5) != 5)
                return 2;
            ::close(fd);
            return ::write(done[1], "d", 1) == 1 ? 0 : 3;
        });
    }
    ~TWriter() {
        ::close(go[1]);
        WaitChild(pid);
        for (int fd : {go[0], done[0], done[1]})
            ::close(fd);
    }
};

TWriter* gWriter = nullptr;

// The first read lets the writer go and waits until its open is felt: the
// lease being broken, or, without a lease, the bytes written.
ssize_t ReadWhileAppended(int fd, void* buf, size_t count) {
    if (gWriter) {
        TWriter& w = *gWriter;
        gWriter = nullptr;
        const bool leased = ::fcntl(fd, F_GETLEASE) == F_RDLCK;
        ::write(w.go[1], "g", 1);
        for (int waited = 0; waited < 5000; ++waited) {
            if (leased && ::fcntl(fd, F_GETLEASE) != F_RDLCK)
                break;
            pollfd p{w.done[0], POLLIN, 0};
            if (!leased && ::poll(&p, 1, 1) == 1)
                break;
            if (leased)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return ::read(fd, buf, count);
}

// As root the input gets a lease; as a user who does not own it, none:
// its size and times are compared instead.
TEST(InputWriter, AnInputAppendedToDuringTheReadIsNotConverted) {
    struct TCase {
        const char* what;
        uid_t reader;
    };
    const TCase cases[] = {{"with a lease", 0}, {"without a lease", kConverterUser}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.reader != 0 && ::geteuid() != 0) {
            std::cout << "[  SKIPPED ] " << c.what << ": " << kNeedsRoot << "\n";
            continue;
        }
        TempDir dir;
        ::chmod(dir.Path().c_str(), 0777);
        const fs::path in = dir.Path() / "in.csv", out = dir.Path() / "out.csv";
        WriteBytes(in, kSmall.input);
        ::chmod(in.c_str(), 0666);
        TWriter writer(in);
        const pid_t reader = StartChild([&] {
            SysCallScope scope;
            scope->read = ReadWhileAppended;
            gWriter = &writer;
            const auto message = Convertir(in.string(), out.string());
            if (!message)
                return 10;
            std::printf("%s: %s\n", c.what, message->c_str());
            return *message == "Erreur E/S 30" ? 0 : 11;
        }, c.reader);
        EXPECT_EQ(WaitChild(reader), 0) << "10: converted; 11: another message";
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(InputWriter, AnInputHeldOpenForWritingWhenTheRunStartsIsRefused) {
    if (std::ifstream("/proc/sys/fs/leases-enable").get() == '0')
        GTEST_SKIP() << "leases are disabled on this machine (fs.leases-enable = 0): nothing can tell; skipped";
    TempDir dir;
    const fs::path in = dir.Path() / "in.csv", out = dir.Path() / "out.csv";
    WriteBytes(in, kSmall.input);
    int held[2];
    ASSERT_EQ(::pipe(held), 0);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t writer = StartChild([&] {
        const int fd = ::open(in.c_str(), O_WRONLY | O_APPEND);
        ::write(ready[1], "r", 1);
        char c;
        ::read(held[0], &c, 1);  // until the parent is done
        ::close(fd);
        return fd >= 0 ? 0 : 1;
    });
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // The lease is what tells: only the file's owner or a privileged user
    // gets one (see docs/architecture.md); the test's user owns the file.
    EXPECT_EQ(Convertir(in.string(), out.string()),
              std::optional<std::string>("Impossible d'ouvrir le fichier " + in.string()));
    EXPECT_FALSE(fs::exists(out));
    ::write(held[1], "x", 1);
    EXPECT_EQ(WaitChild(writer), 0);
    for (int fd : {held[0], held[1], ready[0], ready[1]})
        ::close(fd);
    // Once the writer has gone, the same run converts.
    EXPECT_EQ(Convertir(in.string(), out.string()), std::nullopt);
    EXPECT_EQ(ReadBytes(out), kSmall.output);
}

}  // namespace
