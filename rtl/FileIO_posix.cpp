// POSIX file backend: the input opened and watched while it is read, and the
// system's part of the output policy (rtl/OutputPlace.h): descriptors, and
// the output's folder resolved once so that every later step is relative to
// it (openat, renameat, unlinkat) and follows no link.
// Names arrive as Windows-1252 and reach the system as UTF-8; errno values
// become the Windows codes that choose the user's message.
// Implements: AllocateBlock, ReadWholeFile, TFileHandle, WriteAll, SyncFile, StartWriteBack, EmptyFile,
// ResolveOutput and its TOutputPlace.
#include "rtl/FileIO.h"

#include "rtl/Encoding.h"
#include "rtl/OutputPlace.h"
#include "rtl/Signals.h"
#include "rtl/SysCallsPosix.h"
#include "rtl/SysUtils.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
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

void EmptyFile(TFileHandle& file) {
    if (Sys().ftruncate(FdOf(file), 0) != 0)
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
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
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

class TPosixPlace final : public TOutputPlace {
public:
    TPosixPlace(TFileHandle folder, std::string leaf) : folder_(std::move(folder)), leaf_(std::move(leaf)) {}
    ~TPosixPlace() override { RemoveTemporary(); }

    TFound Check(TFileHandle& existing) override {
        // O_NONBLOCK: a FIFO without a reader must not hang the check.
        existing = TFileHandle(OpenAtRetrying(Folder(), leaf_.c_str(),
                                              O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!existing.IsOpen()) {
            if (errno != ENOENT)
                Fail(errno, TDirection::Writing);
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode_ = 0666 & ~mask;  // as a new file would get
            return TFound::Nothing;
        }
        struct stat st;
        if (Sys().fstat(FdOf(existing), &st) != 0)
            Fail(errno, TDirection::Writing);
        if (!S_ISREG(st.st_mode)) {
            const int flags = Sys().fcntl(FdOf(existing), F_GETFL, 0);
            if (flags >= 0)
                Sys().fcntl(FdOf(existing), F_SETFL, flags & ~O_NONBLOCK);
            return TFound::Device;
        }
        if (st.st_nlink > 1)
            return TFound::SharedFile;
        replacing_ = true;
        mode_ = st.st_mode & 07777;
        owner_ = st.st_uid;
        group_ = st.st_gid;
        return TFound::File;
    }

    TCreated CreateTemporary(const std::string& suffix, TFileHandle& file, int& code) override {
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
        if (Sys().fchmod(FdOf(file), mode_) != 0) {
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
        signals_.Forget();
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

    TOutputSignals signals_;  // declared first: in force until the end
    TFileHandle folder_;
    std::string leaf_;
    std::string temporary_;  // empty when none exists
    bool replacing_ = false;
    mode_t mode_ = 0600;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

}  // namespace

std::unique_ptr<TOutputPlace> ResolveOutput(const AnsiString& fileName) {
    TSplit at = Split(Cp1252ToUtf8(fileName));
    TFileHandle folder = OpenFolder(AT_FDCWD, at.folder);
    // Follows the links as opening the name would, once: an output that is a
    // link replaces the file it points to and the link stays.
    for (int links = 0;;) {
        if (at.leaf.empty() || at.leaf == "." || at.leaf == "..")
            throw EInOutError(WinError::AccessDenied);  // a folder
        char target[4096];
        const ssize_t n = Sys().readlinkat(FdOf(folder), at.leaf.c_str(), target, sizeof target);
        if (n < 0) {
            if (errno == EINVAL || errno == ENOENT)
                break;  // not a link, or nothing there: this is the place
            Fail(errno, TDirection::Writing);
        }
        if (n == 0)
            Fail(ENOENT, TDirection::Writing);
        if (static_cast<std::size_t>(n) == sizeof target)
            Fail(ENAMETOOLONG, TDirection::Writing);
        if (++links > kMaxLinks)
            Fail(ELOOP, TDirection::Writing);
        const std::string link(target, static_cast<std::size_t>(n));
        at = Split(link);
        if (link[0] == '/')
            folder = OpenFolder(AT_FDCWD, at.folder);
        else if (!at.folder.empty())
            folder = OpenFolder(FdOf(folder), at.folder);
    }
    return std::make_unique<TPosixPlace>(std::move(folder), std::move(at.leaf));
}
