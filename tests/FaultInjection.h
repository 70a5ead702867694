// Makes system calls fail on demand for the length of a scope, on the
// system of the build (rtl/posix/SysCalls.h or rtl/win32/SysCalls.h), and the
// runs of the file layer both systems' suites put such faults in.
#pragma once

#ifdef _WIN32
#include "rtl/win32/SysCalls.h"
#else
#include "rtl/posix/SysCalls.h"
#endif

#include "rtl/Classes.h"
#include "rtl/LoadFromFile.h"
#include "OutputSupport.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace test {

// Every entry is the system's own at the start and again at the end of the
// scope, whatever a test changed.
class SysCallScope {
public:
    SysCallScope() { SysCalls().Reset(); }
    ~SysCallScope() { SysCalls().Reset(); }
    SysCallScope(const SysCallScope&) = delete;
    SysCallScope& operator=(const SysCallScope&) = delete;
    TSysCalls& operator*() { return SysCalls(); }
    TSysCalls* operator->() { return &SysCalls(); }
};

// How many calls of a replaced kind succeed before ShouldFail says so.
inline int gAllowed = 0;
inline bool ShouldFail() { return gAllowed-- <= 0; }

using TInject = void (*)(TSysCalls&);

// Writes `bytes` to the output `name` and commits them; the message, or
// "(no error)".
inline std::string Replace(const AnsiString& name, const std::string& bytes) {
    try {
        TOutputFile out(name);
        WriteAndCommit(out, bytes);
    } catch (const Exception& e) {
        return e.Message;
    }
    return "(no error)";
}

// Writes "former" to out.csv, then writes and commits `bytes` new bytes with
// the fault `inject` puts in force once the output is open (before, if
// injectFirst); the message, or "(no error)".
inline std::string RunWithFault(TempDir& dir, TInject inject, std::size_t bytes = 10, bool injectFirst = false) {
    WriteBytes(dir.Path() / "out.csv", "former");
    SysCallScope scope;
    try {
        if (injectFirst)
            inject(*scope);
        TOutputFile out(dir.Name("out.csv"));
        if (!injectFirst)
            inject(*scope);
        do {
            for (std::size_t i = 0; i < bytes; i += 1000)
                Write(out, std::string(std::min<std::size_t>(1000, bytes - i), 'x'));
        } while (out.WriteAgain());
        out.Commit();
    } catch (const Exception& e) {
        return e.Message;
    }
    return "(no error)";
}

// An error code of the system (an errno, a GetLastError code) and the
// message it must give.
template <class Code>
struct TCodeCase {
    Code code;
    std::string message;
};

// The fault `inject` puts in force makes the run give `message`; the former
// out.csv stays, alone in its folder.
inline void ExpectFormerOutputKept(const std::string& message, TInject inject, bool injectFirst = false) {
    TempDir dir;
    EXPECT_EQ(RunWithFault(dir, inject, 10, injectFirst), message);
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "former");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});
}

struct TFaultStep {
    const char* what;
    TInject inject;
    std::string message;
};

// Each step's fault while several blocks are written: its message, and
// out.csv alone in its folder with either the new bytes or the former ones.
inline void ExpectEachStepFailsCleanly(std::initializer_list<TFaultStep> steps) {
    const std::size_t bytes = 3 * TOutputFile::kBufferSize + 1000;  // four writes
    for (const TFaultStep& step : steps) {
        TempDir dir;
        const std::string message = RunWithFault(dir, step.inject, bytes);
        EXPECT_EQ(message, step.message) << step.what;
        const std::string expected = step.message == "(no error)" ? std::string(bytes, 'x') : "former";
        EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), expected) << step.what;
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"}) << step.what;
    }
}

// Loads a two-line in.csv with the fault `inject` puts in force; the
// message of the EInOutError that must follow.
inline std::string ReadFailure(TInject inject) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", "a\nb\n");
    SysCallScope scope;
    inject(*scope);
    TStringList list;
    try {
        LoadFromFile(list, dir.Name("in.csv"));
    } catch (const EInOutError& e) {
        return e.Message;
    }
    return "(no error)";
}

}  // namespace test
