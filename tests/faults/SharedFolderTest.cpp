// Names planted by another user in a sticky, world-writable folder, and the
// names that stand for an open file: each run as it happens, with real users.
#include "ProcessSupport.h"
#include "faults/FaultSupport.h"
#include "rtl/FileIO.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>

namespace {

using namespace test;

const SampleExtraction kSmall = MakeSample(20, "s", "", {{"\"CP\"", "\"Cours pr\xE9paratoire\""}});
const std::string kRefused = "Acc\xE8s au fichier refus\xE9";

// What a child writes into the pipe, once the parent's writing end is closed.
std::string ReadToTheEnd(int pipe[2]) {
    ::close(pipe[1]);
    std::string got;
    char buf[4096];
    for (ssize_t n; (n = ::read(pipe[0], buf, sizeof buf)) > 0;)
        got.append(buf, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    return got;
}

// A 1777 folder owned by root, as /tmp, and the converter's own file
// elsewhere, which a planted link points at.
struct TShared {
    TempDir dir;
    fs::path shared = dir.Path() / "shared", home = dir.Path() / "home";
    fs::path input = home / "in.csv", mine = home / "notes.txt", out = shared / "out.csv";

    TShared() {
        ::chmod(dir.Path().c_str(), 0755);
        fs::create_directory(shared);
        fs::create_directory(home);
        ::chmod(shared.c_str(), 01777);
        ::chown(home.c_str(), kConverterUser, kConverterUser);
        WriteBytes(input, kSmall.input);
        WriteBytes(mine, "private\n");
        ::chown(input.c_str(), kConverterUser, kConverterUser);
        ::chown(mine.c_str(), kConverterUser, kConverterUser);
        ::chmod(mine.c_str(), 0600);
    }
    // The run's message (or "written") as `user`, 0 for root.
    std::string RunAs(uid_t user) {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return "pipe";
        const pid_t pid = StartChild([&] {
            const std::string m = Convertir(input.string(), out.string()).value_or("written");
            return ::write(pipe[1], m.data(), m.size()) == static_cast<ssize_t>(m.size()) ? 0 : 1;
        }, user);
        const std::string got = ReadToTheEnd(pipe);
        WaitChild(pid);
        return got;
    }
};

TEST(SharedFolder, ALinkPlantedByAnotherUserIsNotFollowedEvenByRoot) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    for (uid_t user : {kConverterUser, uid_t{0}}) {
        SCOPED_TRACE(user ? "an ordinary user" : "root");
        TShared s;
        fs::create_symlink(s.mine, s.out);
        ::lchown(s.out.c_str(), kAttackerUser, kAttackerUser);
        EXPECT_EQ(s.RunAs(user), kRefused);
        EXPECT_EQ(ReadBytes(s.mine), "private\n");
        // The same link made by the converter is followed.
        ::lchown(s.out.c_str(), user, user);
        EXPECT_EQ(s.RunAs(user), "written");
        EXPECT_EQ(ReadBytes(s.mine), kSmall.output);
    }
}

// The other user swaps out.csv between a link to the converter's file and a
// file of theirs, 150 runs long: the converter's file never changes.
TEST(SharedFolder, ALinkSwappedInAndOutByAnotherUserNeverReachesTheLinkedFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    for (uid_t user : {kConverterUser, uid_t{0}}) {
        SCOPED_TRACE(user ? "an ordinary user" : "root");
        TShared s;
        const pid_t attacker = StartChild([&] {
            const std::string link = (s.shared / "l.tmp").string(), file = (s.shared / "f.tmp").string();
            for (;;) {
                ::symlink(s.mine.c_str(), link.c_str());
                std::rename(link.c_str(), s.out.c_str());
                const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
                if (fd >= 0)
                    ::close(fd);
                std::rename(file.c_str(), s.out.c_str());
            }
            return 0;
        }, kAttackerUser);
        // Once the name is theirs: a run before would make it the converter's.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(fs::symlink_status(s.out)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        constexpr int kRuns = 150;
        std::map<std::string, int> outcomes;
        for (int i = 0; i < kRuns; ++i)
            ++outcomes[s.RunAs(user)];
        ::kill(attacker, SIGKILL);
        WaitChild(attacker);
        std::cout << kRuns << " runs:";
        for (const auto& [what, count] : outcomes)
            std::cout << " " << count << " " << what << ";";
        std::cout << "\n";
        EXPECT_EQ(ReadBytes(s.mine), "private\n");
        EXPECT_EQ(outcomes[kRefused], kRuns) << "the name is always theirs: every run refused";
    }
}

TEST(SharedFolder, AFifoOrAHardLinkedFilePlantedByAnotherUserIsRefusedAtOnce) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    for (const char* what : {"fifo", "hard-linked file"}) {
        SCOPED_TRACE(what);
        TShared s;
        if (what[0] == 'f') {
            ASSERT_EQ(::mkfifo(s.out.c_str(), 0666), 0);  // nobody reads it: a wait would hang the test
        } else {
            WriteBytes(s.shared / "theirs", "theirs\n");
            fs::create_hard_link(s.shared / "theirs", s.out);
            ::chown((s.shared / "theirs").c_str(), kAttackerUser, kAttackerUser);
            ::chmod(s.out.c_str(), 0666);
        }
        ::lchown(s.out.c_str(), kAttackerUser, kAttackerUser);
        EXPECT_EQ(s.RunAs(kConverterUser), kRefused);
        if (what[0] == 'h') {
            EXPECT_EQ(ReadBytes(s.shared / "theirs"), "theirs\n");
        }
    }
}

