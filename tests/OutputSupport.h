// Bytes written to a TOutputFile as the run writes its lines: through Reserve.
#pragma once

#include "rtl/OutputFile.h"

#include <cstring>
#include <utility>
#include <string_view>

namespace test {

inline void Write(TOutputFile& out, std::string_view bytes) {
    if (!bytes.empty())
        std::memcpy(out.Reserve(bytes.size()), bytes.data(), bytes.size());
}

// The bytes given as a run gives them (again when the output only counted
// them, writing in place), then committed.
inline void WriteAndCommit(TOutputFile& out, std::string_view bytes) {
    do
        Write(out, bytes);
    while (out.WriteAgain());
    out.Commit();
}

// The output's entry points that refuse a call in the wrong state.
using TOutputCall = void (*)(TOutputFile&);
inline const std::pair<const char*, TOutputCall> kGuardedCalls[] = {
    {"Reserve", [](TOutputFile& o) { o.Reserve(1); }},
    {"WriteAgain", [](TOutputFile& o) { o.WriteAgain(); }},
    {"Commit", [](TOutputFile& o) { o.Commit(); }},
};

}  // namespace test
