// POSIX file backend, the folder place (rtl/posix/FileIO.h's TFolderPlace):
// the output replaced by a temporary beside it that takes the former file's
// mode, owner and ACL, every step relative to the folder the walk ended on.
#include "rtl/posix/FileIO.h"

#include "rtl/SysUtils.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#ifndef O_PATH
#error "a former file that may not be read is looked at as a path only (O_PATH)"
#endif

namespace posixio {

namespace {

// Another user's FIFO would hand the data to that user, or hang the run.
bool Refused(const struct stat& folder, const struct stat& entry) {
    return Planted(folder, entry) || (S_ISFIFO(entry.st_mode) && entry.st_uid != Sys().geteuid());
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

constexpr char kAccessAcl[] = "system.posix_acl_access";

// As cp -a: every extended attribute the system lets us set, and the former
// file's ACL exactly when `withAcl` (none when it had none, so that the
// entries a folder's default ACL gave the new file go). False when the new
// file's ACL may not be the former one's.
bool CopyAttributes(int from, int to, bool withAcl) {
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
    bool aclKept = true, aclSet = false;
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        const bool acl = name == kAccessAcl;
        if (acl && !withAcl) {
            aclKept = false;
            continue;
        }
        const bool copied = ReadAttribute(from, name.c_str(), value) &&
                            Sys().fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0;
        if (acl) {
            aclSet = copied;
            aclKept = copied;
        }
    }
    if (!aclSet && Sys().fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    return aclKept;
}

}  // namespace

TOutputKind TFolderPlace::Check(TFileHandle& existing) {
    struct stat folder, before;
    StatFolder(Folder(), folder);
    if (Sys().fstatat(Folder(), leaf_.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT)
            Fail(errno, TDirection::Writing);
        return NewFile();
    }
    if (Refused(folder, before))
        Fail(EACCES, TDirection::Writing);
    // Never opened for writing here: that would break another run's lease
    // on a file it reads (a hard link of this one). A regular file is read
    // (O_NONBLOCK: a writer's lease is no wait) for its ACL and attributes;
    // anything else, or a file we may not read, is only looked at.
    constexpr int kPathOnly = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    existing = TFileHandle(OpenAtRetrying(
        Folder(), leaf_.c_str(),
        S_ISREG(before.st_mode) ? O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC : kPathOnly));
    if (!existing.IsOpen() && errno == EACCES && S_ISREG(before.st_mode))
        existing = TFileHandle(OpenAtRetrying(Folder(), leaf_.c_str(), kPathOnly));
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
    // A file that may not be written is not replaced either; asked, not tried.
    if (Sys().faccessat(Folder(), leaf_.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        Fail(errno, TDirection::Writing);
    found_ = st;
    if (!S_ISREG(st.st_mode))
        return TOutputKind::Device;
    replacing_ = true;
    mode_ = st.st_mode & 07777;
    owner_ = st.st_uid;
    group_ = st.st_gid;
    return TOutputKind::ReplacedFile;
}

void TFolderPlace::OpenForWriting(TFileHandle& existing) {
    struct stat folder;
    StatFolder(Folder(), folder);
    // O_NONBLOCK: another's lease is a failure, not a wait; a FIFO with no
    // reader yet (ours: another's is refused) waits for one, as cat > fifo.
    constexpr int kFlags = O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
    TFileHandle file(OpenAtRetrying(Folder(), leaf_.c_str(), kFlags | O_NONBLOCK));
    if (!file.IsOpen() && errno == ENXIO && S_ISFIFO(found_.st_mode))
        file = TFileHandle(OpenAtRetrying(Folder(), leaf_.c_str(), kFlags));
    if (!file.IsOpen())
        Fail(errno, TDirection::Writing);
    struct stat st;
    if (Sys().fstat(FdOf(file), &st) != 0)
        Fail(errno, TDirection::Writing);
    if (st.st_dev != found_.st_dev || st.st_ino != found_.st_ino || Refused(folder, st))
        Fail(EACCES, TDirection::Writing);
    if (!S_ISREG(st.st_mode)) {
        const int flags = Sys().fcntl(FdOf(file), F_GETFL, 0);
        if (flags >= 0)
            Sys().fcntl(FdOf(file), F_SETFL, flags & ~O_NONBLOCK);
    }
    existing = std::move(file);
}

TCreated TFolderPlace::CreateTemporary(const std::string& suffix, const TFileHandle& existing, TFileHandle& file,
                                       int& code) {
    const std::string name = TemporaryName(leaf_, suffix);
    const TCleaningSignalsHeld held;
    // O_EXCL: never an existing file, nor a link's target. A new output is
    // made as any new file there (0666 under the umask, or the folder's
    // default ACL, as cat > gives); a replacement private, until it has the
    // former file's access.
    file = TFileHandle(OpenAtRetrying(Folder(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                      replacing_ ? 0600 : 0666));
    if (!file.IsOpen()) {
        const int err = errno;
        code = WinCode(err, TDirection::Writing);
        if (err == EEXIST)
            return TCreated::NameTaken;
        if (err == EACCES || err == EPERM || err == EROFS)
            return TCreated::Refused;
        Fail(err, TDirection::Writing);
    }
    temporary_ = name;
    signals_.Register(Folder(), name.c_str());
    if (!replacing_)
        return TCreated::Yes;
    if (const int err = GiveFormerAccess(FdOf(existing), FdOf(file))) {
        file.CloseQuietly();
        RemoveTemporary();
        Fail(err, TDirection::Writing);
    }
    return TCreated::Yes;
}

// Never more access than the former file's, at any instant: the temporary
// stays private until its owner, group and ACL are the former's, and its
// mode comes last. What cannot be carried over gives less access: a group
// the system refuses takes its bits and the ACL (whose group entry it
// names) with it; without its exact ACL, the file is the owner's alone.
// 0, or the errno of the step that failed.
int TFolderPlace::GiveFormerAccess(int former, int file) {
    mode_t mode = mode_;
    bool groupKept = true;
    if (Sys().fchown(file, owner_, group_) != 0 && Sys().fchown(file, static_cast<uid_t>(-1), group_) != 0) {
        struct stat st;
        groupKept = Sys().fstat(file, &st) == 0 && st.st_gid == group_;
    }
    if (!groupKept)
        mode &= ~mode_t{070};
    if (!CopyAttributes(former, file, groupKept))
        mode &= ~mode_t{077};
    if (Sys().fchmod(file, mode) == 0)
        return 0;
    // A file system that keeps no modes (FAT, some FUSE ones: ENOSYS, EPERM
    // on our own new file): the file as it makes it, as cp writes one, where
    // that is no more open than the mode asked for.
    const int err = errno;
    struct stat st;
    if ((err == ENOSYS || err == EPERM || err == EOPNOTSUPP) && Sys().fstat(file, &st) == 0 &&
        (st.st_mode & 07777 & ~mode) == 0)
        return 0;
    return err;
}

void TFolderPlace::Replace() {
    const TCleaningSignalsHeld held;
    if (Sys().renameat(Folder(), temporary_.c_str(), Folder(), leaf_.c_str()) != 0)
        Fail(errno, TDirection::Writing);
    signals_.Committed();
    temporary_.clear();
}

void TFolderPlace::RemoveTemporary() noexcept {
    if (temporary_.empty())
        return;
    const TCleaningSignalsHeld held;
    Sys().unlinkat(Folder(), temporary_.c_str(), 0);
    signals_.Forget();
    temporary_.clear();
}

void TFolderPlace::SyncFolder() noexcept {
    // The walk's folder itself: its descriptor only looks, so opened again to sync.
    TFileHandle folder(OpenAtRetrying(Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen())
        Retrying([&] { return Sys().fsync(FdOf(folder)); });
}

TOutputKind TFolderPlace::NewFile() {
    replacing_ = false;
    return TOutputKind::NewFile;
}

}  // namespace posixio
