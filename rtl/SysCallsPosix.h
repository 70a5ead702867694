// The one point through which the POSIX file backend reaches the system.
// Tests replace entries to make a call fail on demand, on real files.
#pragma once

#ifndef _WIN32

#include <cstddef>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

struct TSysCallsPosix {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buf, size_t count);
    ssize_t (*write)(int fd, const void* buf, size_t count);
    int (*fsync)(int fd);
    int (*close)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*fstat)(int fd, struct stat* st);
    int (*stat)(const char* path, struct stat* st);
    int (*lstat)(const char* path, struct stat* st);
    int (*fcntl)(int fd, int cmd, int arg);
    int (*fchmod)(int fd, mode_t mode);
    int (*ftruncate)(int fd, off_t length);
    char* (*realpath)(const char* path, char* resolved);
    int (*access)(const char* path, int mode);
};

// The table in force; a test may change entries and must restore them
// (DefaultSysCallsPosix() gives the real ones).
TSysCallsPosix& SysCallsPosix();
const TSysCallsPosix& DefaultSysCallsPosix();

#endif
