// POSIX file backend, the open-file places (rtl/posix/FileIO.h's
// TDescriptorPlace and TOpenFilePlace): the program's own descriptor, or a
// name in /proc, written in place as the file was opened (to append or not).
#include "rtl/posix/FileIO.h"

#include "rtl/SysUtils.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace posixio {

TOutputKind TDescriptorPlace::Check(TFileHandle& existing) {
    // The same open file, not a reopen: whoever opened it, whatever it is.
    existing = TFileHandle(Sys().fcntl(descriptor_, F_DUPFD_CLOEXEC, 0));
    if (!existing.IsOpen())
        Fail(errno == EBADF ? ENOENT : errno, TDirection::Writing);  // no such descriptor
    struct stat st;
    if (Sys().fstat(FdOf(existing), &st) != 0)
        Fail(errno, TDirection::Writing);
    if (S_ISDIR(st.st_mode))
        Fail(EISDIR, TDirection::Writing);
    // Its flags are the holder's: they tell `>> log` and a read-only descriptor.
    const int flags = Sys().fcntl(FdOf(existing), F_GETFL, 0);
    if (flags < 0)
        Fail(errno, TDirection::Writing);
    if ((flags & O_ACCMODE) == O_RDONLY)
        Fail(EACCES, TDirection::Writing);
    kind_ = !S_ISREG(st.st_mode) ? TOutputKind::Device
            : (flags & O_APPEND) ? TOutputKind::AppendedFile
                                 : TOutputKind::RewrittenFile;
    return kind_;
}

void TDescriptorPlace::OpenForWriting(TFileHandle& existing) {
    // Open for writing already; a file rewritten starts at its start, as a
    // reopen would (the offset is shared with the holder: moved only now).
    if (kind_ == TOutputKind::RewrittenFile && Sys().lseek(FdOf(existing), 0, SEEK_SET) != 0)
        Fail(errno, TDirection::Writing);
}

TOutputKind TOpenFilePlace::Check(TFileHandle& existing) {
    existing = TFileHandle(
        OpenAtRetrying(FdOf(folder_), leaf_.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!existing.IsOpen())
        Fail(errno, TDirection::Writing);
    struct stat st;
    if (Sys().fstat(FdOf(existing), &st) != 0)
        Fail(errno, TDirection::Writing);
    // `>> log`: the descriptor's own flags tell, and only they may.
    const bool appends = S_ISREG(st.st_mode) && HolderAppends();
    const int flags = Sys().fcntl(FdOf(existing), F_GETFL, 0);
    if (flags < 0 ||
        Sys().fcntl(FdOf(existing), F_SETFL, (flags & ~O_NONBLOCK) | (appends ? O_APPEND : 0)) < 0)
        Fail(errno, TDirection::Writing);
    if (!S_ISREG(st.st_mode))
        return TOutputKind::Device;
    return appends ? TOutputKind::AppendedFile : TOutputKind::RewrittenFile;
}

// Whether the descriptor the name stands for was opened to append,
// from "flags:" in its fdinfo; not knowing is a failure.
bool TOpenFilePlace::HolderAppends() {
    const std::string info = "../fdinfo/" + leaf_;
    TFileHandle file(OpenAtRetrying(FdOf(folder_), info.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.IsOpen())
        Fail(errno, TDirection::Writing);
    char text[512];
    std::size_t size = 0;
    for (;;) {
        const ssize_t n = Retrying([&] { return Sys().read(FdOf(file), text + size, sizeof text - 1 - size); });
        if (n < 0)
            Fail(errno, TDirection::Writing);
        if (n == 0 || (size += static_cast<std::size_t>(n)) == sizeof text - 1)
            break;
    }
    text[size] = '\0';
    const char* flags = std::strstr(text, "flags:");
    if (!flags)
        Fail(EIO, TDirection::Writing);
    return (std::strtoul(flags + 6, nullptr, 8) & O_APPEND) != 0;
}

}  // namespace posixio
