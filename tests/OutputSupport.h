// Bytes written to a TOutputFile as the run writes its lines: through Reserve.
#pragma once

#include "rtl/OutputFile.h"

#include <cstring>
#include <string_view>

namespace test {

inline void Write(TOutputFile& out, std::string_view bytes) {
    if (!bytes.empty())
        std::memcpy(out.Reserve(bytes.size()), bytes.data(), bytes.size());
}

}  // namespace test
