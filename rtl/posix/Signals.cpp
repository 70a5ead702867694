// POSIX signal handling for rtl/Signals.h. The handler only walks a list
// made beforehand, which changes only while this thread holds the cleaning
// signals, and calls async-signal-safe functions (through SysCalls()).
#ifndef _WIN32

#include "rtl/Signals.h"

#include "rtl/posix/SysCalls.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TSysCalls& Sys() { return SysCalls(); }

constexpr int kCleaning[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCleaningCount = sizeof kCleaning / sizeof kCleaning[0];

// What the output signals keep for the cleaning signals.
struct TOutputState {
    // The registered temporaries, any number of them (tests make several
    // outputs at once; the program has one).
    TOutputSignals::TEntry* volatile first = nullptr;
    // Set once an output is in place: the run has done its work, and a
    // signal from then on ends it as a finished conversion, also after the
    // last scope (the command line still writes its warnings).
    std::atomic<bool> committed{false};
    int scopes = 0;
    // The handlers stay once an output is committed: `former` then still
    // holds the actions from before the first scope.
    bool lingering = false;
    bool installed[kCleaningCount] = {};
    struct sigaction former[kCleaningCount];
};

// A signal ignored while at least one scope asks for it, its former action
// back when the last one ends.
struct TIgnoredSignal {
    const int sig;
    int scopes = 0;
    bool set = false;
    struct sigaction former {};

    // Tried again by the next scope when the system refused it.
    void Enter() {
        ++scopes;
        if (set)
            return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        set = Sys().sigaction(sig, &ignore, &former) == 0;
    }
    void Leave() {
        if (--scopes == 0 && set) {
            Sys().sigaction(sig, &former, nullptr);
            set = false;
        }
    }
};

// The process's signal state as this file changes it, in one place.
struct TSignalsState {
    TOutputState output;
    // An oversized write fails with EFBIG, a write to a closed pipe with
    // EPIPE: errors with a message, not a silent end.
    TIgnoredSignal xfsz{SIGXFSZ};
    TIgnoredSignal pipe{SIGPIPE};
    // Ignored, a lease break is dropped when sent: none can wait to be
    // delivered after the former action is back. The break is read with
    // F_GETLEASE.
    TIgnoredSignal lease{SIGIO};
} gSignals;

void RemoveTemporaries(int sig) {
    const int savedErrno = errno;
    bool removed = false;
    for (const TOutputSignals::TEntry* e = gSignals.output.first; e; e = e->next) {
        if (e->name)
            Sys().unlinkat(e->folder, e->name.get(), 0);
        struct stat st;
        if (e->cutFd >= 0 && Sys().fstat(e->cutFd, &st) == 0 && st.st_size == e->cutEnd)
            Sys().ftruncate(e->cutFd, e->cutLength);
        removed = true;
    }
    if (!removed && gSignals.output.committed.load(std::memory_order_acquire))
        Sys()._exit(0);
    // End as the signal would have: its former action, raised again and
    // delivered as soon as this handler returns.
    for (int i = 0; i < kCleaningCount; ++i)
        if (kCleaning[i] == sig)
            Sys().sigaction(sig, &gSignals.output.former[i], nullptr);
    Sys().raise(sig);
    errno = savedErrno;
}

}  // namespace

