// What the output gives away and what it takes, tried as others would: a new
// output's access beside what open(O_CREAT, 0666) gives, another user in the
// group watching the folder for the temporary, a file system without modes
// (FAT through FUSE), another program writing to an append, and in place on
// a copy-on-write file system (btrfs). Mounts need root and skip otherwise.
#include "FaultInjection.h"
#include "ProcessSupport.h"
#include "core/UAvis.h"
#include "faults/FaultSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <vector>

namespace {

using namespace test;

const SampleExtraction kSample = MakeSample(20, "a", "", {{"\"CP\"", "\"Cours pr\xE9paratoire\""}});

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A file's mode bits and its access ACL's bytes (empty when none).
std::pair<mode_t, std::string> AccessOf(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    std::string acl(256, '\0');
    const ssize_t n = ::getxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size());
    acl.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return {st.st_mode & 07777, acl};
}

struct TNewFileCase {
    mode_t umask;
    const char* defaultAcl;  // setfacl -d -m's text, or none
    mode_t mode;             // what cat > gives there
};

// A new output has exactly what any new file there gets: the umask's bits,
// or the folder's default ACL (which the umask does not reach).
TEST(OutputAttack, ANewOutputHasWhatANewFileGetsThere) {
    const TNewFileCase cases[] = {
        {022, nullptr, 0644}, {077, nullptr, 0600}, {000, nullptr, 0666},
        {022, "u::rw,g::r,o::-", 0640}, {000, "u::rw,g::r,o::-", 0640},
        {022, "u::rw,u:61003:rw,g::r,m::rw,o::-", 0660},
    };
    for (const TNewFileCase& c : cases) {
        SCOPED_TRACE(std::string("umask ") + std::to_string(c.umask) + ", default ACL " +
                     (c.defaultAcl ? c.defaultAcl : "none"));
        TempDir dir;
        const fs::path folder = dir.Path() / "folder";
        fs::create_directory(folder);
        WriteBytes(dir.Path() / "in.csv", kSample.input);
        if (c.defaultAcl && !Shell("setfacl -d -m " + std::string(c.defaultAcl) + " " + folder.string()))
            GTEST_SKIP() << "setfacl missing or no ACL here (scripts/install-deps.sh installs acl); skipped";
        const pid_t pid = StartChild([&] {
            ::umask(c.umask);
            if (Convertir(dir.Name("in.csv"), (folder / "out.csv").string()))
                return 10;
            const int fd = ::open((folder / "cat.csv").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            return fd >= 0 && ::close(fd) == 0 ? 0 : 11;
        });
        ASSERT_EQ(WaitChild(pid), 0) << "10: the conversion failed; 11: set-up";
        EXPECT_EQ(ReadBytes(folder / "out.csv"), kSample.output);
        const auto got = AccessOf(folder / "out.csv"), expected = AccessOf(folder / "cat.csv");
        EXPECT_EQ(got.first, expected.first) << std::oct << "mode " << got.first << ", a new file's " << expected.first;
        EXPECT_EQ(got.first, c.mode) << std::oct << got.first;
        EXPECT_TRUE(got.second == expected.second) << "not the ACL a new file gets there";
    }
}

// A member of the file's group whom the former file's ACL keeps out
// (group::---, a named user keeping mask::rw-) watches the folder and tries
// to open each temporary as soon as it appears, over many runs under load:
// it never may, not for an instant.
TEST(OutputAttack, AReplacementsTemporaryIsNeverMoreOpenThanTheFile) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const fs::path folder = dir.Path() / "folder", in = dir.Path() / "in.csv", out = folder / "out.csv";
    fs::create_directory(folder);
    ::chown(folder.c_str(), kConverterUser, kConverterUser);
    ::chmod(folder.c_str(), 0755);
    WriteBytes(in, kSample.input);
    ::chmod(in.c_str(), 0644);
    WriteBytes(out, "former\r\n");
    ::chown(out.c_str(), kConverterUser, kConverterUser);
    if (!Shell("setfacl -m u::rw,u:" + std::to_string(kAttackerUser) + ":rw,g::-,m::rw,o::- " + out.string()))
        GTEST_SKIP() << "setfacl missing or no ACL here (scripts/install-deps.sh installs acl); skipped";

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The watcher: the converter's group, not the named user.
    const pid_t watcher = ::fork();
    if (watcher == 0) {
        const gid_t groups[] = {kConverterUser};
        if (::setgroups(1, groups) != 0 || ::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 ||
            ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
            ::_exit(99);
        ::alarm(120);
        const int watch = ::inotify_init();
        if (watch < 0 || ::inotify_add_watch(watch, folder.c_str(), IN_CREATE) < 0)
            ::_exit(98);
        unsigned met = 0, opened = 0;
        ::write(report[1], "r", 1);  // watching
        alignas(inotify_event) char events[4096];
        for (bool stop = false; !stop;) {
            const ssize_t n = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
                const std::string name = e->len ? e->name : "";
                if (name == "stop")
                    stop = true;
                if (name.find(".rivo2quildo-") == std::string::npos)
                    continue;
                const std::string path = folder / name;
                for (;;) {
                    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
                    if (fd >= 0) {
                        ++opened;
                        ::close(fd);
                        break;
                    }
                    if (errno != EACCES)
                        break;
                    ++met;  // there, and refused
                }
            }
        }
        const unsigned counts[] = {met, opened};
        ::write(report[1], counts, sizeof counts);
        ::_exit(0);
    }
    ::close(report[1]);
    char ready = 0;
    ASSERT_EQ(::read(report[0], &ready, 1), 1) << "the watcher did not start";

    // Load: busy loops beside the runs.
    std::atomic<bool> busy{true};
    std::vector<std::thread> loops;
    for (int i = 0; i < 3; ++i)
        loops.emplace_back([&] {
            while (busy.load(std::memory_order_relaxed)) {
            }
        });
    constexpr int kRounds = 300;
    int failed = 0;
    for (int round = 0; round < kRounds; ++round)
        failed += WaitChild(StartChild([&] { return Convertir(in.string(), out.string()) ? 1 : 0; }, kConverterUser));
    busy = false;
    for (auto& t : loops)
        t.join();
    WriteBytes(folder / "stop", "");
    unsigned counts[2] = {};
    const ssize_t got = ::read(report[0], counts, sizeof counts);
    ::close(report[0]);
    EXPECT_EQ(WaitChild(watcher), 0);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof counts)) << "no report from the watcher";
    EXPECT_EQ(failed, 0) << "runs failed";
    EXPECT_EQ(counts[1], 0u) << "the group's member opened a temporary " << counts[1] << " times in " << kRounds
                             << " runs";
    EXPECT_GT(counts[0], 0u) << "the watcher never met a temporary: the test saw nothing";
    EXPECT_EQ(ReadBytes(out), kSample.output);
    EXPECT_EQ(AccessOf(out).first, 0660u);
    std::printf("watcher: refused %u times, opened %u times over %d runs\n", counts[0], counts[1], kRounds);
}

