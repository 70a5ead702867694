// POSIX signals around the program's files: an output's temporary removed on
// SIGINT, SIGTERM and SIGHUP, SIGXFSZ and SIGPIPE ignored while an output is
// written, a finished run's exit (0) on those signals once it is in place, and
// an input's lease-break signal kept from ending the program.
#pragma once

#ifndef _WIN32

#include <csignal>
#include <memory>
#include <sys/types.h>

// What the classes below share: each changes the whole process's signal
// state, so none is copied.
class TSignalScope {
public:
    TSignalScope(const TSignalScope&) = delete;
    TSignalScope& operator=(const TSignalScope&) = delete;

protected:
    TSignalScope() = default;
    ~TSignalScope() = default;
};

// While one exists: SIGXFSZ and SIGPIPE are ignored (an oversized write fails
// with EFBIG, a write to a closed pipe with EPIPE, instead of killing the
// program) and SIGINT, SIGTERM and SIGHUP remove the registered temporaries
// and cut a registered append back, then end the program as they would have.
class TOutputSignals : TSignalScope {
public:
    TOutputSignals();
    ~TOutputSignals();

    // The handler removes `name` in `folder` until Forget; the name, of any
    // length, is copied (raises std::bad_alloc when it cannot be).
    void Register(int folder, const char* name);
    // Until ForgetCutBack or Forget, the handler also ends the file `fd` at
    // `length` if it then ends at `end`: an append being written goes, the
    // file keeps its bytes; another program's write or cut meanwhile (the
    // length is not `end`) leaves the file as it is.
    void CutBackOnSignal(int fd, off_t length, off_t end) noexcept;
    void ForgetCutBack() noexcept;
    // The handler does nothing more for this scope.
    void Forget() noexcept;
    // Forget, and the output is in place: from now on these signals end the
    // program with a finished conversion's exit (0), after the last scope
    // too, until another scope begins.
    void Committed() noexcept;

    // What one scope registered, in the list the handler walks; each scope
    // has one, linked while it holds a temporary's name or an append.
    struct TEntry {
        int folder = -1;
        std::unique_ptr<char[]> name;  // the temporary, or none
        int cutFd = -1;                // the append to cut back, or none
        off_t cutLength = 0;
        volatile off_t cutEnd = 0;     // the length the file has with only our bytes appended
        bool linked = false;
        TEntry* next = nullptr;
        TEntry* previous = nullptr;
    };

private:
    TEntry entry_;
};

// Keeps SIGINT, SIGTERM and SIGHUP waiting for the length of a scope, so that
// no temporary exists unregistered, nor stays registered once gone.
class TCleaningSignalsHeld : TSignalScope {
public:
    TCleaningSignalsHeld();
    ~TCleaningSignalsHeld();

private:
    sigset_t former_;
    bool held_ = false;  // whether the system took the mask: only then is it put back
};

// Called before a lease is asked for. From the first call on, the
// lease-break signal (SIGIO) is ignored for the rest of the program, not for
// a scope: a break may come after the input is closed.
void IgnoreLeaseBreaks();

#endif
