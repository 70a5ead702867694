// POSIX signal handling for rtl/Signals.h. The handler only walks a list
// made beforehand, which changes only while this thread holds the cleaning
// signals, and calls async-signal-safe functions (through SysCalls()).
#ifndef _WIN32

#include "rtl/Signals.h"

#include "rtl/SysCallsPosix.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

TSysCalls& Sys() { return SysCalls(); }

constexpr int kCleaning[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCleaningCount = sizeof kCleaning / sizeof kCleaning[0];

// What the output signals keep for the cleaning signals, in one place.
struct TOutputState {
    // The registered temporaries, any number of them (tests make several
    // outputs at once; the program has one).
    TOutputSignals::TEntry* volatile first = nullptr;
    // Set once an output is in place: the run has done its work, and a
    // signal from then on ends it as a finished conversion.
    std::atomic<bool> committed{false};
    int scopes = 0;
    bool installed[kCleaningCount] = {};
    struct sigaction former[kCleaningCount];
} gOutput;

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

TIgnoredSignal gXfsz{SIGXFSZ};
// Ignored, a lease break is dropped when sent: none can wait to be delivered
// after the former action is back. The break is read with F_GETLEASE.
TIgnoredSignal gLease{SIGIO};

void RemoveTemporaries(int sig) {
    const int savedErrno = errno;
    bool removed = false;
    for (const TOutputSignals::TEntry* e = gOutput.first; e; e = e->next) {
        Sys().unlinkat(e->folder, e->name.get(), 0);
        removed = true;
    }
    if (!removed && gOutput.committed.load(std::memory_order_acquire))
        Sys()._exit(0);
    // End as the signal would have: its former action, raised again and
    // delivered as soon as this handler returns.
    for (int i = 0; i < kCleaningCount; ++i)
        if (kCleaning[i] == sig)
            Sys().sigaction(sig, &gOutput.former[i], nullptr);
    Sys().raise(sig);
    errno = savedErrno;
}

}  // namespace

TOutputSignals::TOutputSignals() {
    gXfsz.Enter();
    if (gOutput.scopes++ > 0)
        return;
    gOutput.committed.store(false, std::memory_order_release);
    struct sigaction clean {};
    clean.sa_handler = RemoveTemporaries;
    sigemptyset(&clean.sa_mask);
    for (int sig : kCleaning)
        sigaddset(&clean.sa_mask, sig);
    for (int i = 0; i < kCleaningCount; ++i) {
        gOutput.installed[i] = false;
        if (Sys().sigaction(kCleaning[i], nullptr, &gOutput.former[i]) != 0)
            continue;
        // A signal the program was started ignoring (nohup) stays ignored.
        if (!(gOutput.former[i].sa_flags & SA_SIGINFO) && gOutput.former[i].sa_handler == SIG_IGN)
            continue;
        gOutput.installed[i] = Sys().sigaction(kCleaning[i], &clean, nullptr) == 0;
    }
}

TOutputSignals::~TOutputSignals() {
    Forget();
    if (--gOutput.scopes == 0) {
        for (int i = 0; i < kCleaningCount; ++i)
            if (gOutput.installed[i])
                Sys().sigaction(kCleaning[i], &gOutput.former[i], nullptr);
        gOutput.committed.store(false, std::memory_order_release);
    }
    gXfsz.Leave();
}

void TOutputSignals::Register(int folder, const char* name) {
    Forget();
    // Made whole before the handler can see it.
    const std::size_t length = std::strlen(name);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), name, length + 1);
    const TCleaningSignalsHeld held;
    entry_.folder = folder;
    entry_.name = std::move(copy);
    entry_.previous = nullptr;
    entry_.next = gOutput.first;
    if (entry_.next)
        entry_.next->previous = &entry_;
    gOutput.first = &entry_;
}

void TOutputSignals::Committed() noexcept {
    Forget();
    gOutput.committed.store(true, std::memory_order_release);
}

void TOutputSignals::Forget() noexcept {
    if (!entry_.name)
        return;
    {
        const TCleaningSignalsHeld held;
        if (entry_.previous)
            entry_.previous->next = entry_.next;
        else
            gOutput.first = entry_.next;
        if (entry_.next)
            entry_.next->previous = entry_.previous;
        entry_.next = entry_.previous = nullptr;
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
// run: ignored until the program ends.
TLeaseSignal::TLeaseSignal() { gLease.Enter(); }

TLeaseSignal::~TLeaseSignal() {}

#endif
