// The Win32 system-call table.
#ifdef _WIN32

#include "rtl/SysCallsWin32.h"

TSysCalls& SysCalls() {
    static TSysCalls table;
    return table;
}

#endif
