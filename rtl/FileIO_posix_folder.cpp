// POSIX file backend, the folder place (rtl/FileIO_posix.h's TFolderPlace):
// the output replaced by a temporary beside it that takes the former file's
// mode, owner and ACL, every step relative to the folder's descriptor.
#include "rtl/FileIO_posix.h"

#include "rtl/SysUtils.h"

#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

// As cp -a: the former file's ACL and every extended attribute the system
// lets us set. The ACL exactly: none when it had none, so that the entries
// a folder's default ACL gave the new file go. False when the new file's
// ACL may not be the former one's.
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
    bool aclKept = true, hadAcl = false;
    std::string value;
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        const bool copied = ReadAttribute(from, name.c_str(), value) &&
                            Sys().fsetxattr(to, name.c_str(), value.data(), value.size(), 0) == 0;
        if (name == kAccessAcl) {
            hadAcl = true;
            aclKept = copied;
        }
    }
    if (!hadAcl && Sys().fremovexattr(to, kAccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    return aclKept;
}

}  // namespace

TFound TFolderPlace::Check(TFileHandle& existing) {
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

TCreated TFolderPlace::CreateTemporary(const std::string& suffix, const TFileHandle& existing, TFileHandle& file,
                                       int& code) {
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
    // Never more access than before: the former owner and group where the
    // system allows it (otherwise the file is ours, and the group's bits go
    // with the group); without its exact ACL, the file is the owner's alone.
    mode_t mode = mode_;
    if (replacing_ && Sys().fchown(FdOf(file), owner_, group_) != 0 &&
        Sys().fchown(FdOf(file), static_cast<uid_t>(-1), group_) != 0) {
        struct stat st;
        if (Sys().fstat(FdOf(file), &st) != 0 || st.st_gid != group_)
            mode &= ~mode_t{070};
    }
    bool set = Sys().fchmod(FdOf(file), mode) == 0;
    if (set && replacing_) {
        if (!CopyAttributes(FdOf(existing), FdOf(file)))
            set = Sys().fchmod(FdOf(file), mode & ~mode_t{077}) == 0;
        else if (mode != mode_)
            set = Sys().fchmod(FdOf(file), mode) == 0;  // again: the copied ACL gave the group's bits back
    }
    if (!set) {
        code = WinCode(errno, TDirection::Writing);
        file.CloseQuietly();
        RemoveTemporary();
        return TCreated::Failed;
    }
    return TCreated::Yes;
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
    TFileHandle folder(OpenAtRetrying(Folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.IsOpen())
        Sys().fsync(FdOf(folder));
}

TFound TFolderPlace::NewFile() {
    const mode_t mask = Sys().umask();
    if ((mask & ~mode_t{0777}) == 0)  // a mask no system gives leaves the owner's alone
        mode_ = 0666 & ~mask;          // as a new file would get
    return TFound::Nothing;
}

}  // namespace posixio