// FAT through FUSE keeps no modes (chmod gives ENOSYS): written as cp
// writes a file there, new or replaced.
TEST(OutputAttack, AFileSystemWithoutModesIsWrittenAsCpWrites) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a FAT image needs root (CI runs as root); skipped";
    TempDir dir;
    const fs::path image = dir.Path() / "fat.img", mount = dir.Path() / "mnt", in = dir.Path() / "in.csv";
    WriteBytes(in, kSample.input);
    fs::create_directory(mount);
    {
        std::ofstream(image, std::ios::binary).put('\0');
        fs::resize_file(image, 8 << 20);
    }
    if (!Shell("mkfs.vfat " + image.string()))
        GTEST_SKIP() << "mkfs.vfat missing (scripts/install-deps.sh installs dosfstools); skipped";
    if (!Shell("fusefat -o rw+ " + image.string() + " " + mount.string()))
        GTEST_SKIP() << "fusefat missing or FUSE unavailable here (scripts/install-deps.sh installs fusefat); skipped";
    struct TUnmount {
        fs::path at;
        ~TUnmount() { Shell("fusermount -u " + at.string()); }
    } unmount{mount};
    ASSERT_TRUE(Shell("cp " + in.string() + " " + (mount / "cp.csv").string()));
    const mode_t cpMode = AccessOf(mount / "cp.csv").first;
    for (const char* what : {"new", "replaced"}) {
        SCOPED_TRACE(what);
        const auto message = Convertir(in.string(), (mount / "out.csv").string());
        EXPECT_EQ(message.value_or("(no error)"), "(no error)");
        EXPECT_EQ(ReadBytes(mount / "out.csv"), kSample.output);
        EXPECT_EQ(AccessOf(mount / "out.csv").first, cpMode) << std::oct << "not the mode cp gives";
        EXPECT_EQ(StrayNames(mount, {"cp.csv", "out.csv"}), std::vector<std::string>{});
    }
}

// Another program writing to the file while the run appends to it: what
// the run wrote goes only when nothing else follows the former end;
// otherwise the file is left as it is and the lines after the message say so.
enum class TOther { Nothing, Appends, Truncates };

int gLog = -1;  // the other program's own descriptor on the log
TOther gOther = TOther::Nothing;
int gWrites = 0;

