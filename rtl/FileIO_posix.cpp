// POSIX file backend (rtl/FileIO.h), the parts' common ground: descriptors and
// the calls on them, errno values turned into the Windows codes that choose
// the user's message, and the output's place resolved once (a folder's name
// or an open file's name) with links followed.
// Names arrive as Windows-1252 and reach the system as UTF-8.
// Every call goes through SysCalls().
// Implements: TFileHandle, WriteAll, SyncFile, StartWriteBack, ReserveSpace, CutFile, FileLength, TOutputPlace.
#include "rtl/FileIO.h"
#include "rtl/FileIO_posix.h"

#include "rtl/Encoding.h"
#include "rtl/SysUtils.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <variant>

namespace posixio {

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

int OpenAtRetrying(int dir, const char* path, int flags, mode_t mode) {
    return Retrying([&] { return Sys().openat(dir, path, flags, mode); });
}

bool Planted(const struct stat& folder, const struct stat& entry) {
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && entry.st_uid != Sys().geteuid() && entry.st_uid != folder.st_uid;
}

void StatFolder(int folder, struct stat& st) {
    if (Sys().fstat(folder, &st) != 0)
        Fail(errno, TDirection::Writing);
}

}  // namespace posixio

using namespace posixio;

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
        const ssize_t n = Retrying([&] { return Sys().write(FdOf(file), data, size); });
        if (n < 0)
            Fail(errno, TDirection::Writing);
        if (n == 0)
            Fail(ENOSPC, TDirection::Writing);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void SyncFile(TFileHandle& file) {
    if (Retrying([&] { return Sys().fsync(FdOf(file)); }) != 0)
        Fail(errno, TDirection::Writing);
}

void StartWriteBack(TFileHandle& file, std::uint64_t from, std::uint64_t length) noexcept {
    Sys().sync_file_range(FdOf(file), static_cast<off_t>(from), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE);
}

namespace {

// Whether the file system's free blocks hold the file up to `end`: its data
// blocks and the blocks that point to them (ext2 maps a block's size / 4
// blocks per indirect block), less those it holds already. A file system
// that gives no size (f_blocks 0) tells nothing, and is not judged.
bool HasRoomUpTo(int fd, std::uint64_t end) {
    struct stat st;
    struct statvfs fs;
    if (Sys().fstat(fd, &st) != 0 || Sys().fstatvfs(fd, &fs) != 0)
        Fail(errno, TDirection::Writing);
    const std::uint64_t block = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
    if (fs.f_blocks == 0 || block < 512)
        return true;
    const std::uint64_t perBlock = block / 4;
    const std::uint64_t data = (end + block - 1) / block;
    const std::uint64_t needed = data + data / perBlock + data / (perBlock * perBlock) + 3;
    const std::uint64_t held = static_cast<std::uint64_t>(st.st_blocks) * 512 / block;
    return needed <= held || needed - held <= static_cast<std::uint64_t>(fs.f_bavail);
}

}  // namespace

void ReserveSpace(TFileHandle& file, std::uint64_t from, std::uint64_t length) {
    if (length == 0)
        return;
    const std::uint64_t end = from + length;
    // The write past the limit would fail (SIGXFSZ is ignored): before any byte.
    struct rlimit limit;
    if (Sys().getrlimit(&limit) != 0)
        Fail(errno, TDirection::Writing);
    if (limit.rlim_cur != RLIM_INFINITY && end > limit.rlim_cur)
        Fail(EFBIG, TDirection::Writing);
    // KEEP_SIZE: a kill afterwards leaves the former bytes, not zeros after them.
    if (Retrying([&] {
            return Sys().fallocate(FdOf(file), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from),
                                   static_cast<off_t>(length));
        }) == 0)
        return;
    if (errno != EOPNOTSUPP && errno != ENOSYS)
        Fail(errno, TDirection::Writing);
    // No reservation here (ext2, for one): the free space, seen now.
    if (!HasRoomUpTo(FdOf(file), end))
        Fail(ENOSPC, TDirection::Writing);
}

void CutFile(TFileHandle& file, std::uint64_t length) {
    if (Retrying([&] { return Sys().ftruncate(FdOf(file), static_cast<off_t>(length)); }) != 0)
        Fail(errno, TDirection::Writing);
}

std::uint64_t FileLength(const TFileHandle& file) {
    struct stat st;
    if (Sys().fstat(FdOf(file), &st) != 0)
        Fail(errno, TDirection::Writing);
    return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// ---------------------------------------------------------------- output place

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

constexpr long kProcFileSystem = 0x9fa0;  // PROC_SUPER_MAGIC

bool InProc(int folder) {
    long kind = 0;
    if (Sys().fstatfs(folder, &kind) != 0)
        Fail(errno, TDirection::Writing);
    return kind == kProcFileSystem;
}

}  // namespace

struct TOutputPlace::Impl {
    template <class TPlace>
    Impl(std::in_place_type_t<TPlace> kind, TFileHandle folder, std::string leaf)
        : place(kind, std::move(folder), std::move(leaf)) {}
    std::variant<TFolderPlace, TOpenFilePlace> place;
};

TOutputPlace::TOutputPlace(const AnsiString& fileName) {
    // "-", as for most commands: the standard output.
    TSplit at = Split(fileName == "-" ? std::string("/proc/self/fd/1") : Cp1252ToUtf8(fileName));
    TFileHandle folder = OpenFolder(AT_FDCWD, at.folder);
    // Follows the links as opening the name would, once: an output that is a
    // link replaces the file it points to and the link stays.
    for (int links = 0;;) {
        if (at.leaf.empty() || at.leaf == "." || at.leaf == "..")
            throw EInOutError(WinError::AccessDenied);  // a folder
        if (InProc(FdOf(folder))) {
            impl_ = std::make_unique<Impl>(std::in_place_type<TOpenFilePlace>, std::move(folder), std::move(at.leaf));
            return;
        }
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
    impl_ = std::make_unique<Impl>(std::in_place_type<TFolderPlace>, std::move(folder), std::move(at.leaf));
}

TOutputPlace::~TOutputPlace() = default;

TFound TOutputPlace::Check(TFileHandle& existing) {
    return std::visit([&](auto& place) { return place.Check(existing); }, impl_->place);
}
TCreated TOutputPlace::CreateTemporary(const std::string& suffix, const TFileHandle& existing, TFileHandle& file,
                                       int& code) {
    return std::visit([&](auto& place) { return place.CreateTemporary(suffix, existing, file, code); }, impl_->place);
}
void TOutputPlace::Replace() {
    std::visit([](auto& place) { place.Replace(); }, impl_->place);
}
void TOutputPlace::RemoveTemporary() noexcept {
    std::visit([](auto& place) { place.RemoveTemporary(); }, impl_->place);
}
void TOutputPlace::SyncFolder() noexcept {
    std::visit([](auto& place) { place.SyncFolder(); }, impl_->place);
}
void TOutputPlace::Committed() noexcept {
    std::visit([](auto& place) { place.Committed(); }, impl_->place);
}
