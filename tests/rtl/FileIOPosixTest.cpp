// POSIX file backend: errno to message, faults injected through the system-call
// table on real files, and files that are not plain files.
#ifndef _WIN32

#include "rtl/Classes.h"
#include "rtl/LoadFromFile.h"
#include "rtl/ReadBlock.h"
#include "OutputSupport.h"
#include "rtl/SysUtils.h"
#include "FaultInjection.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

namespace {

// The temporary folders, the fault scope and the runs that meet the faults.
using namespace test;

// The errno a replaced call sets.
int gErrno = 0;

using ErrnoCase = TCodeCase<int>;

// Each parameter pairs an errno with the message that the failed write must end in.
class WriteErrno : public testing::TestWithParam<ErrnoCase> {};

TEST_P(WriteErrno, ChoosesTheMessageAndKeepsTheFormerOutput) {
    // The replacement write captures nothing, so the errno reaches it through this global, which
    // has to be set before the run starts.
    gErrno = GetParam().code;
    ExpectFormerOutputKept(GetParam().message, [](TSysCallsPosix& s) {
        s.write = [](int, const void*, size_t) -> ssize_t {
            errno = gErrno;
            return -1;
        };
    });
}

INSTANTIATE_TEST_SUITE_P(Table, WriteErrno, testing::Values(
    ErrnoCase{ENOSPC, "Disque plein"}, ErrnoCase{EDQUOT, "Disque plein"}, ErrnoCase{EFBIG, "Disque plein"},
    ErrnoCase{EACCES, "Acc\xE8s au fichier refus\xE9"}, ErrnoCase{EPERM, "Acc\xE8s au fichier refus\xE9"},
    ErrnoCase{EROFS, "Acc\xE8s au fichier refus\xE9"},
    ErrnoCase{EMFILE, "Trop de fichiers ouverts"}, ErrnoCase{ENFILE, "Trop de fichiers ouverts"},
    ErrnoCase{EBUSY, "Erreur E/S 32"}, ErrnoCase{ETXTBSY, "Erreur E/S 32"}, ErrnoCase{EWOULDBLOCK, "Erreur E/S 32"},
    ErrnoCase{ENAMETOOLONG, "Erreur E/S 206"}, ErrnoCase{ELOOP, "Nom de fichier incorrect"},
    ErrnoCase{EIO, "Erreur E/S 29"}, ErrnoCase{EPIPE, "Erreur E/S 29"}, ErrnoCase{EEXIST, "Erreur E/S 80"},
    // No Windows code stands for these: the system's own code and words,
    // never another error's.
    ErrnoCase{EXDEV, "Erreur E/S 18 : Invalid cross-device link"},
    ErrnoCase{ENOSYS, "Erreur E/S 38 : Function not implemented"},
    ErrnoCase{EINVAL, "Erreur E/S 22 : Invalid argument"}));

// A file system that keeps no modes (FAT, some FUSE ones) refuses chmod
// with ENOSYS or EPERM: the replacement is written as cp writes a file, no
// more open than the former one; any other refusal is a failure.
TEST(OutputFaults, AFileSystemWithoutModesWritesTheFileNothingWidened) {
    for (const int err : {ENOSYS, EPERM, EIO}) {
        SCOPED_TRACE(std::strerror(err));
        gErrno = err;
        TempDir dir;
        const auto out = dir.Path() / "out.csv";
        WriteBytes(out, "former");
        ::chmod(out.c_str(), 0644);
        std::string message = "(no error)";
        {
            SysCallScope scope;
            scope->fchmod = [](int, mode_t) {
                errno = gErrno;
                return -1;
            };
            message = Replace(dir.Name("out.csv"), "new");
        }
        EXPECT_EQ(message, err == EIO ? "Erreur E/S 29" : "(no error)");
        EXPECT_EQ(ReadBytes(out), err == EIO ? "former" : "new");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});
        struct stat st;
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & ~mode_t{0644} & 07777, 0u) << "more open than the former file";
    }
}

