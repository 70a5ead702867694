// What a leftover temporary output looks like: ".NAME.rivo2quildo-XXXXXX.tmp"
// beside the output (NAME possibly cut short to fit a file name).
#pragma once

#include <regex>
#include <string>

namespace test {

inline bool IsTemporaryName(const std::string& name, const std::string& outputLeaf) {
    static const std::regex shape(R"(^\.(.+)\.rivo2quildo-[0-9A-Za-z]{6}\.tmp$)");
    std::smatch m;
    if (!std::regex_match(name, m, shape))
        return false;
    const std::string base = m[1].str();
    return !base.empty() && outputLeaf.compare(0, base.size(), base) == 0;
}

}  // namespace test
