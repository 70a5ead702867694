// Runs of the bad-input suites in a child process, so that a hang or a memory
// peak is measured rather than suffered.
#pragma once

#include "core/UConversion.h"
#include "rtl/SysUtils.h"

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

// The end of a run in a child process.
struct TChildRun {
    bool hung = false;          // still running after the allowed time
    bool crashed = false;       // ended by another signal
    std::string message;        // the error's message, empty on success
    bool succeeded = false;
    long peakKiB = 0;           // the child's maximum resident set
};

// Runs ConvertirFichier in a child that SIGALRM ends after `seconds`.
inline TChildRun RunInChild(const AnsiString& in, const AnsiString& out, unsigned seconds = 20) {
    int fds[2];
    TChildRun r;
    if (::pipe(fds) != 0)
        return r;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::alarm(seconds);
        std::string message;
        char status = 'S';
        try {
            ConvertirFichier(in, out);
        } catch (const Exception& e) {
            message = e.Message;
            status = 'E';
        } catch (...) {
            message = "unexpected exception";
            status = 'X';
        }
        const std::string report = status + message;
        (void)!::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
        report.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(pid, &status, 0, &usage);
    r.peakKiB = usage.ru_maxrss;
    if (WIFSIGNALED(status)) {
        r.hung = WTERMSIG(status) == SIGALRM;
        r.crashed = !r.hung;
        return r;
    }
    r.succeeded = !report.empty() && report[0] == 'S';
    r.message = report.empty() ? "" : report.substr(1);
    return r;
}

// Sanitizers change what memory a run takes; their builds only report it.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasuresMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMeasuresMemory = false;
#else
constexpr bool kMeasuresMemory = true;
#endif
#else
constexpr bool kMeasuresMemory = true;
#endif

}  // namespace test
