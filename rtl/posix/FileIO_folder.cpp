// POSIX file backend, the walk of a name and the folder place
// (rtl/posix/FileIO.h's Walk and TFolderPlace): every part of a name opened
// by handle and judged, then the output replaced by a temporary beside it
// that takes the former file's mode, owner and ACL, every step relative to
// the folder's descriptor.
#include "rtl/posix/FileIO.h"

#include "rtl/SysUtils.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <deque>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifndef O_PATH
#error "the walk of a name opens its parts as paths only (O_PATH)"
#endif

namespace posixio {

namespace {

constexpr int kMaxLinks = 40;  // as the system's own bound on a path
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;  // search right only
constexpr int kPartFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;     // a link is opened itself

// The parts of `path` put before `parts`; a final slash adds ".", so that
// the name must be a folder, as the system has it.
void PutPartsFirst(std::deque<std::string>& parts, const std::string& path) {
    std::vector<std::string> cut;
    for (std::size_t at = 0; at < path.size();) {
        std::size_t slash = path.find('/', at);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > at)
            cut.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    if (!cut.empty() && path.back() == '/')
        cut.push_back(".");
    parts.insert(parts.begin(), cut.begin(), cut.end());
}

// The descriptor that an open file's name stands for, -1 for any other name.
int DescriptorNamed(const std::string& path) {
    if (path == "/dev/stdin")
        return STDIN_FILENO;
    if (path == "/dev/stdout")
        return STDOUT_FILENO;
    if (path == "/dev/stderr")
        return STDERR_FILENO;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (path.compare(0, prefix.size(), prefix) != 0)
            continue;
        const std::string number = path.substr(prefix.size());
        if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
            return -1;
        return std::stoi(number);
    }
    return -1;
}

constexpr long kProcFileSystem = 0x9fa0;  // PROC_SUPER_MAGIC

// 0, or the errno of a failed look.
int OpenFolder(int base, const char* name, TFileHandle& folder, struct stat& st) {
    TFileHandle opened(OpenAtRetrying(base, name, kFolderFlags));
    if (!opened.IsOpen())
        return errno == ENOENT ? ENOTDIR : errno;  // a missing folder on the way
    if (Sys().fstat(FdOf(opened), &st) != 0)
        return errno;
    folder = std::move(opened);
    return 0;
}

}  // namespace

int Walk(const std::string& path, TWalked& walked) {
    if ((walked.descriptor = DescriptorNamed(path)) >= 0)
        return 0;
    if (path.empty())
        return ENOENT;
    if (path.size() >= PATH_MAX)
        return ENAMETOOLONG;  // as the system refuses it, before any part
    std::deque<std::string> parts;
    PutPartsFirst(parts, path);
    TFileHandle folder;
    struct stat folderStat;
    if (const int err = OpenFolder(AT_FDCWD, path[0] == '/' ? "/" : ".", folder, folderStat))
        return err;
    for (int links = 0; !parts.empty();) {
        const std::string part = std::move(parts.front());
        parts.pop_front();
        const bool last = parts.empty();
        if (part == "." || part == "..") {
            if (last)
                return EISDIR;
            if (part == "..") {  // ".." is never a link: the folder reached's own parent
                if (const int err = OpenFolder(FdOf(folder), "..", folder, folderStat))
                    return err;
            }
            continue;
        }
        if (last) {
            long kind = 0;
            if (Sys().fstatfs(FdOf(folder), &kind) != 0)
                return errno;
            if (kind == kProcFileSystem) {
                walked.folder = std::move(folder);
                walked.leaf = part;
                walked.inProc = true;
                return 0;
            }
        }
        struct stat st;
        TFileHandle entry;
        if (last) {
            // Looked at, not opened: only a link is, to be read as judged.
            if (Sys().fstatat(FdOf(folder), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (errno != ENOENT)
                    return errno;
                walked.folder = std::move(folder);  // nothing there: a new file
                walked.leaf = part;
                return 0;
            }
            if (!S_ISLNK(st.st_mode)) {
                walked.folder = std::move(folder);
                walked.leaf = part;
                return 0;
            }
        }
        entry = TFileHandle(OpenAtRetrying(FdOf(folder), part.c_str(), kPartFlags));
        if (!entry.IsOpen()) {
            if (errno != ENOENT)
                return errno;
            if (!last)
                return ENOTDIR;
            parts.push_front(part);  // gone since it was looked at: looked at again
            continue;
        }
        if (Sys().fstat(FdOf(entry), &st) != 0)
            return errno;
        if (S_ISLNK(st.st_mode)) {
            if (++links > kMaxLinks)
                return ELOOP;
            if (Planted(folderStat, st))
                return EACCES;
            // Read from the link opened and judged, not by its name again.
            char target[4096];
            const ssize_t n = Sys().readlinkat(FdOf(entry), "", target, sizeof target);
            if (n < 0)
                return errno;
            if (n == 0)
                return ENOENT;
            if (static_cast<std::size_t>(n) == sizeof target)
                return ENAMETOOLONG;
            const std::string text(target, static_cast<std::size_t>(n));
            if (text[0] == '/') {
                std::string whole = text;
                for (const std::string& p : parts)
                    whole += "/" + p;
                if ((walked.descriptor = DescriptorNamed(whole)) >= 0)
                    return 0;
                if (const int err = OpenFolder(AT_FDCWD, "/", folder, folderStat))
                    return err;
            }
            PutPartsFirst(parts, text);
            continue;
        }
        if (last) {  // a link when looked at, something else now: looked at again
            parts.push_front(part);
            continue;
        }
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
        folder = std::move(entry);
        folderStat = st;
    }
    return EISDIR;  // "/", or a link to a folder at the end
}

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
