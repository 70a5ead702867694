// The recorder's state is global: the table holds plain function pointers,
// one wrapper per entry, made from the entry's type and its index.
#include "SysCallRecorder.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <tuple>
#include <type_traits>

namespace faults {
namespace {

struct TState {
    std::vector<TCall> calls;
    std::map<std::intptr_t, std::string> paths;  // descriptor or handle -> file
    int failAt = -1;
    long failError = 0;
    bool failed = false;
    std::string failEveryKind;
    long failEveryError = 0;
    std::size_t limit = 0;
} g;

// Each entry's name and the system's own call, by index in the table.
struct TEntry {
    const char* name;
    void (*real)();
};
TEntry gEntries[64];

bool Is(const char* name, const char* a, const char* b) { return !std::strcmp(name, a) || !std::strcmp(name, b); }

#ifdef _WIN32
void SetError(long err) { ::SetLastError(static_cast<DWORD>(err)); }
template <class R>
R FailValue() {
    if constexpr (std::is_same_v<R, HANDLE>)
        return INVALID_HANDLE_VALUE;
    else if constexpr (!std::is_void_v<R>)
        return R(0);  // FALSE, FILE_TYPE_UNKNOWN, an empty path
}
std::intptr_t Key(HANDLE h) { return reinterpret_cast<std::intptr_t>(h); }
template <class R>
bool Opened(R r) {
    if constexpr (std::is_same_v<R, HANDLE>)
        return r != INVALID_HANDLE_VALUE;
    return false;
}
std::string PathOf(std::intptr_t key) {
    auto it = g.paths.find(key);
    return it == g.paths.end() ? "?" : it->second;
}
std::string Narrow(LPCWSTR w) {
    std::string s;
    for (; *w; ++w)
        s += static_cast<char>(*w);
    return s;
}
template <class... R>
std::string Describe(LPCWSTR name, R...) {
    return Narrow(name);
}
template <class... R>
std::string Describe(HANDLE h, R...) {
    return PathOf(Key(h));
}
inline std::string Describe(DWORD) { return ""; }
inline std::string Describe(DWORD, LPWSTR) { return ""; }  // the current folder
bool NamesNoFile(const char*) { return false; }
const char* const kOpen = "CreateFileW";
const char* const kClose = "CloseHandle";
const char* const kRead = "ReadFile";
const char* const kWrite = "WriteFile";
const char* const kPause = "Sleep";
const char* const kSync = "";  // flushed for real: cheap enough under Wine
#else
void SetError(long err) { errno = static_cast<int>(err); }
template <class R>
R FailValue() {
    if constexpr (std::is_pointer_v<R>)
        return static_cast<R>(MAP_FAILED);  // mmap's, the one entry that gives a pointer
    else if constexpr (!std::is_void_v<R>)
        return R(-1);
}
std::intptr_t Key(int fd) { return fd; }
template <class R>
bool Opened(R r) {
    if constexpr (std::is_integral_v<R>)
        return r >= 0;
    return false;
}
std::string PathOf(std::intptr_t key) {
    if (key == AT_FDCWD)
        return ".";
    auto it = g.paths.find(key);
    return it == g.paths.end() ? "fd " + std::to_string(key) : it->second;
}
template <class... R>
std::string Describe(int dir, const char* name, R...) {
    if (dir == AT_FDCWD || name[0] == '/')
        return name;
    const std::string folder = PathOf(dir);
    if (!*name)
        return folder;  // the descriptor itself (AT_EMPTY_PATH, a link opened as a path)
    return folder + (folder.back() == '/' ? "" : "/") + name;
}
template <class... R>
std::string Describe(int fd, R...) {
    return PathOf(Key(fd));
}
// Memory, the process's mask, its user: no file.
template <class T, class... R>
std::string Describe(T*, R...) {
    return "";
}
inline std::string Describe() { return ""; }
// Entries whose first number is a signal, a mask's operation or a setting's name.
bool NamesNoFile(const char* kind) {
    for (const char* k : {"sigaction", "pthread_sigmask", "raise", "_exit", "sysconf"})
        if (!std::strcmp(kind, k))
            return true;
    return false;
}
const char* const kOpen = "openat";
const char* const kClose = "close";
const char* const kRead = "read";
const char* const kWrite = "write";
const char* const kPause = "";
// Durability is not what these tests look at; a real sync per run would
// make the matrix wait on the disk hundreds of times.
const char* const kSync = "fsync";
#endif

// A descriptor's or handle's key; other arguments have none.
template <class T>
std::intptr_t KeyOf(T x) {
#ifdef _WIN32
    if constexpr (std::is_same_v<T, HANDLE>)
        return Key(x);
#else
    if constexpr (std::is_integral_v<T>)
        return Key(static_cast<int>(x));
#endif
    return -2;
}

// Notes the call; true when it is the one to fail (the error is then set).
bool Note(const char* kind, std::string path) {
    const int index = static_cast<int>(g.calls.size());
    g.calls.push_back({kind, std::move(path)});
    if (index == g.failAt) {
        g.failed = true;
        SetError(g.failError);
        return true;
    }
    if (!g.failEveryKind.empty() && g.failEveryKind == kind) {
        SetError(g.failEveryError);
        return true;
    }
    return false;
}

template <std::size_t I, class R, class... A>
R Recorded(A... a) {
    const TEntry& entry = gEntries[I];
    auto real = reinterpret_cast<R (*)(A...)>(entry.real);
    const std::string path = NamesNoFile(entry.name) ? std::string() : Describe(a...);
    const bool fail = Note(entry.name, path);
    std::tuple<A...> args(a...);
    if constexpr (sizeof...(A) == 1 && !std::is_void_v<R>) {
        if (!std::strcmp(entry.name, kClose)) {
            // A close that reports an error has released the descriptor all the same.
            g.paths.erase(KeyOf(std::get<0>(args)));
            const R result = std::apply(real, args);
            if (!fail)
                return result;
            SetError(g.failError);
            return FailValue<R>();
        }
    }
    if (fail)
        return FailValue<R>();
    if (!std::strcmp(entry.name, kPause))
        return R();  // the pauses between tries cost nothing here
    if (!std::strcmp(entry.name, kSync)) {
        if constexpr (!std::is_void_v<R>)
            return R(0);
    }
    if constexpr (sizeof...(A) >= 3) {
        using TCount = std::tuple_element_t<2, std::tuple<A...>>;
        if constexpr (std::is_integral_v<TCount>) {
            if (g.limit && Is(entry.name, kRead, kWrite) && static_cast<std::size_t>(std::get<2>(args)) > g.limit)
                std::get<2>(args) = static_cast<TCount>(g.limit);
        }
    }
    if constexpr (std::is_void_v<R>) {
        std::apply(real, args);
    } else {
        const R result = std::apply(real, args);
        if (!std::strcmp(entry.name, kOpen) && Opened(result))
            g.paths[KeyOf(result)] = path;
        return result;
    }
}

template <std::size_t I, class R, class... A>
void Install(TSysCall<R(A...)>& entry) {
    static_assert(I < sizeof gEntries / sizeof gEntries[0]);
    gEntries[I] = {entry.name, reinterpret_cast<void (*)()>(entry.real)};
    entry = &Recorded<I, R, A...>;
}

}  // namespace

#ifndef _WIN32
// The process's signal state, as a run found it: a failed call that would
// have put it back leaves the next test as it was all the same.
struct TSignalState {
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ, SIGPIPE, SIGIO};
    struct sigaction actions[std::size(kSignals)];
    sigset_t mask;

    void Save() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], nullptr, &actions[i]);
        ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    }
    void Restore() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i)
            ::sigaction(kSignals[i], &actions[i], nullptr);
        ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    }
} gSignals;
#endif

TSysCallRecorder::TSysCallRecorder() {
    g = TState{};
#ifndef _WIN32
    gSignals.Save();
#endif
    SysCalls().Reset();
    SysCalls().ForEach([](auto& entry, auto index) { Install<decltype(index)::value>(entry); });
}

TSysCallRecorder::~TSysCallRecorder() {
    SysCalls().Reset();
#ifndef _WIN32
    gSignals.Restore();
#endif
    g = TState{};
}

void TSysCallRecorder::FailCall(int index, long err) {
    g.calls.clear();
    g.failAt = index;
    g.failError = err;
    g.failed = false;
}

void TSysCallRecorder::FailEvery(const std::string& kind, long err) {
    g.failEveryKind = kind;
    g.failEveryError = err;
}

void TSysCallRecorder::LimitTransfers(std::size_t bytes) { g.limit = bytes; }

const std::vector<TCall>& TSysCallRecorder::Calls() const { return g.calls; }
bool TSysCallRecorder::Failed() const { return g.failed; }

}  // namespace faults
