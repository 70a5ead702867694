// The recorder's state is global: the table holds plain function pointers.
#include "SysCallRecorder.h"

#include <cerrno>
#include <cstdlib>
#include <map>

namespace faults {
namespace {

struct TState {
    std::vector<TCall> calls;
    std::map<int, std::string> fdPaths;
    int failAt = -1;
    int failErrno = 0;
    bool failed = false;
    std::string failEveryKind;
    int failEveryErrno = 0;
    std::size_t limit = 0;
} g;

const TSysCallsPosix& Real() { return DefaultSysCallsPosix(); }

std::string PathOf(int fd) {
    auto it = g.fdPaths.find(fd);
    return it == g.fdPaths.end() ? "fd " + std::to_string(fd) : it->second;
}

// Notes the call; true when it is the one to fail (errno is then set).
bool Note(const char* kind, std::string path) {
    const int index = static_cast<int>(g.calls.size());
    g.calls.push_back({kind, std::move(path)});
    if (index == g.failAt) {
        g.failed = true;
        errno = g.failErrno;
        return true;
    }
    if (!g.failEveryKind.empty() && g.failEveryKind == kind) {
        errno = g.failEveryErrno;
        return true;
    }
    return false;
}

int Open(const char* path, int flags, mode_t mode) {
    if (Note("open", path))
        return -1;
    const int fd = Real().open(path, flags, mode);
    if (fd >= 0)
        g.fdPaths[fd] = path;
    return fd;
}
ssize_t Read(int fd, void* buf, size_t count) {
    if (Note("read", PathOf(fd)))
        return -1;
    return Real().read(fd, buf, g.limit && count > g.limit ? g.limit : count);
}
ssize_t Write(int fd, const void* buf, size_t count) {
    if (Note("write", PathOf(fd)))
        return -1;
    return Real().write(fd, buf, g.limit && count > g.limit ? g.limit : count);
}
// Durability is not what these tests look at; a real sync per run would
// make the matrix wait on the disk hundreds of times.
int Fsync(int fd) { return Note("fsync", PathOf(fd)) ? -1 : 0; }
int Close(int fd) {
    // A close that reports an error has released the descriptor all the same.
    const bool fail = Note("close", PathOf(fd));
    g.fdPaths.erase(fd);
    const int saved = errno;
    const int result = Real().close(fd);
    if (fail) {
        errno = saved;
        return -1;
    }
    return result;
}
int Rename(const char* from, const char* to) { return Note("rename", from) ? -1 : Real().rename(from, to); }
int Unlink(const char* path) { return Note("unlink", path) ? -1 : Real().unlink(path); }
int Fstat(int fd, struct stat* st) { return Note("fstat", PathOf(fd)) ? -1 : Real().fstat(fd, st); }
int Stat(const char* path, struct stat* st) { return Note("stat", path) ? -1 : Real().stat(path, st); }
int Lstat(const char* path, struct stat* st) { return Note("lstat", path) ? -1 : Real().lstat(path, st); }
int Fcntl(int fd, int cmd, int arg) { return Note("fcntl", PathOf(fd)) ? -1 : Real().fcntl(fd, cmd, arg); }
int Fchmod(int fd, mode_t mode) { return Note("fchmod", PathOf(fd)) ? -1 : Real().fchmod(fd, mode); }
int Ftruncate(int fd, off_t length) {
    return Note("ftruncate", PathOf(fd)) ? -1 : Real().ftruncate(fd, length);
}
char* Realpath(const char* path, char* resolved) {
    return Note("realpath", path) ? nullptr : Real().realpath(path, resolved);
}
int Access(const char* path, int mode) { return Note("access", path) ? -1 : Real().access(path, mode); }

}  // namespace

TSysCallRecorder::TSysCallRecorder() {
    g = TState{};
    TSysCallsPosix& t = SysCallsPosix();
    t = DefaultSysCallsPosix();
    t.open = Open;
    t.read = Read;
    t.write = Write;
    t.fsync = Fsync;
    t.close = Close;
    t.rename = Rename;
    t.unlink = Unlink;
    t.fstat = Fstat;
    t.stat = Stat;
    t.lstat = Lstat;
    t.fcntl = Fcntl;
    t.fchmod = Fchmod;
    t.ftruncate = Ftruncate;
    t.realpath = Realpath;
    t.access = Access;
}

TSysCallRecorder::~TSysCallRecorder() {
    SysCallsPosix() = DefaultSysCallsPosix();
    g = TState{};
}

void TSysCallRecorder::FailCall(int index, int err) {
    g.calls.clear();
    g.failAt = index;
    g.failErrno = err;
    g.failed = false;
}

void TSysCallRecorder::FailEvery(const std::string& kind, int err) {
    g.failEveryKind = kind;
    g.failEveryErrno = err;
}

void TSysCallRecorder::LimitTransfers(std::size_t bytes) { g.limit = bytes; }

const std::vector<TCall>& TSysCallRecorder::Calls() const { return g.calls; }
bool TSysCallRecorder::Failed() const { return g.failed; }

}  // namespace faults
