// Makes Win32 system calls fail on demand for the length of a scope.
#pragma once

#ifdef _WIN32

#include "rtl/SysCallsWin32.h"

namespace test {

// Restores the real system calls when the scope ends, whatever a test changed.
class SysCallScopeWin32 {
public:
    SysCallScopeWin32() { SysCallsWin32() = DefaultSysCallsWin32(); }
    ~SysCallScopeWin32() { SysCallsWin32() = DefaultSysCallsWin32(); }
    TSysCallsWin32& operator*() { return SysCallsWin32(); }
    TSysCallsWin32* operator->() { return &SysCallsWin32(); }
};

}  // namespace test

#endif
