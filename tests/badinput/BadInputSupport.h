// Helpers of the bad-input suites: the rules written out again as an oracle,
// and runs in a child process, so that a hang or a memory peak is measured
// rather than suffered.
#pragma once

#include "core/UConversion.h"
#include "rtl/SysUtils.h"

#include <csignal>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace test {

// The line rules written out again: CR LF, a lone CR and a lone LF end a line;
// NUL is an ordinary byte; a final line end adds no empty line.
inline std::vector<std::string> ReferenceLines(const std::string& b) {
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (b[i] == '\r' || b[i] == '\n') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n')
                ++i;
        } else {
            line += b[i];
            open = true;
        }
    }
    if (open)
        lines.push_back(line);
    return lines;
}

// What a run must do with these bytes: the output, or the index error.
struct TReference {
    std::optional<std::string> output;  // none when nothing is converted
    int missingField = -1;              // >= 0: the run fails with this index
};

inline TReference ReferenceRun(const std::string& input) {
    TReference r;
    const std::vector<std::string> lines = ReferenceLines(input);
    if (lines.size() <= 1)
        return r;
    std::string out;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> f;
        std::string cur;
        for (char c : lines[i]) {
            if (c == ';') {
                f.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty())
            f.push_back(cur);
        for (int k : {0, 2, 14, 13, 15})
            if (static_cast<std::size_t>(k) >= f.size()) {
                r.missingField = k;
                return r;
            }
        out += f[0] + "," + f[2] + "," + std::string(NomNiveau(f[14])) + "," + f[13] + "," + f[15] + "\r\n";
    }
    r.output = out;
    return r;
}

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