// Each call in a state that does not take it is refused and changes nothing
// (counting: a device is counted first; failed: a write failed).
TEST(TOutputFile, ACallInTheWrongStateIsRefusedOnPosix) {
    {
        TOutputFile out("/dev/null");
        test::Write(out, "counted");
        EXPECT_THROW(out.Commit(), std::logic_error) << "Commit while counting";
        ASSERT_TRUE(out.WriteAgain());
        test::Write(out, "counted");
        out.Commit();
    }
    for (const auto& [what, call] : test::kGuardedCalls) {
        SCOPED_TRACE(what);
        TempDir dir;
        WriteBytes(dir.Path() / "out.csv", "former");
        SysCallScope scope;
        TOutputFile out(dir.Name("out.csv"));
        scope->write = [](int, const void*, size_t) -> ssize_t {
            errno = ENOSPC;
            return -1;
        };
        test::Write(out, "x");
        EXPECT_THROW(test::Write(out, std::string(TOutputFile::kBufferSize, 'x')), EInOutError);
        EXPECT_THROW(call(out), std::logic_error) << "after a failure";
        EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "former");
    }
}

TEST(OutputFaults, EachStepOfTheReplaceFailsCleanly) {
    // Each row names a step, replaces its system call and gives the message the run must end with;
    // "(no error)" marks a fault that the output has to absorb.
    ExpectEachStepFailsCleanly({
        {"third write, mid-file", [](TSysCallsPosix& s) {
             gAllowed = 2;
             s.write = [](int fd, const void* p, size_t n) -> ssize_t {
                 if (ShouldFail()) { errno = ENOSPC; return -1; }
                 return ::write(fd, p, n);
             };
         }, "Disque plein"},
        {"short writes", [](TSysCallsPosix& s) {
             // A short count is no error for write: 20 bytes go out as 7, 7 and 6. The output must
             // carry on from where each call stopped.
             s.write = [](int fd, const void* p, size_t n) -> ssize_t { return ::write(fd, p, n > 7 ? 7 : n); };
         }, "(no error)"},
        {"fsync", [](TSysCallsPosix& s) { s.fsync = [](int) { errno = EIO; return -1; }; }, "Erreur E/S 29"},
        {"close", [](TSysCallsPosix& s) {
             // The descriptor is really closed before the error is returned, so the simulated
             // failure does not leave it open in the test process.
             s.close = [](int fd) { ::close(fd); errno = EIO; return -1; };
         }, "Erreur E/S 29"},
        {"rename", [](TSysCallsPosix& s) {
             s.renameat = [](int, const char*, int, const char*) { errno = EACCES; return -1; };
         }, "Acc\xE8s au fichier refus\xE9"},
    });
}

// The disk is asked to take the output while it is still being written: a
// hint only, whose refusal fails nothing.
TEST(OutputFaults, ARefusedWriteBackHintChangesNothing) {
    TempDir dir;
    // Being static, the counter can be used by a lambda that captures nothing. It is then reset by
    // hand, because a static keeps its value if the test is repeated in one process.
    static int gHints;
    gHints = 0;
    const std::size_t size = std::size_t{20} << 20;
    const std::string message = RunWithFault(dir, [](TSysCallsPosix& s) {
        s.sync_file_range = [](int, off_t, off_t, unsigned) {
            ++gHints;
            errno = EIO;
            return -1;
        };
    }, size);
    EXPECT_EQ(message, "(no error)");
    // At least two hints for 20 MiB show that the request is repeated as the output grows, and
    // that the first refusal does not put an end to it.
    EXPECT_GE(gHints, 2);
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), std::string(size, 'x'));
}

TEST(OutputFaults, ReadOnlyOutputIsRefusedBeforeAnythingIsWritten) {
    // Running as root ignores permission bits: the system's answer is refused
    // instead; and the check never opens the file for writing.
    TempDir dir;
    WriteBytes(dir.Path() / "out.csv", "former");
    SysCallScope scope;
    // Questions about write access are refused and the others go to the system, so the file still
    // looks present and ordinary to the rest of the check.
    scope->faccessat = [](int dir, const char* path, int mode, int flags) -> int {
        if (mode & W_OK) { errno = EACCES; return -1; }
        return ::faccessat(dir, path, mode, flags);
    };
    scope->openat = [](int dir, const char* path, int flags, mode_t mode) -> int {
        // O_RDONLY is zero and cannot be tested as a bit, hence the O_ACCMODE mask. Opens with
        // O_CREAT are let through, as they may create a new file rather than probe the existing
        // one.
        if ((flags & O_ACCMODE) != O_RDONLY && !(flags & O_CREAT))
            ADD_FAILURE() << path << " opened for writing by the check";
        return ::openat(dir, path, flags, mode);
    };
    try {
        // The refusal must come from the constructor, before a byte is handed over; reaching the
        // next line fails the test.
        TOutputFile out(dir.Name("out.csv"));
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.ErrorCode, 5);
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "former");
    // The listing also shows that the refused attempt left no second file in the folder.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});
}

