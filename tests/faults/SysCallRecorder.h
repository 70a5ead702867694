// Routes every entry of the system-call table through a recorder that notes
// each call (its entry's name, the file it concerns) and can make one chosen
// call fail. One recorder for both systems: it knows the entries only
// through the table's names.
#pragma once

#include "FaultInjection.h"

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace faults {

struct TCall {
    std::string kind;  // the entry's name: "openat", "write", "CreateFileW"...
    std::string path;  // the file named or designated by the descriptor or handle
};

// Installs the recorder on construction, the real table on destruction.
class TSysCallRecorder {
public:
    TSysCallRecorder();
    ~TSysCallRecorder();
    TSysCallRecorder(const TSysCallRecorder&) = delete;
    TSysCallRecorder& operator=(const TSysCallRecorder&) = delete;

    // Call number index (from 0, in the order of the calls) fails with err
    // (an errno, or a GetLastError code); -1 makes none fail. Clears the record.
    void FailCall(int index, long err);
    // Every call of that kind fails with err from now on.
    void FailEvery(const std::string& kind, long err);
    // Reads and writes move at most this many bytes per call (0: no limit).
    void LimitTransfers(std::size_t bytes);

    const std::vector<TCall>& Calls() const;
    bool Failed() const;  // whether the chosen call was reached
};

// One run of f with the recorder installed for its length: call number
// index fails with err (-1: none fails); every call of kind `every` (if
// given) fails with everyErr.
template <class R>
struct TRecordedRun {
    R result;
    std::vector<TCall> calls;
    bool failed;  // whether the chosen call was reached
};

template <class F>
TRecordedRun<std::invoke_result_t<F&>> RecordRun(F&& f, int index = -1, long err = 0, const std::string& every = "",
                                                 long everyErr = 0) {
    TSysCallRecorder recorder;
    recorder.FailCall(index, err);
    if (!every.empty())
        recorder.FailEvery(every, everyErr);
    auto result = f();
    return {std::move(result), recorder.Calls(), recorder.Failed()};
}

}  // namespace faults
