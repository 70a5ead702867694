// Small file systems made full on purpose, for the disk-full tests.
#pragma once

#include "TestSupport.h"

#include <cstddef>
#include <string>
#include <sys/statvfs.h>

namespace test {

// Leaves about `room` bytes free on the file system of `folder`.
inline bool FillLeaving(const fs::path& folder, std::size_t room) {
    struct statvfs st;
    if (::statvfs(folder.c_str(), &st) != 0)
        return false;
    const std::size_t free = static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
    if (free > room)
        WriteBytes(folder / "filler", std::string(free - room, 'z'));
    return true;
}

}  // namespace test