TEST(OutputFaults, FolderRefusingNewFilesWritesTheFileInPlaceOnlyAtCommit) {
    TempDir dir;
    WriteBytes(dir.Path() / "out.csv", "former bytes, longer than the new ones");
    SysCallScope scope;
    scope->openat = [](int dir, const char* path, int flags, mode_t mode) -> int {
        // Refusing O_EXCL opens imitates a folder where no new file can be created, while the
        // existing output can still be opened and written in place.
        if (flags & O_EXCL) { errno = EACCES; return -1; }
        return ::openat(dir, path, flags, mode);
    };
    {
        // This output is destroyed without a commit, so the former bytes must survive even though
        // content was written to it.
        TOutputFile abandoned(dir.Name("out.csv"));
        test::Write(abandoned, "never");
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "former bytes, longer than the new ones");
    TOutputFile out(dir.Name("out.csv"));
    test::Write(out, "new");
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "former bytes, longer than the new ones");
    // In this mode the caller writes the content, is told by WriteAgain to start over, writes the
    // same content again and then commits. Until then the former file stays intact, as the check
    // just above shows.
    ASSERT_TRUE(out.WriteAgain());  // the first time, only counted
    test::Write(out, "new");
    out.Commit();
    // The new content is shorter than the former, so a file written in place without being cut to
    // length would show the old tail here.
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "new");
}

TEST(InputFaults, ReadErrorAfterOpenIsAnInputOutputError) {
    // Opening is left alone and just the read fails, which separates this path from a file that
    // cannot be opened.
    EXPECT_EQ(ReadFailure([](TSysCallsPosix& s) {
        s.read = [](int, void*, size_t) -> ssize_t { errno = EIO; return -1; };
    }), "Erreur E/S 30");
}

TEST(SpecialFiles, DevicesAreWrittenDirectly) {
    {
        TOutputFile out("/dev/null");
        test::WriteAndCommit(out, "anything");
    }
    try {
        // On Linux each write to /dev/full fails with ENOSPC. The error may surface at the write
        // or at the commit, so both are inside the try.
        TOutputFile out("/dev/full");
        test::WriteAndCommit(out, "anything");
        FAIL();
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message, "Disque plein");
    }
}

