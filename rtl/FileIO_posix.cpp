// POSIX file backend: the input opened and watched while it is read, and the
// system's part of the output policy (rtl/OutputPlace.h): descriptors, and
// the output's folder resolved once so that every later step is relative to
// it (openat, renameat, unlinkat) and follows no link.
// Names arrive as Windows-1252 and reach the system as UTF-8; errno values
// become the Windows codes that choose the user's message.
// Implements: AllocateBlock, ReadWholeFile, TFileHandle, WriteAll, SyncFile, StartWriteBack, ReserveSpace,
// CutFile, ResolveOutput and its two TOutputPlaces (a folder's name, an open file's name).
#include "rtl/FileIO.h"

#include "rtl/Encoding.h"
#include "rtl/OutputPlace.h"
#include "rtl/Signals.h"
#include "rtl/SysCallsPosix.h"
#include "rtl/SysUtils.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sysposix {
int OpenAt(int dir, const char* path, int flags, mode_t mode) { return ::openat(dir, path, flags, mode); }
int Fcntl(int fd, int cmd, long arg) { return ::fcntl(fd, cmd, arg); }
int SyncFileRange(int fd, off_t from, off_t length, unsigned flags) {
#ifdef SYNC_FILE_RANGE_WRITE  // Linux's alone
    return ::sync_file_range(fd, from, length, flags);
#else
    (void)fd, (void)from, (void)length, (void)flags;
    errno = ENOSYS;
    return -1;
#endif
}
int Fallocate(int fd, int mode, off_t from, off_t length) {
#ifdef FALLOC_FL_KEEP_SIZE
    return ::fallocate(fd, mode, from, length);
#else
    (void)fd, (void)mode, (void)from, (void)length;
    errno = EOPNOTSUPP;
    return -1;
#endif
}
int FstatFolderKind(int fd, long* kind) {
    struct statfs st;
    if (::fstatfs(fd, &st) != 0)
        return -1;
    *kind = static_cast<long>(st.f_type);
    return 0;
}
ssize_t ListAttributes(int fd, char* list, size_t size) { return ::flistxattr(fd, list, size); }
ssize_t GetAttribute(int fd, const char* name, void* value, size_t size) { return ::fgetxattr(fd, name, value, size); }
int SetAttribute(int fd, const char* name, const void* value, size_t size, int flags) {
    return ::fsetxattr(fd, name, value, size, flags);
}
}  // namespace sysposix

TSysCalls& SysCalls() {
    static TSysCalls table;
    return table;
}

