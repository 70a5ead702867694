// The Win32 system-call table.
#ifdef _WIN32

#include "rtl/win32/SysCalls.h"

TSysCalls& SysCalls() {
    static TSysCalls table;
    return table;
}

#endif
