// Routes every entry of the system-call table through a recorder that notes
// each call (kind, file it concerns) and can make one chosen call fail.
#pragma once

#include "rtl/SysCallsPosix.h"

#include <string>
#include <vector>

namespace faults {

struct TCall {
    std::string kind;  // "open", "write", ...
    std::string path;  // the file named or designated by the descriptor
};

// Installs the recorder on construction, the real table on destruction.
class TSysCallRecorder {
public:
    TSysCallRecorder();
    ~TSysCallRecorder();
    TSysCallRecorder(const TSysCallRecorder&) = delete;
    TSysCallRecorder& operator=(const TSysCallRecorder&) = delete;

    // Call number index (from 0, in the order of the calls) fails with err;
    // -1 makes none fail. Clears the record.
    void FailCall(int index, int err);
    // Every call of that kind fails with err from now on.
    void FailEvery(const std::string& kind, int err);
    // write and read move at most this many bytes per call (0: no limit).
    void LimitTransfers(std::size_t bytes);

    const std::vector<TCall>& Calls() const;
    bool Failed() const;  // whether the chosen call was reached
};

}  // namespace faults