TEST(Replacing, AHardLinkedOutputIsReplacedAndAnAttributeAndAnAclAreKept) {
    TempDir dir;
    const fs::path in = dir.Path() / "in.csv", out = dir.Path() / "out.csv", other = dir.Path() / "other.csv";
    WriteBytes(in, kSmall.input);
    WriteBytes(out, "former\n");
    fs::create_hard_link(out, other);
    ::chmod(out.c_str(), 0600);
    const bool attribute = ::setxattr(out.c_str(), "user.r2q", "kept", 4, 0) == 0;
    const bool acl = std::system(("setfacl -m u:61001:rw " + out.string() + " 2>/dev/null").c_str()) == 0;
    ASSERT_EQ(Convertir(in.string(), out.string()), std::nullopt);
    EXPECT_EQ(ReadBytes(out), kSmall.output);
    EXPECT_EQ(ReadBytes(other), "former\n");
    char value[16] = {};
    if (attribute) {
        EXPECT_EQ(::getxattr(out.c_str(), "user.r2q", value, sizeof value), 4);
        EXPECT_STREQ(value, "kept");
    } else {
        std::cout << "[  SKIPPED ] no user attributes on this file system\n";
    }
    if (acl) {
        EXPECT_GT(::getxattr(out.c_str(), "system.posix_acl_access", nullptr, 0), 0);
        struct stat st;
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0660u) << "the ACL's mask: the named user's access only";
    } else {
        std::cout << "[  SKIPPED ] setfacl missing or no ACL here (scripts/install-deps.sh installs acl)\n";
    }
}

// /dev/stdout into a pipe, `> log`, `>> log` and a deleted file.
TEST(OpenFileNames, StandardOutputGetsTheConversionWhateverItIs) {
    struct TCase {
        const char* what;
        const char* name;
    };
    for (const TCase c : {TCase{"> log", "/dev/stdout"}, TCase{">> log", "/dev/stdout"}, TCase{"pipe", "-"},
                          TCase{"deleted", "/proc/self/fd/1"}}) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path in = dir.Path() / "in.csv", log = dir.Path() / "log";
        WriteBytes(in, kSmall.input);
        WriteBytes(log, "before\n");
        const std::string what = c.what;
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t pid = StartChild([&] {
            int fd = pipe[1];
            if (what != "pipe")
                fd = ::open(log.c_str(), O_RDWR | (what == ">> log" ? O_APPEND : O_TRUNC));
            if (what == "deleted")
                ::unlink(log.c_str());
            ::dup2(fd, 1);
            const bool ok = !Convertir(in.string(), c.name).has_value();
            if (what == "deleted") {
                std::string back(kSmall.output.size(), '\0');
                return ok && ::pread(1, back.data(), back.size(), 0) == static_cast<ssize_t>(back.size()) &&
                               back == kSmall.output ? 0 : 2;
            }
            return ok ? 0 : 1;
        });
        const std::string piped = ReadToTheEnd(pipe);
        EXPECT_EQ(WaitChild(pid), 0);
        if (what == "pipe") {
            EXPECT_EQ(piped, kSmall.output);
        } else if (what == "deleted") {
            EXPECT_EQ(StrayNames(dir.Path(), {"in.csv"}), std::vector<std::string>{});
        } else {
            EXPECT_EQ(ReadBytes(log), (what == ">> log" ? "before\n" : "") + kSmall.output);
        }
    }
}

}  // namespace
