// What both systems' command-line suites share: a run's outcome and the
// one-record extraction with the import file it converts to.
#pragma once

#include "TestSupport.h"
#include "cli/Usage.h"

#include <string>

namespace test {

struct CliResult {
    long long status;  // the exit status (a DWORD on Windows); -1 if none (9999 on Windows)
    std::string out;
    std::string err;
};

inline const std::string kCliInput = "heading\r\n" + Record("\"CE1\"") + "\r\n";
inline const std::string kCliOutput = "f0,f2,\"Cours \xE9l\xE9mentaire 1\xE8re ann\xE9""e\",f13,f15\r\n";

}  // namespace test
