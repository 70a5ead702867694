// SameFile on Windows, by the names: spelt alike, or one volume serial
// number and file index, read from a handle opened for no access, which no
// sharing mode refuses.
#include "rtl/FileIdentity.h"

#include "rtl/Encoding.h"
#include "rtl/win32/SysCalls.h"

namespace {
bool Identify(const AnsiString& name, BY_HANDLE_FILE_INFORMATION& info) {
    TSysCalls& sys = SysCalls();
    // FILE_FLAG_BACKUP_SEMANTICS: a folder opens too, and is then itself.
    const HANDLE h = sys.CreateFileW(Cp1252ToWide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE |
                                     FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool known = sys.GetFileInformationByHandle(h, &info) != 0;
    sys.CloseHandle(h);
    return known;
}
}  // namespace

bool SameFile(const TFileIdentity&, const AnsiString& first, const AnsiString& second) {
    if (first == second)
        return true;
    BY_HANDLE_FILE_INFORMATION a{}, b{};
    return Identify(first, a) && Identify(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}
