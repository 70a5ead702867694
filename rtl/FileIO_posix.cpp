// POSIX file backend: whole-file input, and output written to a temporary
// file beside the target and renamed over it once complete.
// Names arrive as Windows-1252 and reach the system as UTF-8; errno values
// become the Windows codes that choose the user's message.
#include "rtl/FileIO.h"

#include "rtl/Encoding.h"
#include "rtl/SysCallsPosix.h"
#include "rtl/SysUtils.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace {

int FcntlInt(int fd, int cmd, int arg) { return ::fcntl(fd, cmd, arg); }
int OpenMode(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

const TSysCallsPosix kDefault = {
    OpenMode, ::read, ::write, ::fsync, ::close, ::rename, ::unlink, ::fstat,
    ::stat, ::lstat, FcntlInt, ::fchmod, ::ftruncate, ::realpath, ::access,
};
TSysCallsPosix gSys = kDefault;

enum class TDirection { Reading, Writing };

std::string ParentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// ENOENT names a missing file (2) or a missing folder on the way (3).
int WinCode(int err, TDirection direction, const std::string& path) {
    switch (err) {
    case ENOENT: {
        struct stat st;
        const std::string parent = ParentOf(path);
        return gSys.stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? WinError::FileNotFound
                                                                            : WinError::PathNotFound;
    }
    case ENOTDIR:
    case ELOOP: return WinError::PathNotFound;
    case EMFILE:
    case ENFILE: return WinError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return WinError::AccessDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return WinError::DiskFull;
    case ETXTBSY:
    case EBUSY: return WinError::SharingViolation;
    case ENAMETOOLONG: return WinError::FilenameExcedRange;
    default:
        // A raw errno would read as an unrelated Windows code (EIO is 5).
        return direction == TDirection::Writing ? WinError::WriteFault : WinError::ReadFault;
    }
}

[[noreturn]] void Fail(int err, TDirection direction, const std::string& path) {
    throw EInOutError(WinCode(err, direction, path));
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do fd = gSys.open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Writes everything or returns false with errno set.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = gSys.write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string TemporaryName(const std::string& dir, const std::string& base) {
    static std::atomic<unsigned> counter{0};
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::random_device entropy;
    std::mt19937 gen(entropy() ^ (static_cast<unsigned>(::getpid()) << 8) ^ counter++);
    std::string suffix(6, '0');
    for (char& c : suffix)
        c = kDigits[gen() % 36];
    // Room for the decoration within a file name's 255 bytes.
    const std::string shortBase = base.substr(0, 200);
    return (dir == "/" ? "" : dir) + "/." + shortBase + ".rivo2quildo-" + suffix + ".tmp";
}

}  // namespace

TSysCallsPosix& SysCallsPosix() { return gSys; }
const TSysCallsPosix& DefaultSysCallsPosix() { return kDefault; }

namespace {

// Opens the input for reading; a folder is refused. Gives the descriptor and
// the size the file has now.
int OpenInput(const AnsiString& fileName, const std::string& path, std::size_t& size) {
    // O_NONBLOCK: a FIFO without a writer must not hang the open.
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK, 0);
    if (fd < 0)
        throw EFOpenError(fileName);
    struct stat st;
    // Reads from a FIFO with a writer should wait for its data.
    int flags = -1;
    if (gSys.fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || (flags = gSys.fcntl(fd, F_GETFL, 0)) < 0 ||
        gSys.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        gSys.close(fd);
        throw EFOpenError(fileName);
    }
    size = S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0;
    return fd;
}

// Reads from fd to its end, one read call per large block.
TFileBytes ReadToEnd(int fd, std::size_t expected, const std::string& path) {
    TReadBlock block(expected);
    for (;;) {
        const std::size_t room = block.Room();
        const ssize_t n = gSys.read(fd, block.Free(), room);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno, TDirection::Reading, path);
        }
        if (n == 0)
            return block.Take();
        block.Filled(static_cast<std::size_t>(n));
    }
}

}  // namespace

TFileBytes ReadWholeFile(const AnsiString& fileName) {
    const std::string path = Cp1252ToUtf8(fileName);
    std::size_t size = 0;
    struct TCloser {
        int fd;
        ~TCloser() { gSys.close(fd); }
    } closer{OpenInput(fileName, path, size)};
    return ReadToEnd(closer.fd, size, path);
}

struct TOutputFile::Impl {
    std::string target;      // the file replaced at Commit
    std::string temporary;   // empty when writing the target directly
    int fd = -1;
    bool direct = false;     // target written in place at Commit
    bool createdTarget = false;
    bool regular = true;
    std::string pending;     // the buffer; in direct mode, the whole content

    void Flush() {
        if (!pending.empty() && !WriteAll(fd, pending.data(), pending.size()))
            Fail(errno, TDirection::Writing, target);
        pending.clear();
    }
};

