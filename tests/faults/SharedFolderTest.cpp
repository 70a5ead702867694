// Names planted by another user in a sticky, world-writable folder, and the
// names that stand for an open file: each run as it happens, with real users.
#include "ProcessSupport.h"
#include "faults/FaultSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <optional>
#include <sys/socket.h>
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
    std::string RunAs(uid_t user) { return RunAs(user, input, out); }
    std::string RunAs(uid_t user, const fs::path& from, const fs::path& to) {
        int pipe[2];
        if (::pipe(pipe) != 0)
            return "pipe";
        const pid_t pid = StartChild([&] {
            const std::string m = Convertir(from.string(), to.string()).value_or("written");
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

// Another user's link as a FOLDER of the path (/tmp/d -> the converter's
// home): refused for the output and the input alike, before anything is
// written; the same link made by the converter is followed.
TEST(SharedFolder, AFolderLinkPlantedByAnotherUserIsNotFollowedEvenByRoot) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    for (uid_t user : {kConverterUser, uid_t{0}}) {
        SCOPED_TRACE(user ? "an ordinary user" : "root");
        TShared s;
        const fs::path d = s.shared / "d";
        fs::create_symlink(s.home, d);
        ::lchown(d.c_str(), kAttackerUser, kAttackerUser);
        EXPECT_EQ(s.RunAs(user, s.input, d / "notes.txt"), kRefused);
        EXPECT_EQ(ReadBytes(s.mine), "private\n");
        const fs::path out = s.dir.Path() / "out.csv";
        EXPECT_EQ(s.RunAs(user, d / "in.csv", out), "Impossible d'ouvrir le fichier " + (d / "in.csv").string());
        EXPECT_FALSE(fs::exists(out));
        // Deeper in the path, and after another link of the converter's own.
        const fs::path mineToo = s.shared / "mine";
        fs::create_symlink(d / "..", mineToo);
        ::lchown(mineToo.c_str(), user, user);
        EXPECT_EQ(s.RunAs(user, s.input, mineToo / "home" / "notes.txt"), kRefused);
        EXPECT_EQ(ReadBytes(s.mine), "private\n");
        ::lchown(d.c_str(), user, user);
        EXPECT_EQ(s.RunAs(user, d / "in.csv", d / "notes.txt"), "written");
        EXPECT_EQ(ReadBytes(s.mine), kSmall.output);
    }
}

// The other user swaps a folder of the path between a link to the
// converter's home and a folder of theirs, by rename and by an atomic
// exchange, 150 runs long: the converter's file never changes.
TEST(SharedFolder, AFolderSwappedByAnotherUserIsNeverWrittenThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    for (const bool exchange : {false, true}) {
        for (uid_t user : {kConverterUser, uid_t{0}}) {
            SCOPED_TRACE(std::string(exchange ? "exchange, " : "rename, ") + (user ? "an ordinary user" : "root"));
            TShared s;
            const fs::path d = s.shared / "d", link = s.shared / "l", theirs = s.shared / "f";
            const pid_t attacker = StartChild([&] {
                if (::symlink(s.home.c_str(), (exchange ? d : link).c_str()) != 0 || ::mkdir(theirs.c_str(), 0777) != 0)
                    return 2;
                for (;;) {
                    if (exchange) {
                        ::renameat2(AT_FDCWD, d.c_str(), AT_FDCWD, theirs.c_str(), RENAME_EXCHANGE);
                    } else {
                        std::rename(link.c_str(), d.c_str());
                        std::rename(d.c_str(), link.c_str());
                        std::rename(theirs.c_str(), d.c_str());
                        std::rename(d.c_str(), theirs.c_str());
                    }
                }
                return 0;
            }, kAttackerUser);
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!fs::exists(fs::symlink_status(exchange ? d : link)) &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            constexpr int kRuns = 150;
            std::map<std::string, int> outcomes;
            for (int i = 0; i < kRuns; ++i) {
                // The input through the same folder every other run.
                const bool viaInput = i % 2;
                ++outcomes[s.RunAs(user, viaInput ? d / "in.csv" : s.input, viaInput ? s.dir.Path() / "o.csv"
                                                                                     : d / "notes.txt")];
            }
            ::kill(attacker, SIGKILL);
            EXPECT_EQ(WaitChild(attacker), 128 + SIGKILL);
            std::cout << kRuns << " runs:";
            for (const auto& [what, count] : outcomes)
                std::cout << " " << count << " " << what << ";";
            std::cout << "\n";
            EXPECT_EQ(ReadBytes(s.mine), "private\n");
            EXPECT_FALSE(fs::exists(s.dir.Path() / "o.csv")) << "the converter's input read through their link";
        }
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

// Standard output opened by someone else (the `sudo -u` pattern): a pipe
// or a socket that the converter could not open again by name.
TEST(OpenFileNames, APipeOrASocketOpenedByAnotherUserTakesTheConversion) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    for (const bool socket : {false, true}) {
        for (const char* name : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1", "/dev/fd/7"}) {
            SCOPED_TRACE(std::string(socket ? "socket " : "pipe ") + name);
            TShared s;
            int ends[2];
            ASSERT_EQ(socket ? ::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : ::pipe(ends), 0);
            const int reading = ends[0], writing = ends[1];
            const std::string target = name;
            const pid_t pid = StartChild([&] {
                ::close(reading);
                ::dup2(writing, target == "/dev/fd/7" ? 7 : 1);
                const auto m = Convertir(s.input.string(), target);
                if (m)
                    std::fprintf(stderr, "%s\n", m->c_str());
                return m ? 1 : 0;
            }, kConverterUser);
            ::close(writing);
            std::string got;
            char buf[4096];
            for (ssize_t n; (n = ::read(reading, buf, sizeof buf)) > 0;)
                got.append(buf, static_cast<std::size_t>(n));
            ::close(reading);
            EXPECT_EQ(WaitChild(pid), 0);
            EXPECT_EQ(got, kSmall.output);
        }
    }
    // The input too: a pipe of root's as /dev/fd/N (as `<(...)` gives).
    TShared s;
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const fs::path out = s.home / "from-pipe.csv";
    const pid_t pid = StartChild([&] {
        ::close(ends[1]);
        return Convertir("/dev/fd/" + std::to_string(ends[0]), out.string()) ? 1 : 0;
    }, kConverterUser);
    ::close(ends[0]);
    ASSERT_EQ(::write(ends[1], kSmall.input.data(), kSmall.input.size()), static_cast<ssize_t>(kSmall.input.size()));
    ::close(ends[1]);
    EXPECT_EQ(WaitChild(pid), 0);
    EXPECT_EQ(ReadBytes(out), kSmall.output);
}

// `..` after a link is the parent of the folder the link reached, as the
// system has it, not the name's own parent; for both names.
TEST(Walk, DotDotAfterALinkIsTheParentOfTheFolderReached) {
    TempDir dir;
    fs::create_directories(dir.Path() / "a" / "b");
    fs::create_symlink("a/b", dir.Path() / "l");
    WriteBytes(dir.Path() / "a" / "in.csv", kSmall.input);
    WriteBytes(dir.Path() / "in.csv", "lexical\n");
    const std::string in = (dir.Path() / "l" / ".." / "in.csv").string();
    const std::string out = (dir.Path() / "l" / ".." / "out.csv").string();
    ASSERT_EQ(Convertir(in, out), std::nullopt);
    EXPECT_EQ(ReadBytes(dir.Path() / "a" / "out.csv"), kSmall.output);
    EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
    // A final slash or a `..` at the end names a folder.
    for (const std::string& folder : {(dir.Path() / "l" / "").string(), (dir.Path() / "l" / "..").string()})
        EXPECT_EQ(Convertir(dir.Name("a/in.csv"), folder), kRefused) << folder;
}

// As many links as the system follows, and not one more: the same answer
// as the system's own open, for both names.
TEST(Walk, FortyLinksAreFollowedAndTheFortyFirstIsRefused) {
    for (const int links : {40, 41}) {
        SCOPED_TRACE(links);
        TempDir dir;
        fs::create_directory(dir.Path() / "f");
        WriteBytes(dir.Path() / "f" / "in.csv", kSmall.input);
        WriteBytes(dir.Path() / "f" / "out.csv", "former\n");
        // A chain of folder links: l0 -> l1 -> ... -> f, each through the one before.
        for (int i = 0; i < links; ++i)
            fs::create_symlink(i + 1 == links ? "f" : "l" + std::to_string(i + 1), dir.Path() / ("l" + std::to_string(i)));
        const std::string in = (dir.Path() / "l0" / "in.csv").string();
        const std::string out = (dir.Path() / "l0" / "out.csv").string();
        const int fd = ::open(in.c_str(), O_RDONLY);
        EXPECT_EQ(fd >= 0, links <= 40) << "the system's own bound";
        if (fd >= 0)
            ::close(fd);
        if (links <= 40) {
            EXPECT_EQ(Convertir(in, out), std::nullopt);
            EXPECT_EQ(ReadBytes(dir.Path() / "f" / "out.csv"), kSmall.output);
        } else {
            EXPECT_EQ(Convertir(in, dir.Name("o.csv")), "Impossible d'ouvrir le fichier " + in);
            EXPECT_EQ(Convertir(dir.Name("f/in.csv"), out), "Nom de fichier incorrect");
            EXPECT_EQ(ReadBytes(dir.Path() / "f" / "out.csv"), "former\n");
        }
    }
}

// Another reader's lease on the output's other name stays whole: the checks
// never open the output for writing. Two runs into one hard-linked output
// therefore both succeed. (The output may not be the input's other name:
// that run is refused.)
TEST(Replacing, AnotherReadersLeaseOnAHardLinkedOutputIsNotBroken) {
    struct sigaction ignore{}, former{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGIO, &ignore, &former);  // a broken lease would be told by SIGIO
    TempDir dir;
    const fs::path in = dir.Path() / "in.csv", out = dir.Path() / "out.csv", other = dir.Path() / "other.csv";
    WriteBytes(in, kSmall.input);
    WriteBytes(other, "former\n");
    fs::create_hard_link(other, out);
    const int held = ::open(other.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    if (::fcntl(held, F_SETLEASE, F_RDLCK) != 0) {
        ::close(held);
        ::sigaction(SIGIO, &former, nullptr);
        GTEST_SKIP() << "no lease on this file system";
    }
    const pid_t pid = StartChild([&] { return Convertir(in.string(), out.string()) ? 1 : 0; });
    EXPECT_EQ(WaitChild(pid), 0);
    EXPECT_EQ(::fcntl(held, F_GETLEASE), F_RDLCK) << "the lease was broken";
    EXPECT_EQ(ReadBytes(out), kSmall.output);
    EXPECT_EQ(ReadBytes(other), "former\n");
    // Two runs at once into the output, its other name leased.
    const SampleExtraction big = MakeSample(20000, "b", std::string(40, '.'), {{"\"CP\"", "\"Cours pr\xE9paratoire\""}});
    WriteBytes(in, big.input);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        fs::remove(out);
        fs::create_hard_link(other, out);
        std::array<pid_t, 2> runs{};
        for (pid_t& run : runs)
            run = StartChild([&] { return Convertir(in.string(), out.string()) ? 1 : 0; });
        for (pid_t run : runs)
            EXPECT_EQ(WaitChild(run), 0);
        EXPECT_EQ(ReadBytes(out), big.output);
        EXPECT_EQ(::fcntl(held, F_GETLEASE), F_RDLCK) << "the lease was broken";
        if (HasFailure())
            break;
    }
    ::close(held);
    ::sigaction(SIGIO, &former, nullptr);
}

}  // namespace
