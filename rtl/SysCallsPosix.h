// The one point through which the POSIX file backend reaches the system.
// Tests replace entries to make a call fail on demand, on real files.
#pragma once

#ifndef _WIN32

#include "rtl/SysCall.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace sysposix {
// The system's openat takes its mode as a variadic argument, which the fixed function type of a
// table entry cannot hold. The mode is passed here on every call, and counts only when the flags
// create a file. The signature must match the type in the list below exactly, or the table does
// not compile.
int OpenAt(int dir, const char* path, int flags, mode_t mode);
// fcntl is variadic too, hence the fixed long: a value is passed even for a command that takes
// none, such as F_GETLEASE.
int Fcntl(int fd, int cmd, long arg);
int SyncFileRange(int fd, off_t from, off_t length, unsigned flags);
int Fallocate(int fd, int mode, off_t from, off_t length);
// Gives one number through `kind` instead of filling the system's struct statfs, so a replacement
// for the entry `fstatfs` has only a long to write.
int FstatFolderKind(int fd, long* kind);
ssize_t ListAttributes(int fd, char* list, size_t size);
ssize_t GetAttribute(int fd, const char* name, void* value, size_t size);
int SetAttribute(int fd, const char* name, const void* value, size_t size, int flags);
}  // namespace sysposix

// X(name, the system's own call, its type)
#define R2Q_POSIX_SYSCALLS(X)                                                                \
    X(openat, sysposix::OpenAt, int(int dir, const char* path, int flags, mode_t mode))     \
    X(readlinkat, ::readlinkat, ssize_t(int dir, const char* path, char* buf, size_t size)) \
    X(read, ::read, ssize_t(int fd, void* buf, size_t count))                               \
    X(write, ::write, ssize_t(int fd, const void* buf, size_t count))                       \
    X(fsync, ::fsync, int(int fd))                                                          \
    X(sync_file_range, sysposix::SyncFileRange, int(int fd, off_t from, off_t length, unsigned flags)) \
    X(close, ::close, int(int fd))                                                          \
    X(fstat, ::fstat, int(int fd, struct stat* st))                                         \
    X(fstatat, ::fstatat, int(int dir, const char* path, struct stat* st, int flags))        \
    X(fstatfs, sysposix::FstatFolderKind, int(int fd, long* kind))                          \
    X(fallocate, sysposix::Fallocate, int(int fd, int mode, off_t from, off_t length))      \
    X(flistxattr, sysposix::ListAttributes, ssize_t(int fd, char* list, size_t size))       \
    X(fgetxattr, sysposix::GetAttribute, ssize_t(int fd, const char* name, void* value, size_t size)) \
    X(fsetxattr, sysposix::SetAttribute,                                                     \
      int(int fd, const char* name, const void* value, size_t size, int flags))              \
    X(fcntl, sysposix::Fcntl, int(int fd, int cmd, long arg))                               \
    X(fchmod, ::fchmod, int(int fd, mode_t mode))                                           \
    X(fchown, ::fchown, int(int fd, uid_t owner, gid_t group))                              \
    X(ftruncate, ::ftruncate, int(int fd, off_t length))                                    \
    X(renameat, ::renameat, int(int fromDir, const char* from, int toDir, const char* to))  \
    X(unlinkat, ::unlinkat, int(int dir, const char* path, int flags))

// Each X line becomes a member, its name as text and its call: `read` gives a member read, the
// text "read" and ::read. The :: matters, since a plain read inside the struct would find the
// member itself. ForEach numbers the entries in list order, openat 0 and readlinkat 1, so an entry
// put in the middle shifts the later indices. The semicolon here ends the declaration of
// SysCalls().
R2Q_SYSCALL_TABLE(TSysCallsPosix, R2Q_POSIX_SYSCALLS);

#endif