TOutputFile::TOutputFile(const AnsiString& fileName) : impl_(std::make_unique<Impl>()) {
    Impl& d = *impl_;
    const std::string path = Cp1252ToUtf8(fileName);
    d.target = path;

    struct stat st;
    bool exists = gSys.stat(path.c_str(), &st) == 0;
    if (!exists) {
        if (errno != ENOENT)
            Fail(errno, TDirection::Writing, path);
        struct stat lst;
        const bool linkStands = gSys.lstat(path.c_str(), &lst) == 0;
        // Unsure whether a link stands there: a rename could replace it.
        if (!linkStands && errno != ENOENT)
            Fail(errno, TDirection::Writing, path);
        if (linkStands) {
            // A dangling link: create what it points to, as opening it would.
            d.fd = OpenRetrying(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
            if (d.fd < 0)
                Fail(errno, TDirection::Writing, path);
            d.direct = true;
            d.createdTarget = true;
            if (char* resolved = gSys.realpath(path.c_str(), nullptr)) {
                d.target = resolved;  // what to remove if the run fails
                std::free(resolved);
            }
            return;
        }
    }

    mode_t mode = 0666;
    std::string dir = ParentOf(path);
    std::string base = BaseOf(path);
    if (exists) {
        if (S_ISDIR(st.st_mode))
            throw EInOutError(WinError::AccessDenied);
        // Check that the file may be written, without changing it.
        d.fd = OpenRetrying(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK, 0);
        if (d.fd < 0)
            Fail(errno, TDirection::Writing, path);
        d.regular = S_ISREG(st.st_mode);
        if (!d.regular || st.st_nlink > 1) {
            // A device, a pipe, or a file with other names: only writing
            // into it keeps what those rely on.
            const int flags = gSys.fcntl(d.fd, F_GETFL, 0);
            if (flags >= 0)
                gSys.fcntl(d.fd, F_SETFL, flags & ~O_NONBLOCK);
            d.direct = true;
            return;
        }
        gSys.close(d.fd);
        d.fd = -1;
        // Replace the file a link points to, not the link: without the
        // resolved name the rename would put a plain file in the link's place.
        char* resolved = gSys.realpath(path.c_str(), nullptr);
        if (!resolved)
            Fail(errno, TDirection::Writing, path);
        d.target = resolved;
        std::free(resolved);
        dir = ParentOf(d.target);
        base = BaseOf(d.target);
        mode = st.st_mode & 07777;
    }

    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = TemporaryName(dir, base);
        d.fd = OpenRetrying(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (d.fd >= 0) {
            d.temporary = std::move(candidate);
            break;
        }
        if (errno == EEXIST)
            continue;
        const int err = errno;
        if (exists && (err == EACCES || err == EPERM || err == EROFS)) {
            // The folder refuses new files but the file itself is writable.
            d.fd = OpenRetrying(path.c_str(), O_WRONLY | O_CLOEXEC, 0);
            if (d.fd < 0)
                Fail(errno, TDirection::Writing, path);
            d.target = path;
            d.direct = true;
            return;
        }
        Fail(err, TDirection::Writing, path);
    }
    if (d.fd < 0)
        Fail(EEXIST, TDirection::Writing, path);
    // Same permission bits as the former file, or as a new file would get.
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (gSys.fchmod(d.fd, mode) != 0) {
        const int err = errno;
        gSys.close(d.fd);
        d.fd = -1;
        gSys.unlink(d.temporary.c_str());
        d.temporary.clear();
        Fail(err, TDirection::Writing, path);
    }
    d.pending.reserve(BufferSize);
}

TOutputFile::~TOutputFile() {
    Impl& d = *impl_;
    if (d.fd >= 0)
        gSys.close(d.fd);
    if (!d.temporary.empty())
        gSys.unlink(d.temporary.c_str());
    else if (d.createdTarget)
        gSys.unlink(d.target.c_str());
}

void TOutputFile::Write(const char* data, std::size_t size) {
    Impl& d = *impl_;
    if (!d.direct && d.pending.size() + size > BufferSize) {
        d.Flush();
        if (size >= BufferSize) {
            if (!WriteAll(d.fd, data, size))
                Fail(errno, TDirection::Writing, d.target);
            return;
        }
    }
    d.pending.append(data, size);
}

char* TOutputFile::Reserve(std::size_t n) {
    Impl& d = *impl_;
    if (!d.direct && d.pending.size() + n > BufferSize)
        d.Flush();
    const std::size_t at = d.pending.size();
    d.pending.resize(at + n);
    return d.pending.data() + at;
}

void TOutputFile::Commit() {
    Impl& d = *impl_;
    if (d.direct) {
        if (d.regular && gSys.ftruncate(d.fd, 0) != 0)
            Fail(errno, TDirection::Writing, d.target);
        d.Flush();
        if (d.regular && gSys.fsync(d.fd) != 0)
            Fail(errno, TDirection::Writing, d.target);
    } else {
        d.Flush();
        if (gSys.fsync(d.fd) != 0)
            Fail(errno, TDirection::Writing, d.target);
    }
    const int fd = d.fd;
    d.fd = -1;
    if (gSys.close(fd) != 0 && errno != EINTR)
        Fail(errno, TDirection::Writing, d.target);
    d.createdTarget = false;
    if (d.direct)
        return;
    if (gSys.rename(d.temporary.c_str(), d.target.c_str()) != 0)
        Fail(errno, TDirection::Writing, d.target);
    d.temporary.clear();
    // Makes the rename itself durable. The new content is in place already,
    // so a folder that cannot be synced is no failure of the conversion.
    const std::string dir = ParentOf(d.target);
    const int dirFd = OpenRetrying(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dirFd >= 0) {
        gSys.fsync(dirFd);
        gSys.close(dirFd);
    }
}
