// The full name of a relative one on POSIX: the current folder, as getcwd
// gives it, before the name.
#include "rtl/SysUtils.h"

#include "rtl/Encoding.h"
#include "rtl/posix/SysCalls.h"

#include <string>

namespace {
constexpr std::size_t kLongestFolder = std::size_t{1} << 20;  // beyond any path the system takes
}  // namespace

AnsiString ExpandFileName(const AnsiString& fileName) {
    if (fileName.empty() || fileName[0] == '/')
        return fileName;
    std::string current(4096, '\0');
    while (SysCalls().getcwd(current.data(), current.size()) != 0) {
        if (errno != ERANGE || current.size() >= kLongestFolder)
            return fileName;
        current.resize(current.size() * 2);
    }
    current.resize(current.find('\0'));
    AnsiString folder;
    if (!Utf8ToCp1252(current, folder) || folder.empty())
        return fileName;
    if (folder.back() != '/')
        folder += '/';
    return folder + fileName;
}
