// The full name of a relative one on Windows: the current folder before it,
// or its drive for a name that starts at a root.
#include "rtl/SysUtils.h"

#include "rtl/Encoding.h"
#include "rtl/win32/SysCalls.h"

#include <string>

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/'; }
}  // namespace

AnsiString ExpandFileName(const AnsiString& fileName) {
    if (fileName.empty())
        return fileName;
    // "C:\x", "C:x" and "\\server\x" name their drive or server already.
    if (fileName.size() >= 2 && (fileName[1] == ':' || (IsSeparator(fileName[0]) && IsSeparator(fileName[1]))))
        return fileName;
    const DWORD size = SysCalls().GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return fileName;
    std::wstring current(size, L'\0');
    const DWORD length = SysCalls().GetCurrentDirectoryW(size, current.data());
    if (length == 0 || length >= size)
        return fileName;
    current.resize(length);
    if (WideFirstNotInCp1252(current.c_str()) != 0)
        return fileName;
    AnsiString folder = WideToCp1252Lossy(current.c_str());
    if (folder.empty())
        return fileName;
    // "\x": the root of the current folder's drive.
    if (IsSeparator(fileName[0]))
        return folder.substr(0, 2) + fileName;
    if (!IsSeparator(folder.back()))
        folder += '\\';
    return folder + fileName;
}
