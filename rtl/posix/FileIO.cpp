// POSIX file backend (rtl/FileIO.h), the parts' common ground: descriptors and
// the calls on them, errno values turned into the Windows codes that choose
// the user's message, and the output's place chosen from where its name's
// walk ends (a folder's name, the program's descriptor, a name in /proc).
// Names arrive as Windows-1252 and reach the system as UTF-8.
// Every call goes through SysCalls().
// Implements: TFileHandle, WriteAll, SyncFile, StartWriteBack, ReserveSpace, CutFile, OverwritesInPlace,
// FileLength, IdentityOf, LookAtOutput, TOutputPlace.
#include "rtl/FileIO.h"
#include "rtl/posix/FileIO.h"

#include "rtl/Encoding.h"
#include "rtl/SysUtils.h"

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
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
    case EEXIST: return WinError::FileExists;
    case ENAMETOOLONG: return WinError::FilenameExcedRange;
    case EIO: return direction == TDirection::Writing ? WinError::WriteFault : WinError::ReadFault;
    case EPIPE: return WinError::WriteFault;  // as Windows reports a closed pipe's write
    default: return 0;
    }
}

[[noreturn]] void Fail(int err, TDirection direction) {
    if (const int code = WinCode(err, direction))
        throw EInOutError(code);
    // No Windows code stands for it: its own number and words, not another's
    // (a raw errno as a Windows code would read as an unrelated one: EIO is 5).
    const char* words = strerrordesc_np(err);
    throw EInOutError(err, words ? words : "");
}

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

void WriteAll(TFileHandle& file, const char* data, std::size_t size, std::uint64_t& written) {
    while (size > 0) {
        const ssize_t n = Retrying([&] { return Sys().write(FdOf(file), data, size); });
        if (n < 0)
            Fail(errno, TDirection::Writing);
        if (n == 0)
            Fail(ENOSPC, TDirection::Writing);
        written += static_cast<std::uint64_t>(n);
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

bool OverwritesInPlace(const TFileHandle& file) {
    // Those that copy every block written (btrfs, ZFS, bcachefs): a
    // reservation there covers only what follows the file's end.
    constexpr long kCopyOnWrite[] = {0x9123683e, 0x2fc12fc1, 0xca451a4e};
    long kind = 0;
    if (Sys().fstatfs(FdOf(file), &kind) != 0)
        Fail(errno, TDirection::Writing);
    for (long cow : kCopyOnWrite)
        if (kind == cow)
            return false;
    return true;
}

std::uint64_t FileLength(const TFileHandle& file) {
    struct stat st;
    if (Sys().fstat(FdOf(file), &st) != 0)
        Fail(errno, TDirection::Writing);
    return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

// ---------------------------------------------------------------- output place

struct TOutputPlace::Impl {
    template <class TPlace, class... A>
    Impl(std::in_place_type_t<TPlace> kind, A&&... a) : place(kind, std::forward<A>(a)...) {}
    std::variant<TFolderPlace, TDescriptorPlace, TOpenFilePlace> place;
};

namespace {

// Where an output's name leads: 0, or the errno that stopped the walk. "-",
// as for most commands, is the standard output, for the output only.
int WalkOutput(const AnsiString& fileName, TWalked& walked) {
    if (fileName == "-") {
        walked.descriptor = STDOUT_FILENO;
        return 0;
    }
    return Walk(Cp1252ToUtf8(fileName), walked);
}

TFileIdentity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), true};
}

}  // namespace

TFileIdentity IdentityOf(const TFileHandle& file) {
    struct stat st;
    if (Sys().fstat(FdOf(file), &st) != 0)
        Fail(errno, TDirection::Writing);
    return IdentityOf(st);
}

TFileIdentity LookAtOutput(const AnsiString& fileName) {
    TWalked walked;
    if (WalkOutput(fileName, walked) != 0)
        return {};
    struct stat st;
    // What each place would take: the descriptor itself, the object a name
    // of /proc stands for (the system follows it), or the leaf the walk
    // left, which is no link.
    const bool found = walked.descriptor >= 0 ? Sys().fstat(walked.descriptor, &st) == 0
                       : walked.inProc ? Sys().fstatat(FdOf(walked.folder), walked.leaf.c_str(), &st, 0) == 0
                                       : Sys().fstatat(FdOf(walked.folder), walked.leaf.c_str(), &st,
                                                       AT_SYMLINK_NOFOLLOW) == 0;
    return found ? IdentityOf(st) : TFileIdentity{};
}

TOutputPlace::TOutputPlace(const AnsiString& fileName) {
    TWalked walked;
    if (const int err = WalkOutput(fileName, walked))
        Fail(err, TDirection::Writing);
    if (walked.descriptor >= 0)
        impl_ = std::make_unique<Impl>(std::in_place_type<TDescriptorPlace>, walked.descriptor);
    else if (walked.inProc)
        impl_ = std::make_unique<Impl>(std::in_place_type<TOpenFilePlace>, std::move(walked.folder),
                                       std::move(walked.leaf));
    else
        impl_ = std::make_unique<Impl>(std::in_place_type<TFolderPlace>, std::move(walked.folder),
                                       std::move(walked.leaf));
}

TOutputPlace::~TOutputPlace() = default;

TOutputKind TOutputPlace::Check(TFileHandle& existing) {
    return std::visit([&](auto& place) { return place.Check(existing); }, impl_->place);
}
void TOutputPlace::OpenForWriting(TFileHandle& existing) {
    std::visit([&](auto& place) { place.OpenForWriting(existing); }, impl_->place);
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
void TOutputPlace::CutBackOnSignal(const TFileHandle& file, std::uint64_t length, std::uint64_t end) noexcept {
    std::visit([&](auto& place) {
        place.CutBackOnSignal(FdOf(file), static_cast<off_t>(length), static_cast<off_t>(end));
    }, impl_->place);
}
void TOutputPlace::WriteAppended(TFileHandle& file, const char* data, std::size_t size, std::uint64_t from,
                                 std::uint64_t& written) {
    const TCleaningSignalsHeld held;
    try {
        WriteAll(file, data, size, written);
    } catch (...) {
        CutBackOnSignal(file, from, from + written);
        throw;
    }
    CutBackOnSignal(file, from, from + written);
}
void TOutputPlace::ForgetCutBack() noexcept {
    std::visit([](auto& place) { place.ForgetCutBack(); }, impl_->place);
}
