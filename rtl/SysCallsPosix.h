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
int OpenAt(int dir, const char* path, int flags, mode_t mode);
int Fcntl(int fd, int cmd, long arg);
}  // namespace sysposix

struct TSysCallsPosix {
    TSysCall<int(int dir, const char* path, int flags, mode_t mode)> openat{"openat", sysposix::OpenAt};
    TSysCall<ssize_t(int dir, const char* path, char* buf, size_t size)> readlinkat{"readlinkat", ::readlinkat};
    TSysCall<ssize_t(int fd, void* buf, size_t count)> read{"read", ::read};
    TSysCall<ssize_t(int fd, const void* buf, size_t count)> write{"write", ::write};
    TSysCall<int(int fd)> fsync{"fsync", ::fsync};
    TSysCall<int(int fd)> close{"close", ::close};
    TSysCall<int(int fd, struct stat* st)> fstat{"fstat", ::fstat};
    TSysCall<int(int fd, int cmd, long arg)> fcntl{"fcntl", sysposix::Fcntl};
    TSysCall<int(int fd, mode_t mode)> fchmod{"fchmod", ::fchmod};
    TSysCall<int(int fd, uid_t owner, gid_t group)> fchown{"fchown", ::fchown};
    TSysCall<int(int fd, off_t length)> ftruncate{"ftruncate", ::ftruncate};
    TSysCall<int(int fromDir, const char* from, int toDir, const char* to)> renameat{"renameat", ::renameat};
    TSysCall<int(int dir, const char* path, int flags)> unlinkat{"unlinkat", ::unlinkat};

    template <class F>
    void ForEach(F&& f) {
        ForEachSysCall(f, openat, readlinkat, read, write, fsync, close, fstat, fcntl, fchmod, fchown, ftruncate,
                       renameat, unlinkat);
    }
    // Every entry back to the system's own call.
    void Reset() {
        ForEach([](auto& entry, auto) { entry.Reset(); });
    }
};

using TSysCalls = TSysCallsPosix;

// The table in force.
TSysCalls& SysCalls();

#endif
