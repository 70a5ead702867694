// POSIX file backend, the input (rtl/FileIO.h's ReadWholeFile): the file
// opened for reading, read whole, and watched meanwhile (a lease where the
// system grants one, its times and size otherwise) so that a writer is seen.
#include "rtl/FileIO.h"
#include "rtl/posix/FileIO.h"

#include "rtl/Encoding.h"
#include "rtl/ReadBlock.h"
#include "rtl/Signals.h"
#include "rtl/SysUtils.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace posixio;

namespace {

// The input, open for reading, and what tells afterwards whether anyone
// opened it for writing or changed it meanwhile.
class TInputFile {
public:
    TInputFile(const AnsiString& fileName, TFileIdentity* opened) {
        IgnoreLeaseBreaks();  // before the file is open: a lease may be asked for
        // Every part judged as the output's are; then opened in the folder reached.
        TWalked walked;
        if (Walk(Cp1252ToUtf8(fileName), walked) != 0)
            throw EFOpenError(fileName);
        // O_NONBLOCK: a FIFO without a writer must not hang the open.
        constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        if (walked.descriptor >= 0)
            file_ = TFileHandle(Sys().fcntl(walked.descriptor, F_DUPFD_CLOEXEC, 0));  // the same open file
        else
            file_ = TFileHandle(OpenAtRetrying(FdOf(walked.folder), walked.leaf.c_str(),
                                               walked.inProc ? kFlags : kFlags | O_NOFOLLOW));
        if (!file_.IsOpen() || Sys().fstat(FdOf(file_), &before_) != 0 || S_ISDIR(before_.st_mode))
            throw EFOpenError(fileName);
        // Reads from a FIFO with a writer should wait for its data; a
        // descriptor held keeps its holder's flags.
        const int flags = Sys().fcntl(FdOf(file_), F_GETFL, 0);
        if (flags < 0 || (walked.descriptor < 0 && Sys().fcntl(FdOf(file_), F_SETFL, flags & ~O_NONBLOCK) < 0))
            throw EFOpenError(fileName);
        if ((flags & O_ACCMODE) == O_WRONLY)
            throw EFOpenError(fileName);
        // Another user's FIFO found by its name could hold the run for ever,
        // as an output's would (a descriptor given is the caller's choice).
        if (S_ISFIFO(before_.st_mode) && walked.descriptor < 0 && before_.st_uid != Sys().geteuid())
            throw EFOpenError(fileName);
        if (opened)
            *opened = {static_cast<std::uint64_t>(before_.st_dev), static_cast<std::uint64_t>(before_.st_ino), true};
        regular_ = S_ISREG(before_.st_mode);
#ifdef F_SETLEASE
        // Refused while anyone holds the file open for writing; broken by
        // anyone opening it for writing later. Only the file's owner (or a
        // privileged user) gets one, and not on every file system.
        if (regular_) {
            if (Sys().fcntl(FdOf(file_), F_SETLEASE, F_RDLCK) == 0)
                lease_ = true;
            else if (errno == EAGAIN)
                throw EFOpenError(fileName);
        }
#endif
    }

    int Fd() const { return FdOf(file_); }
    // The size the file has at the open; 0 when a stream cannot tell.
    std::size_t Size() const { return regular_ ? static_cast<std::size_t>(before_.st_size) : 0; }

    // Raises the read error when the file may have been written since the open.
    void CheckUnchanged() const {
        if (!regular_)
            return;  // a pipe or a device is a stream: nothing to compare
#ifdef F_SETLEASE
        if (lease_) {
            const int held = Sys().fcntl(Fd(), F_GETLEASE, 0);
            if (held == F_RDLCK)
                return;
            if (held >= 0)
                throw EInOutError(WinError::ReadFault);  // being broken by a writer
        }
#endif
        struct stat after;
        if (Sys().fstat(Fd(), &after) != 0)
            Fail(errno, TDirection::Reading);
        if (after.st_dev != before_.st_dev || after.st_ino != before_.st_ino || after.st_size != before_.st_size ||
            after.st_mtim.tv_sec != before_.st_mtim.tv_sec || after.st_mtim.tv_nsec != before_.st_mtim.tv_nsec ||
            after.st_ctim.tv_sec != before_.st_ctim.tv_sec || after.st_ctim.tv_nsec != before_.st_ctim.tv_nsec)
            throw EInOutError(WinError::ReadFault);
    }

private:
    TFileHandle file_;
    struct stat before_ {};
    bool regular_ = false;
    bool lease_ = false;
};

}  // namespace

TFileBytes ReadWholeFile(const AnsiString& fileName, TFileIdentity* opened) {
    TInputFile input(fileName, opened);
    TReadBlock block(input.Size());
    for (;;) {
        const std::size_t room = block.Room();  // may move the block: before Free()
        const ssize_t n = Retrying([&] { return Sys().read(input.Fd(), block.Free(), room); });
        if (n < 0)
            Fail(errno, TDirection::Reading);
        if (n == 0)
            break;
        block.Filled(static_cast<std::size_t>(n));
    }
    input.CheckUnchanged();
    return block.Take();
}
