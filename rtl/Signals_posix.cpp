// POSIX signal handling for rtl/Signals.h. The handler only reads slots
// filled beforehand and calls async-signal-safe functions.
#ifndef _WIN32

#include "rtl/Signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

// A few outputs may be open at once (tests make several); the program has one.
constexpr int kSlots = 8;

struct TSlot {
    std::atomic<int> folder{-1};  // set last, once the name is in place
    char name[256];
};

constexpr int kCleaning[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCleaningCount = sizeof kCleaning / sizeof kCleaning[0];

// What the output signals keep for the cleaning signals, in one place.
struct TOutputState {
    TSlot slots[kSlots];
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
    struct sigaction former {};

    void Enter() {
        if (scopes++ > 0)
            return;
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(sig, &ignore, &former);
    }
    void Leave() {
        if (--scopes == 0)
            ::sigaction(sig, &former, nullptr);
    }
};

TIgnoredSignal gXfsz{SIGXFSZ};
// Ignored, a lease break is dropped when sent: none can wait to be delivered
// after the former action is back. The break is read with F_GETLEASE.
TIgnoredSignal gLease{SIGIO};

void RemoveTemporaries(int sig) {
    const int savedErrno = errno;
    bool removed = false;
    for (TSlot& slot : gOutput.slots) {
        const int folder = slot.folder.load(std::memory_order_acquire);
        if (folder >= 0) {
            ::unlinkat(folder, slot.name, 0);
            removed = true;
        }
    }
    if (!removed && gOutput.committed.load(std::memory_order_acquire))
        ::_exit(0);
    // End as the signal would have: its former action, raised again and
    // delivered as soon as this handler returns.
    for (int i = 0; i < kCleaningCount; ++i)
        if (kCleaning[i] == sig)
            ::sigaction(sig, &gOutput.former[i], nullptr);
    ::raise(sig);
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
        if (::sigaction(kCleaning[i], nullptr, &gOutput.former[i]) != 0)
            continue;
        // A signal the program was started ignoring (nohup) stays ignored.
        if (!(gOutput.former[i].sa_flags & SA_SIGINFO) && gOutput.former[i].sa_handler == SIG_IGN)
            continue;
        gOutput.installed[i] = ::sigaction(kCleaning[i], &clean, nullptr) == 0;
    }
}

TOutputSignals::~TOutputSignals() {
    Forget();
    if (--gOutput.scopes == 0) {
        for (int i = 0; i < kCleaningCount; ++i)
            if (gOutput.installed[i])
                ::sigaction(kCleaning[i], &gOutput.former[i], nullptr);
        gOutput.committed.store(false, std::memory_order_release);
    }
    gXfsz.Leave();
}

void TOutputSignals::Register(int folder, const char* name) noexcept {
    Forget();
    const std::size_t length = std::strlen(name);
    if (length >= sizeof gOutput.slots[0].name)
        return;
    for (int i = 0; i < kSlots; ++i) {
        TSlot& slot = gOutput.slots[i];
        if (slot.folder.load(std::memory_order_relaxed) >= 0)
            continue;
        std::memcpy(slot.name, name, length + 1);
        slot.folder.store(folder, std::memory_order_release);
        slot_ = i;
        return;
    }
}

void TOutputSignals::Committed() noexcept {
    Forget();
    gOutput.committed.store(true, std::memory_order_release);
}

void TOutputSignals::Forget() noexcept {
    if (slot_ >= 0) {
        gOutput.slots[slot_].folder.store(-1, std::memory_order_release);
        slot_ = -1;
    }
}

TCleaningSignalsHeld::TCleaningSignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (int sig : kCleaning)
        sigaddset(&held, sig);
    ::pthread_sigmask(SIG_BLOCK, &held, &former_);
}

TCleaningSignalsHeld::~TCleaningSignalsHeld() {
    ::pthread_sigmask(SIG_SETMASK, &former_, nullptr);
}

// Once a lease was asked for, a late break (or any SIGIO) must not end the
// run: ignored until the program ends.
TLeaseSignal::TLeaseSignal() { gLease.Enter(); }

TLeaseSignal::~TLeaseSignal() {}

#endif
