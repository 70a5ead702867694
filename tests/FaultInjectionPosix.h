// Makes POSIX system calls fail on demand for the length of a scope.
#pragma once

#ifndef _WIN32

#include "rtl/SysCallsPosix.h"

namespace test {

// Restores the real system calls when the scope ends, whatever a test changed.
class SysCallScope {
public:
    SysCallScope() { SysCallsPosix() = DefaultSysCallsPosix(); }
    ~SysCallScope() { SysCallsPosix() = DefaultSysCallsPosix(); }
    TSysCallsPosix& operator*() { return SysCallsPosix(); }
    TSysCallsPosix* operator->() { return &SysCallsPosix(); }
};

}  // namespace test

#endif