TEST(SpecialFiles, LinksKeepPointingAtTheNewContentAndModesAreKept) {
    TempDir dir;
    WriteBytes(dir.Path() / "real.csv", "former");
    ::chmod((dir.Path() / "real.csv").c_str(), 0640);
    fs::create_symlink("real.csv", dir.Path() / "link.csv");
    WriteBytes(dir.Path() / "a.csv", "former");
    fs::create_hard_link(dir.Path() / "a.csv", dir.Path() / "b.csv");

    for (const char* name : {"link.csv", "a.csv"})
        EXPECT_EQ(Replace(dir.Name(name), "new"), "(no error)") << name;
    // Replacing the file under the link's own name would turn the link into a plain file; the new
    // content has to land at the name it points to.
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.csv"));
    EXPECT_EQ(ReadBytes(dir.Path() / "real.csv"), "new");
    struct stat st;
    ASSERT_EQ(::stat((dir.Path() / "real.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A hard-linked output is replaced too: its other name keeps the former bytes.
    EXPECT_EQ(ReadBytes(dir.Path() / "a.csv"), "new");
    // Putting a new file at a.csv changes what that name refers to, while b.csv still refers to
    // the former file. Writing in place would have changed both.
    EXPECT_EQ(ReadBytes(dir.Path() / "b.csv"), "former");
}

// An ACL that cannot follow the content takes the group's and others'
// access away; other attributes that cannot follow change nothing else.
TEST(SpecialFiles, AnAclThatCannotBeCarriedLeavesTheFileToItsOwner) {
    TempDir dir;
    const auto out = dir.Path() / "out.csv";
    WriteBytes(out, "former");
    ::chmod(out.c_str(), 0664);
    // This first call is a probe: it fails if the tool is missing or the file system has no ACLs.
    // An entry for a named user is needed, since plain owner, group and other rights are held in
    // the mode alone.
    if (std::system(("setfacl -m u:61001:r " + out.string() + " 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "setfacl missing or no ACL on this file system (scripts/install-deps.sh installs acl); skipped";
    for (const bool aclRefused : {false, true}) {
        SCOPED_TRACE(aclRefused ? "ACL refused" : "ACL carried");
        ::chmod(out.c_str(), 0664);
        // Mode and ACL are set again on each turn because the previous turn replaced the file, and
        // the refused case must not depend on what the carried one left.
        ASSERT_EQ(std::system(("setfacl -m u:61001:r " + out.string()).c_str()), 0);
        {
            SysCallScope scope;
            if (aclRefused)
                scope->fsetxattr = [](int, const char*, const void*, size_t, int) -> int {
                    errno = EPERM;
                    return -1;
                };
            TOutputFile file(dir.Name("out.csv"));
            test::Write(file, "new");
            file.Commit();
        }
        struct stat st;
        ASSERT_EQ(::stat(out.c_str(), &st), 0);
        EXPECT_EQ(ReadBytes(out), "new");
        // With an ACL, the group bits of the mode show the ACL's mask, not the owning group's
        // rights. Copying them without the ACL could grant more than before, so 0664 falls back to
        // 0600 when the ACL is refused.
        EXPECT_EQ(st.st_mode & 07777, aclRefused ? 0600u : 0664u);
        // With a size of 0, getxattr returns the length of the value, or -1 if there is none, so a
        // positive result means that the ACL is present.
        EXPECT_EQ(::getxattr(out.c_str(), "system.posix_acl_access", nullptr, 0) > 0, !aclRefused);
    }
}

TEST(Links, AChainOfLinksIsFollowedUpToFortyAndAFolderIsRefused) {
    TempDir dir;
    WriteBytes(dir.Path() / "real.csv", "former");
    // l0 -> real.csv, l1 -> l0, ...: opening l40 takes 41 links.
    fs::create_symlink("real.csv", dir.Path() / "l0");
    for (int i = 1; i <= 40; ++i)
        fs::create_symlink("l" + std::to_string(i - 1), dir.Path() / ("l" + std::to_string(i)));
    fs::create_directory(dir.Path() / "folder");
    fs::create_symlink("folder", dir.Path() / "to-folder");
    // The target goes through a folder and back, so the link's text must be resolved as a path and
    // not taken as a plain file name. The folder may be created afterwards, as a symbolic link
    // does not need its target to exist.
    fs::create_symlink("sub/../real.csv", dir.Path() / "through-dotdot");
    fs::create_directory(dir.Path() / "sub");
    const struct {
        const char* name;
        std::string result;
    } cases[] = {
        {"l39", "(no error)"}, {"l40", "Nom de fichier incorrect"}, {"to-folder", "Acc\xE8s au fichier refus\xE9"},
        {"folder", "Acc\xE8s au fichier refus\xE9"}, {"through-dotdot", "(no error)"},
    };
    // Opening l39 follows l39 down to l0, 40 links, and passes; l40 needs one more and is refused.
    for (const auto& c : cases)
        EXPECT_EQ(Replace(dir.Name(c.name), "new"), c.result) << c.name;
    EXPECT_EQ(ReadBytes(dir.Path() / "real.csv"), "new");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "l0"));
    // A refused replacement must not leave a file inside the folder that the name or the link led
    // to.
    EXPECT_TRUE(fs::is_empty(dir.Path() / "folder"));
}

// Once the output is open, a name changed by someone else is neither written
// through nor deleted: the commit replaces whatever stands at the name in
// the folder resolved at the start, links included.
TEST(Links, ANameSwappedAfterTheStartIsNeitherWrittenThroughNorDeleted) {
    for (bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "committed" : "abandoned");
        TempDir dir;
        const auto victim = dir.Path() / "victim.csv", out = dir.Path() / "out.csv";
        const auto link = dir.Path() / "link.csv", target = dir.Path() / "target.csv";
        WriteBytes(victim, "victim");
        WriteBytes(out, "former");
        fs::create_symlink("target.csv", link);
        {
            TOutputFile first(out.string());
            // The link points to a target.csv that does not exist yet. Its final name is settled
            // here, before the names are changed below.
            TOutputFile second(link.string());
            fs::remove(out);
            fs::create_symlink("victim.csv", out);
            fs::create_symlink("victim.csv", target);
            test::Write(first, "new");
            test::Write(second, "new");
            if (commit) {
                first.Commit();
                second.Commit();
            }
        }
        EXPECT_EQ(ReadBytes(victim), "victim");
        // A commit puts a plain file where the planted link stood; without one the link stays as
        // it was. In neither case is it followed, so the victim keeps its bytes.
        EXPECT_EQ(fs::is_symlink(out), !commit);
        EXPECT_EQ(fs::is_symlink(target), !commit);
        if (commit) {
            EXPECT_EQ(ReadBytes(out), "new");
            EXPECT_EQ(ReadBytes(target), "new");
        }
        // The four entries are victim, out, link and target; a fifth would be a working file left
        // behind by the commit or by the abandoned output.
        EXPECT_EQ(dir.Entries().size(), 4u);
    }
}

TEST(SpecialFiles, TheFormerOwnerAndGroupAreKeptWhereTheSystemAllows) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root (CI runs as root); skipped";
    TempDir dir;
    const auto out = dir.Path() / "out.csv";
    WriteBytes(out, "former");
    ASSERT_EQ(::chown(out.c_str(), 61003, 61004), 0);
    // In 0604 the group has fewer rights than the others, which a newly created file would hardly
    // get by default, so finding it again shows that the mode was carried over.
    ASSERT_EQ(::chmod(out.c_str(), 0604), 0);
    TOutputFile file(out.string());
    test::Write(file, "new");
    file.Commit();
    struct stat st;
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 61003u);
    EXPECT_EQ(st.st_gid, 61004u);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    EXPECT_EQ(ReadBytes(out), "new");
}

TEST(SpecialFiles, FifoWithoutWriterIsAnEmptyInputAndWithOneIsReadWhole) {
    TempDir dir;
    const auto fifo = dir.Path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    TStringList list;
    // Loading must return with an empty list instead of waiting for a writer to appear.
    LoadFromFile(list, fifo.string());
    EXPECT_EQ(list.Count(), 0);

    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        // The pauses leave the pipe empty while the writer still holds it open. The reader must
        // wait for more instead of taking this for the end, or it would return fewer than three
        // lines.
        for (int i = 0; i < 3; ++i) {
            ::write(fd, "line\r\n", 6);
            ::usleep(20000);
        }
        ::close(fd);
    });
    // The writer may not have opened its end yet: wait for it, as a shell's
    // process substitution would have.
    while (true) {
        LoadFromFile(list, fifo.string());
        if (list.Count() > 0)
            break;
        ::usleep(1000);
    }
    writer.join();
    EXPECT_EQ(list.Count(), 3);
}


