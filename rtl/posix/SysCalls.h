// The one point through which rtl reaches a POSIX system: files, memory and
// signals. Tests replace entries to make a call fail on demand, on real files.
// The wrappers and the table are in SysCallsPosix.cpp.
#pragma once

#ifndef _WIN32

#include "rtl/SysCall.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace sysposix {
int OpenAt(int dir, const char* path, int flags, mode_t mode);
int Fcntl(int fd, int cmd, long arg);
int SyncFileRange(int fd, off_t from, off_t length, unsigned flags);
int Fallocate(int fd, int mode, off_t from, off_t length);
int FstatFolderKind(int fd, long* kind);
ssize_t ListAttributes(int fd, char* list, size_t size);
ssize_t GetAttribute(int fd, const char* name, void* value, size_t size);
int SetAttribute(int fd, const char* name, const void* value, size_t size, int flags);
int RemoveAttribute(int fd, const char* name);
// getcwd into buf, 0 or -1 and errno (ERANGE: buf too small), so that a
// failure looks like every other call's.
int CurrentFolder(char* buf, size_t size);
// The file-size limit (RLIMIT_FSIZE), as getrlimit gives it.
int FileSizeLimit(struct rlimit* limit);
// The process's file-creation mask, read without leaving it changed.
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
    X(faccessat, ::faccessat, int(int dir, const char* path, int mode, int flags))          \
    X(lseek, ::lseek, off_t(int fd, off_t offset, int whence))                              \
    X(fallocate, sysposix::Fallocate, int(int fd, int mode, off_t from, off_t length))      \
    X(flistxattr, sysposix::ListAttributes, ssize_t(int fd, char* list, size_t size))       \
    X(fgetxattr, sysposix::GetAttribute, ssize_t(int fd, const char* name, void* value, size_t size)) \
    X(fsetxattr, sysposix::SetAttribute,                                                     \
      int(int fd, const char* name, const void* value, size_t size, int flags))              \
    X(fremovexattr, sysposix::RemoveAttribute, int(int fd, const char* name))              \
    X(fstatvfs, ::fstatvfs, int(int fd, struct statvfs* st))                                \
    X(getrlimit, sysposix::FileSizeLimit, int(struct rlimit* limit))                        \
    X(fcntl, sysposix::Fcntl, int(int fd, int cmd, long arg))                               \
    X(fchmod, ::fchmod, int(int fd, mode_t mode))                                           \
    X(fchown, ::fchown, int(int fd, uid_t owner, gid_t group))                              \
    X(ftruncate, ::ftruncate, int(int fd, off_t length))                                    \
    X(renameat, ::renameat, int(int fromDir, const char* from, int toDir, const char* to))  \
    X(unlinkat, ::unlinkat, int(int dir, const char* path, int flags))                      \
    X(geteuid, ::geteuid, uid_t())                                                          \
    X(getcwd, sysposix::CurrentFolder, int(char* buf, size_t size))                         \
    X(sysconf, ::sysconf, long(int name))                                                   \
    X(mmap, ::mmap, void*(void* at, size_t length, int protection, int flags, int fd, off_t offset)) \
    X(munmap, ::munmap, int(void* at, size_t length))                                \
    X(madvise, ::madvise, int(void* at, size_t length, int advice))                  \
    X(sigaction, ::sigaction, int(int sig, const struct sigaction* action, struct sigaction* former)) \
    X(pthread_sigmask, ::pthread_sigmask, int(int how, const sigset_t* set, sigset_t* former)) \
    X(raise, ::raise, int(int sig))                                                         \
    X(_exit, ::_exit, void(int status))

R2Q_SYSCALL_TABLE(TSysCallsPosix, R2Q_POSIX_SYSCALLS);

// call() again while it fails with EINTR (a signal came first): for every
// call that a signal can interrupt. close is not one: its descriptor is gone.
template <class F>
auto Retrying(F&& call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR)
            return result;
    }
}

#endif
