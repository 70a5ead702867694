// Makes system calls fail on demand for the length of a scope, on the
// system of the build (rtl/SysCallsPosix.h or rtl/SysCallsWin32.h).
#pragma once

#ifdef _WIN32
#include "rtl/SysCallsWin32.h"
#else
#include "rtl/SysCallsPosix.h"
#endif

namespace test {

// Every entry is the system's own at the start and again at the end of the
// scope, whatever a test changed.
class SysCallScope {
public:
    SysCallScope() { SysCalls().Reset(); }
    ~SysCallScope() { SysCalls().Reset(); }
    SysCallScope(const SysCallScope&) = delete;
    SysCallScope& operator=(const SysCallScope&) = delete;
    TSysCalls& operator*() { return SysCalls(); }
    TSysCalls* operator->() { return &SysCalls(); }
};

}  // namespace test