// A large block's memory calls, each failed in turn: a refused mapping is
// the memory the system has not; the others leave a block whole and usable.
TEST(LargeBlock, EachMemoryCallFailing) {
    constexpr std::size_t kSize = std::size_t{9} << 20;  // beyond the mapping's threshold
    struct TCase {
        const char* call;
        TInject inject;
        bool fails;
    };
    const TCase cases[] = {
        {"none", [](TSysCalls&) {}, false},
        {"mmap", [](TSysCalls& s) { s.mmap = [](void*, size_t, int, int, int, off_t) -> void* { return MAP_FAILED; }; },
         true},
        {"sysconf", [](TSysCalls& s) { s.sysconf = [](int) -> long { return -1; }; }, false},
        {"madvise", [](TSysCalls& s) { s.madvise = [](void*, size_t, int) { return -1; }; }, false},
        {"munmap", [](TSysCalls& s) { s.munmap = [](void*, size_t) { return -1; }; }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.call);
        // Declared before the block, the scope is destroyed after it, so the block is also
        // released with the failing call in place. This is how the munmap case covers the release.
        SysCallScope sys;
        c.inject(*sys);
        if (c.fails) {
            // A refused mapping must surface as bad_alloc, not as a null or MAP_FAILED pointer
            // wrapped in a block.
            EXPECT_THROW(AllocateBlock(kSize), std::bad_alloc);
            continue;
        }
        TBlock block = AllocateBlock(kSize);
        ASSERT_NE(block.get(), nullptr);
        // Filling the block up to its last byte touches all of its pages, so one that is too short
        // or not writable would show here.
        std::memset(block.get(), 'x', kSize);
        EXPECT_EQ(block[kSize - 1], 'x');
    }
}

}  // namespace

#endif