TOutputSignals::TOutputSignals() {
    gSignals.xfsz.Enter();
    gSignals.pipe.Enter();
    if (gSignals.output.scopes++ > 0)
        return;
    gSignals.output.committed.store(false, std::memory_order_release);
    struct sigaction clean {};
    clean.sa_handler = RemoveTemporaries;
    sigemptyset(&clean.sa_mask);
    for (int sig : kCleaning)
        sigaddset(&clean.sa_mask, sig);
    for (int i = 0; i < kCleaningCount; ++i) {
        struct sigaction now;
        const bool read = Sys().sigaction(kCleaning[i], nullptr, &now) == 0;
        // A finished run's handlers may still stand: the actions from before
        // it stay the former ones.
        if (!gSignals.output.lingering) {
            gSignals.output.installed[i] = false;
            if (!read)
                continue;
            gSignals.output.former[i] = now;
            // A signal the program was started ignoring (nohup) stays ignored.
            if (!(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
                continue;
        } else if (!gSignals.output.installed[i]) {
            continue;
        }
        gSignals.output.installed[i] = Sys().sigaction(kCleaning[i], &clean, nullptr) == 0;
    }
    gSignals.output.lingering = false;
}

TOutputSignals::~TOutputSignals() {
    Forget();
    if (--gSignals.output.scopes == 0) {
        if (gSignals.output.committed.load(std::memory_order_acquire)) {
            // The output is in place: what the program does next (its
            // warnings) ends, on these signals, as a finished conversion.
            gSignals.output.lingering = true;
        } else {
            for (int i = 0; i < kCleaningCount; ++i)
                if (gSignals.output.installed[i])
                    Sys().sigaction(kCleaning[i], &gSignals.output.former[i], nullptr);
        }
    }
    gSignals.pipe.Leave();
    gSignals.xfsz.Leave();
}

namespace {

// Both only while the cleaning signals are held.
void Link(TOutputSignals::TEntry& e) {
    if (e.linked)
        return;
    e.previous = nullptr;
    e.next = gSignals.output.first;
    if (e.next)
        e.next->previous = &e;
    gSignals.output.first = &e;
    e.linked = true;
}

void Unlink(TOutputSignals::TEntry& e) {
    if (!e.linked)
        return;
    if (e.previous)
        e.previous->next = e.next;
    else
        gSignals.output.first = e.next;
    if (e.next)
        e.next->previous = e.previous;
    e.next = e.previous = nullptr;
    e.linked = false;
}

}  // namespace

void TOutputSignals::Register(int folder, const char* name) {
    // Made whole before the handler can see it.
    const std::size_t length = std::strlen(name);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), name, length + 1);
    const TCleaningSignalsHeld held;
    entry_.folder = folder;
    entry_.name.swap(copy);  // a former name is freed once out of the handler's sight
    Link(entry_);
}

void TOutputSignals::CutBackOnSignal(int fd, off_t length, off_t end) noexcept {
    if (entry_.linked && entry_.cutFd == fd && entry_.cutLength == length) {
        entry_.cutEnd = end;  // as each write ends: the handler reads one whole value
        return;
    }
    const TCleaningSignalsHeld held;
    entry_.cutFd = fd;
    entry_.cutLength = length;
    entry_.cutEnd = end;
    Link(entry_);
}

void TOutputSignals::ForgetCutBack() noexcept {
    const TCleaningSignalsHeld held;
    entry_.cutFd = -1;
    if (!entry_.name)
        Unlink(entry_);
}

void TOutputSignals::Committed() noexcept {
    Forget();
    gSignals.output.committed.store(true, std::memory_order_release);
}

void TOutputSignals::Forget() noexcept {
    if (!entry_.linked)
        return;
    {
        const TCleaningSignalsHeld held;
        Unlink(entry_);
        entry_.cutFd = -1;
    }
    entry_.name.reset();
}

TCleaningSignalsHeld::TCleaningSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kCleaning)
        sigaddset(&held, sig);
    held_ = Sys().pthread_sigmask(SIG_BLOCK, &held, &former_) == 0;
}

TCleaningSignalsHeld::~TCleaningSignalsHeld() {
    if (held_)
        Sys().pthread_sigmask(SIG_SETMASK, &former_, nullptr);
}

// Once a lease was asked for, a late break (or any SIGIO) must not end the
// run: ignored until the program ends (a scope entered and never left;
// the system asked again while it refuses).
void IgnoreLeaseBreaks() { gSignals.lease.Enter(); }

#endif
