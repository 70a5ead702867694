// SameFile on POSIX: device and inode, links followed as opening would.
#include "rtl/FileIdentity.h"

#include "rtl/Encoding.h"
#include "rtl/posix/SysCalls.h"

#include <string>

namespace {
bool Identify(const AnsiString& name, struct stat& st) {
    // "-" as the run's output takes it.
    const std::string path = name == "-" ? std::string("/proc/self/fd/1") : Cp1252ToUtf8(name);
    return Retrying([&] { return SysCalls().fstatat(AT_FDCWD, path.c_str(), &st, 0); }) == 0;
}
}  // namespace

bool SameFile(const AnsiString& first, const AnsiString& second) {
    if (first == second)
        return true;
    struct stat a {}, b {};
    return Identify(first, a) && Identify(second, b) && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
