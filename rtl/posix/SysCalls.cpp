// The POSIX system-call table, and the few wrappers that give a call one
// signature on every POSIX system (or a plain failure where it lacks one).
#ifndef _WIN32

#include "rtl/posix/SysCalls.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace sysposix {
int OpenAt(int dir, const char* path, int flags, mode_t mode) { return ::openat(dir, path, flags, mode); }
// The system's fcntl is variadic, so its address would not fit the table's fixed type; commands
// that take no argument, such as F_GETFL, are passed 0.
int Fcntl(int fd, int cmd, long arg) { return ::fcntl(fd, cmd, arg); }
int SyncFileRange(int fd, off_t from, off_t length, unsigned flags) {
#ifdef SYNC_FILE_RANGE_WRITE  // Linux's alone
    return ::sync_file_range(fd, from, length, flags);
#else
    (void)fd, (void)from, (void)length, (void)flags;
    // Fails as a kernel without the call would, so callers need no #ifdef of their own.
    errno = ENOSYS;
    return -1;
#endif
}
int Fallocate(int fd, int mode, off_t from, off_t length) {
#ifdef FALLOC_FL_KEEP_SIZE
    return ::fallocate(fd, mode, from, length);
#else
    (void)fd, (void)mode, (void)from, (void)length;
    // The errno fallocate also gives on a file system that cannot do it: one check covers both
    // cases.
    errno = EOPNOTSUPP;
    return -1;
#endif
}
// Writes kind only on success; the walk of a name compares it with 0x9fa0 to recognise /proc.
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
int RemoveAttribute(int fd, const char* name) { return ::fremovexattr(fd, name); }
int CurrentFolder(char* buf, size_t size) { return ::getcwd(buf, size) ? 0 : -1; }
int FileSizeLimit(struct rlimit* limit) { return ::getrlimit(RLIMIT_FSIZE, limit); }
}  // namespace sysposix

TSysCalls& SysCalls() {
    // Built at the first call, which the TOutputSignals constructor makes before installing its
    // handler, so the handler never runs this initialisation.
    static TSysCalls table;
    return table;
}

#endif