TEST(OutputAttack, AnAppendTakesAwayOnlyItsOwnBytes) {
    for (TOther other : {TOther::Nothing, TOther::Appends, TOther::Truncates}) {
        SCOPED_TRACE(other == TOther::Nothing ? "alone" : other == TOther::Appends ? "another appends" : "cut");
        TempDir dir;
        const fs::path log = dir.Path() / "log";
        WriteBytes(dir.Path() / "in.csv", kSample.input);
        WriteBytes(log, "former\n");
        const int append = ::open(log.c_str(), O_WRONLY | O_APPEND);
        gLog = ::open(log.c_str(), O_WRONLY | O_APPEND);
        gOther = other;
        gWrites = 0;
        std::optional<std::string> message;
        std::vector<AnsiString> details;
        {
            SysCallScope scope;
            // The run's first write goes, the other program acts, the second fails.
            scope->write = [](int fd, const void* p, size_t n) -> ssize_t {
                if (fd == gLog)
                    return ::write(fd, p, n);
                if (++gWrites == 1)
                    return ::write(fd, p, n < 7 ? n : 7);
                if (gOther == TOther::Appends && ::write(gLog, "theirs\n", 7) != 7)
                    return -1;
                if (gOther == TOther::Truncates && ::ftruncate(gLog, 0) != 0)
                    return -1;
                errno = EIO;
                return -1;
            };
            try {
                ConvertirFichier(dir.Name("in.csv"), "/proc/self/fd/" + std::to_string(append));
            } catch (const Exception& e) {
                message = e.Message;
                details = DetailsEchec(std::current_exception(), dir.Name("in.csv"), 0);
            }
        }
        ::close(gLog);
        ::close(append);
        EXPECT_EQ(message.value_or("(no error)"), "Erreur E/S 29");
        const std::string ours = kSample.output.substr(0, 7);
        switch (other) {
        case TOther::Nothing:
            EXPECT_EQ(ReadBytes(log), "former\n");
            EXPECT_TRUE(details.empty());
            break;
        case TOther::Appends:
            EXPECT_EQ(ReadBytes(log), "former\n" + ours + "theirs\n") << "another program's bytes taken";
            break;
        case TOther::Truncates:
            EXPECT_EQ(ReadBytes(log), "");
            break;
        }
        if (other != TOther::Nothing) {
            ASSERT_EQ(details.size(), 1u);
            EXPECT_NE(details[0].find("pendant l'ajout"), std::string::npos) << details[0];
        }
    }
}

// In place on btrfs, where an overwrite needs room that nothing reserves
// (fallocate succeeds, a write then fails half way): refused before a byte
// is written, the former bytes whole; an empty file is written.
TEST(OutputAttack, InPlaceOnCopyOnWriteIsRefusedBeforeAnyByte) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a btrfs image needs root (CI runs as root); skipped";
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const fs::path image = dir.Path() / "btrfs.img", mount = dir.Path() / "mnt", in = dir.Path() / "in.csv";
    WriteBytes(in, kSample.input);
    ::chmod(in.c_str(), 0644);
    fs::create_directory(mount);
    {
        std::ofstream(image, std::ios::binary).put('\0');
        fs::resize_file(image, 128 << 20);
    }
    if (!Shell("mkfs.btrfs -q " + image.string()))
        GTEST_SKIP() << "mkfs.btrfs missing (scripts/install-deps.sh installs btrfs-progs); skipped";
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty ? "an empty former file" : "former bytes");
        const pid_t pid = StartChild([&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                !Shell("mount -o loop " + image.string() + " " + mount.string()))
                return 20;
            const fs::path folder = mount / (empty ? "empty" : "former"), out = folder / "out.csv";
            fs::create_directory(folder);
            const std::string former = empty ? "" : std::string(50000, 'f');
            WriteBytes(out, former);
            ::chown(out.c_str(), kConverterUser, kConverterUser);
            // The converter's own folder, taking no new file from it: written in place.
            ::chown(folder.c_str(), kConverterUser, kConverterUser);
            ::chmod(folder.c_str(), 0555);
            const pid_t run = StartChild(
                [&] {
                    try {
                        ConvertirFichier(in.string(), out.string());
                    } catch (const Exception& e) {
                        if (empty || e.Message != "Acc\xE8s au fichier refus\xE9")
                            return 10;
                        const auto details = DetailsEchec(std::current_exception(), in.string(), 0);
                        return details.size() == 1 && details[0].find("btrfs") != std::string::npos ? 0 : 11;
                    }
                    return empty ? 0 : 12;
                },
                kConverterUser);
            const int status = WaitChild(run);
            if (status != 0)
                return status;
            if (ReadBytes(out) != (empty ? kSample.output : former))
                return 13;
            return StrayNames(folder, {"out.csv"}).empty() ? 0 : 14;
        });
        const int status = WaitChild(pid);
        if (status == 20)
            GTEST_SKIP() << "the btrfs image cannot be mounted here (loop devices, btrfs module?); skipped";
        EXPECT_EQ(status, 0) << "10: another message; 11: no word of btrfs after it; 12: written in place; "
                                "13: the output changed or is not whole; 14: a stray file";
    }
}

}  // namespace