namespace {

TSysCalls& Sys() { return SysCalls(); }

enum class TDirection { Reading, Writing };

int WinCode(int err, TDirection direction) {
    switch (err) {
    case ENOENT: return WinError::FileNotFound;
    case ENOTDIR:
    case ELOOP: return WinError::PathNotFound;
    case EMFILE:
    case ENFILE: return WinError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return WinError::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return WinError::DiskFull;
    case ETXTBSY:
    case EBUSY:
    case EWOULDBLOCK:  // a lease another reader holds on it
        return WinError::SharingViolation;
    case ENAMETOOLONG: return WinError::FilenameExcedRange;
    default:
        // A raw errno would read as an unrelated Windows code (EIO is 5).
        return direction == TDirection::Writing ? WinError::WriteFault : WinError::ReadFault;
    }
}

[[noreturn]] void Fail(int err, TDirection direction) { throw EInOutError(WinCode(err, direction)); }

int OpenAtRetrying(int dir, const char* path, int flags, mode_t mode = 0) {
    int fd;
    do fd = Sys().openat(dir, path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

int FdOf(const TFileHandle& h) { return static_cast<int>(h.Get()); }

}  // namespace

void TFileHandle::CloseQuietly() noexcept {
    if (IsOpen())
        Sys().close(static_cast<int>(std::exchange(native_, kClosed)));
}

void TFileHandle::Close() {
    const int fd = static_cast<int>(std::exchange(native_, kClosed));
    // Not tried again on EINTR: the descriptor is released already and its
    // number may belong to another file by now.
    if (Sys().close(fd) != 0 && errno != EINTR)
        Fail(errno, TDirection::Writing);
}

void WriteAll(TFileHandle& file, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = Sys().write(FdOf(file), data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, TDirection::Writing);
        }
        if (n == 0)
            Fail(ENOSPC, TDirection::Writing);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void SyncFile(TFileHandle& file) {
    if (Sys().fsync(FdOf(file)) != 0)
        Fail(errno, TDirection::Writing);
}

void StartWriteBack(TFileHandle& file, std::uint64_t from, std::uint64_t length) noexcept {
    Sys().sync_file_range(FdOf(file), static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

void ReserveSpace(TFileHandle& file, std::uint64_t length) {
    // KEEP_SIZE: a kill afterwards leaves the former bytes, not zeros after them.
    if (length > 0 && Sys().fallocate(FdOf(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINTR)
        Fail(errno, TDirection::Writing);  // a file system without it is written unreserved
}

void CutFile(TFileHandle& file, std::uint64_t length) {
    if (Sys().ftruncate(FdOf(file), static_cast<off_t>(length)) != 0)
        Fail(errno, TDirection::Writing);
}

// ---------------------------------------------------------------- input

namespace {

// The input, open for reading, and what tells afterwards whether anyone
// opened it for writing or changed it meanwhile.
class TInputFile {
public:
    explicit TInputFile(const AnsiString& fileName) {
        const std::string path = Cp1252ToUtf8(fileName);
        // O_NONBLOCK: a FIFO without a writer must not hang the open.
        file_ = TFileHandle(OpenAtRetrying(AT_FDCWD, path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (!file_.IsOpen() || Sys().fstat(FdOf(file_), &before_) != 0 || S_ISDIR(before_.st_mode))
            throw EFOpenError(fileName);
        // Reads from a FIFO with a writer should wait for its data.
        const int flags = Sys().fcntl(FdOf(file_), F_GETFL, 0);
        if (flags < 0 || Sys().fcntl(FdOf(file_), F_SETFL, flags & ~O_NONBLOCK) < 0)
            throw EFOpenError(fileName);
        regular_ = S_ISREG(before_.st_mode);
#ifdef F_SETLEASE
        // Refused while anyone holds the file open for writing; broken by
        // anyone opening it for writing later. Only the file's owner (or a
        // privileged user) gets one, and not on every file system.
        if (regular_) {
            if (Sys().fcntl(FdOf(file_), F_SETLEASE, F_RDLCK) == 0)
                lease_ = true;
            else if (errno == EAGAIN)
                throw EFOpenError(fileName);
        }
#endif
    }

    int Fd() const { return FdOf(file_); }
    // The size the file has at the open; 0 when a stream cannot tell.
    std::size_t Size() const { return regular_ ? static_cast<std::size_t>(before_.st_size) : 0; }

    // Raises the read error when the file may have been written since the open.
    void CheckUnchanged() const {
        if (!regular_)
            return;  // a pipe or a device is a stream: nothing to compare
#ifdef F_SETLEASE
        if (lease_) {
            const int held = Sys().fcntl(Fd(), F_GETLEASE, 0);
            if (held == F_RDLCK)
                return;
            if (held >= 0)
                throw EInOutError(WinError::ReadFault);  // being broken by a writer
        }
#endif
        struct stat after;
        if (Sys().fstat(Fd(), &after) != 0)
            Fail(errno, TDirection::Reading);
        if (after.st_dev != before_.st_dev || after.st_ino != before_.st_ino || after.st_size != before_.st_size ||
            after.st_mtim.tv_sec != before_.st_mtim.tv_sec || after.st_mtim.tv_nsec != before_.st_mtim.tv_nsec ||
            after.st_ctim.tv_sec != before_.st_ctim.tv_sec || after.st_ctim.tv_nsec != before_.st_ctim.tv_nsec)
            throw EInOutError(WinError::ReadFault);
    }

private:
    TLeaseSignal leaseSignal_;  // declared first: in force until the file is closed
    TFileHandle file_;
    struct stat before_ {};
    bool regular_ = false;
    bool lease_ = false;
};

}  // namespace

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

TBlock AllocateBlock(std::size_t size) {
    if (size < 2 * kHugePage)
        return TBlock(new char[size]);
    // A mapping of its own, starting on a huge page's boundary; it ends on a
    // small page's, so that the tail costs no more than it holds.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t length = (size + page - 1) / page * page;
    void* const mapped = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        if (const std::new_handler handler = std::get_new_handler())
            handler();  // what operator new would do: the reserve for the message given back
        throw std::bad_alloc();
    }
    char* const raw = static_cast<char*>(mapped);
    char* const start = raw + (kHugePage - reinterpret_cast<std::uintptr_t>(raw) % kHugePage) % kHugePage;
    if (start != raw)
        ::munmap(raw, static_cast<std::size_t>(start - raw));
    ::munmap(start + length, static_cast<std::size_t>(raw + length + kHugePage - (start + length)));
    ::madvise(start, length, MADV_HUGEPAGE);  // refused where huge pages are off: small pages then
    return TBlock(start, TBlockFree{length});
}

void TBlockFree::operator()(char* p) const {
    if (length == 0)
        delete[] p;
    else
        ::munmap(p, length);
}

TFileBytes ReadWholeFile(const AnsiString& fileName) {
    TInputFile input(fileName);
    TReadBlock block(input.Size());
    for (;;) {
        const std::size_t room = block.Room();  // may move the block: before Free()
        const ssize_t n = Sys().read(input.Fd(), block.Free(), room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, TDirection::Reading);
        }
        if (n == 0)
            break;
        block.Filled(static_cast<std::size_t>(n));
    }
    input.CheckUnchanged();
    return block.Take();
}

// ---------------------------------------------------------------- output

namespace {

constexpr int kMaxLinks = 40;  // as the system's own bound on a path

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;  // search right only
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

struct TSplit {
    std::string folder;  // empty: the current folder
    std::string leaf;
};

TSplit Split(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return {"", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

TFileHandle OpenFolder(int base, const std::string& folder) {
    const int fd = OpenAtRetrying(base, folder.empty() ? "." : folder.c_str(), kFolderFlags);
    if (fd < 0)
        Fail(errno == ENOENT ? ENOTDIR : errno, TDirection::Writing);  // a missing folder on the way
    return TFileHandle(fd);
}

// The kernel's rule for sticky, world-writable folders (fs.protected_symlinks,
// protected_fifos, protected_regular), applied whatever the system's setting
// and to root too: a name there owned by neither the caller nor the folder's
// owner is not obeyed.
bool Planted(const struct stat& folder, const struct stat& entry) {
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && entry.st_uid != ::geteuid() && entry.st_uid != folder.st_uid;
}

// Another user's FIFO would hand the data to that user, or hang the run.
bool Refused(const struct stat& folder, const struct stat& entry) {
    return Planted(folder, entry) || (S_ISFIFO(entry.st_mode) && entry.st_uid != ::geteuid());
}

void StatFolder(int folder, struct stat& st) {
    if (Sys().fstat(folder, &st) != 0)
        Fail(errno, TDirection::Writing);
}

// Asks the system for the attributes' size first: most files have none.
bool ReadAttribute(int fd, const char* name, std::string& value) {
    const ssize_t size = Sys().fgetxattr(fd, name, nullptr, 0);
    if (size < 0)
        return false;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t n = size ? Sys().fgetxattr(fd, name, value.data(), value.size()) : 0;
    if (n < 0)
        return false;
    value.resize(static_cast<std::size_t>(n));
    return true;
}

// As cp -a: the former file's ACL and every extended attribute the system
// lets us set. False when an ACL may have been left behind.
bool CopyAttributes(int from, int to) {
    // A system without extended attributes has no ACL either.
    std::string names;
    const ssize_t size = Sys().flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP;
    names.resize(static_cast<std::size_t>(size));
    const ssize_t n = size ? Sys().flistxattr(from, names.data(), names.size()) : 0;
    if (n < 0)
        return false;
    names.resize(static_cast<std::size_t>(n));
    bool aclKept = true;
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        const bool copied = ReadAttribute(from, name.c_str(), value) &&
                            Sys().fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0;
        if (!copied && name == "system.posix_acl_access")
            aclKept = false;
    }
    return aclKept;
}

class TPosixPlace final : public TOutputPlace {
public:
    TPosixPlace(TFileHandle folder, std::string leaf) : folder_(std::move(folder)), leaf_(std::move(leaf)) {}
    ~TPosixPlace() override { RemoveTemporary(); }

    TFound Check(TFileHandle& existing) override {
        struct stat folder, before;
        StatFolder(Folder(), folder);
        if (Sys().fstatat(Folder(), leaf_.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                Fail(errno, TDirection::Writing);
            return NewFile();
        }
        if (Refused(folder, before))
            Fail(EACCES, TDirection::Writing);
        // O_NONBLOCK: a FIFO without a reader must not hang the checks.
        constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
        existing = TFileHandle(OpenAtRetrying(Folder(), leaf_.c_str(), kFlags | O_NONBLOCK));
        if (!existing.IsOpen() && errno == ENXIO && S_ISFIFO(before.st_mode))
            existing = TFileHandle(OpenAtRetrying(Folder(), leaf_.c_str(), kFlags));  // ours: waits for a reader
        if (!existing.IsOpen()) {
            if (errno != ENOENT)
                Fail(errno, TDirection::Writing);
            return NewFile();
        }
        struct stat st;
        if (Sys().fstat(FdOf(existing), &st) != 0)
            Fail(errno, TDirection::Writing);
        // Again on what was opened: the name may have changed since.
        if (st.st_dev != before.st_dev || st.st_ino != before.st_ino || Refused(folder, st))
            Fail(EACCES, TDirection::Writing);
        if (!S_ISREG(st.st_mode)) {
            const int flags = Sys().fcntl(FdOf(existing), F_GETFL, 0);
            if (flags >= 0)
                Sys().fcntl(FdOf(existing), F_SETFL, flags & ~O_NONBLOCK);
            return TFound::Device;
        }
        replacing_ = true;
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
        return TFound::File;
    }

    TCreated CreateTemporary(const std::string& suffix, const TFileHandle& existing, TFileHandle& file,
                             int& code) override {
        const std::string name = TemporaryName(leaf_, suffix);
        const TCleaningSignalsHeld held;
        // O_EXCL: never an existing file, nor a link's target.
        file = TFileHandle(
            OpenAtRetrying(Folder(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!file.IsOpen()) {
            const int err = errno;
            code = WinCode(err, TDirection::Writing);
            if (err == EEXIST)
                return TCreated::NameTaken;
            return err == EACCES || err == EPERM || err == EROFS ? TCreated::Refused : TCreated::Failed;
        }
        temporary_ = name;
        signals_.Register(Folder(), name.c_str());
        // The former owner where the system allows it; otherwise it is ours.
        if (replacing_)
            Sys().fchown(FdOf(file), owner_, group_);
        bool set = Sys().fchmod(FdOf(file), mode_) == 0;
        // Never more access than before: without its ACL, the file is the owner's alone.
        if (set && replacing_ && !CopyAttributes(FdOf(existing), FdOf(file)))
            set = Sys().fchmod(FdOf(file), mode_ & ~mode_t{077}) == 0;
        if (!set) {
            code = WinCode(errno, TDirection::Writing);
            file.CloseQuietly();
            RemoveTemporary();
            return TCreated::Failed;
        }
        return TCreated::Yes;
    }

    void Replace() override {
        const TCleaningSignalsHeld held;
        if (Sys().renameat(Folder(), temporary_.c_str(), Folder(), leaf_.c_str()) != 0)
            Fail(errno, TDirection::Writing);
        signals_.Committed();
        temporary_.clear();
    }

    void RemoveTemporary() noexcept override {
        if (temporary_.empty())
            return;
        const TCleaningSignalsHeld held;
        Sys().unlinkat(Folder(), temporary_.c_str(), 0);
        signals_.Forget();
        temporary_.clear();
    }

    void SyncFolder() noexcept override {
        TFileHandle folder(OpenAtRetrying(Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.IsOpen())
            Sys().fsync(FdOf(folder));
    }

private:
    int Folder() const { return FdOf(folder_); }

    TFound NewFile() {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode_ = 0666 & ~mask;  // as a new file would get
        return TFound::Nothing;
    }

    TOutputSignals signals_;  // declared first: in force until the end
    TFileHandle folder_;
    std::string leaf_;
    std::string temporary_;  // empty when none exists
    bool replacing_ = false;
    mode_t mode_ = 0600;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

// A name in /proc (/dev/stdout, /dev/fd/N, /proc/self/fd/N) stands for a
// file the program holds open, not for a path: the system opens it, and it
// is written in place, a pipe or a deleted file as well as any other.
class TOpenFilePlace final : public TOutputPlace {
public:
    TOpenFilePlace(TFileHandle folder, std::string leaf) : folder_(std::move(folder)), leaf_(std::move(leaf)) {}

    TFound Check(TFileHandle& existing) override {
        existing = TFileHandle(
            OpenAtRetrying(FdOf(folder_), leaf_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!existing.IsOpen())
            Fail(errno, TDirection::Writing);
        struct stat st;
        if (Sys().fstat(FdOf(existing), &st) != 0)
            Fail(errno, TDirection::Writing);
        // `>> log`: the descriptor's own flags tell, and only they may.
        const bool appends = S_ISREG(st.st_mode) && HolderAppends();
        const int flags = Sys().fcntl(FdOf(existing), F_GETFL, 0);
        if (flags < 0 ||
            Sys().fcntl(FdOf(existing), F_SETFL, (flags & ~O_NONBLOCK) | (appends ? O_APPEND : 0)) < 0)
            Fail(errno, TDirection::Writing);
        if (!S_ISREG(st.st_mode))
            return TFound::Device;
        return appends ? TFound::AppendFile : TFound::InPlaceFile;
    }

    TCreated CreateTemporary(const std::string&, const TFileHandle&, TFileHandle&, int& code) override {
        code = WinError::AccessDenied;
        return TCreated::Failed;
    }
    void Replace() override {}
    void RemoveTemporary() noexcept override {}
    void SyncFolder() noexcept override {}

private:
    // Whether the descriptor the name stands for was opened to append,
    // from "flags:" in its fdinfo; not knowing is a failure.
    bool HolderAppends() {
        const std::string info = "../fdinfo/" + leaf_;
        TFileHandle file(OpenAtRetrying(FdOf(folder_), info.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.IsOpen())
            Fail(errno, TDirection::Writing);
        char text[512];
        std::size_t size = 0;
        for (;;) {
            const ssize_t n = Sys().read(FdOf(file), text + size, sizeof text - 1 - size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                Fail(errno, TDirection::Writing);
            if (n == 0 || (size += static_cast<std::size_t>(n)) == sizeof text - 1)
                break;
        }
        text[size] = '\0';
        const char* flags = std::strstr(text, "flags:");
        if (!flags)
            Fail(EIO, TDirection::Writing);
        return (std::strtoul(flags + 6, nullptr, 8) & O_APPEND) != 0;
    }

    TFileHandle folder_;
    std::string leaf_;
};

constexpr long kProcFileSystem = 0x9fa0;  // PROC_SUPER_MAGIC

bool InProc(int folder) {
    long kind = 0;
    if (Sys().fstatfs(folder, &kind) != 0)
        Fail(errno, TDirection::Writing);
    return kind == kProcFileSystem;
}

}  // namespace

std::unique_ptr<TOutputPlace> ResolveOutput(const AnsiString& fileName) {
    // "-", as for most commands: the standard output.
    TSplit at = Split(fileName == "-" ? std::string("/proc/self/fd/1") : Cp1252ToUtf8(fileName));
    TFileHandle folder = OpenFolder(AT_FDCWD, at.folder);
    // Follows the links as opening the name would, once: an output that is a
    // link replaces the file it points to and the link stays.
    for (int links = 0;;) {
        if (at.leaf.empty() || at.leaf == "." || at.leaf == "..")
            throw EInOutError(WinError::AccessDenied);  // a folder
        if (InProc(FdOf(folder)))
            return std::make_unique<TOpenFilePlace>(std::move(folder), std::move(at.leaf));
        struct stat link;
        if (Sys().fstatat(FdOf(folder), at.leaf.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                break;  // nothing there: this is the place
            Fail(errno, TDirection::Writing);
        }
        if (!S_ISLNK(link.st_mode))
            break;
        if (++links > kMaxLinks)
            Fail(ELOOP, TDirection::Writing);
        struct stat folderStat;
        StatFolder(FdOf(folder), folderStat);
        if (Planted(folderStat, link))
            Fail(EACCES, TDirection::Writing);
        char target[4096];
        const ssize_t n = Sys().readlinkat(FdOf(folder), at.leaf.c_str(), target, sizeof target);
        if (n < 0) {
            if (errno == EINVAL || errno == ENOENT)
                continue;  // changed since: looked at again
            Fail(errno, TDirection::Writing);
        }
        if (n == 0)
            Fail(ENOENT, TDirection::Writing);
        if (static_cast<std::size_t>(n) == sizeof target)
            Fail(ENAMETOOLONG, TDirection::Writing);
        struct stat read;
        // The link read must be the one whose owner was checked.
        if (Sys().fstatat(FdOf(folder), at.leaf.c_str(), &read, AT_SYMLINK_NOFOLLOW) != 0)
            Fail(errno, TDirection::Writing);
        if (read.st_ino != link.st_ino || read.st_dev != link.st_dev)
            continue;
        const std::string linked(target, static_cast<std::size_t>(n));
        at = Split(linked);
        if (linked[0] == '/')
            folder = OpenFolder(AT_FDCWD, at.folder);
        else if (!at.folder.empty())
            folder = OpenFolder(FdOf(folder), at.folder);
    }
    return std::make_unique<TPosixPlace>(std::move(folder), std::move(at.leaf));
}
