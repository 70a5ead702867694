// What the fault suites share: one conversion run with its message, what a
// leftover temporary output looks like (".NAME.rivo2quildo-XXXXXX.tmp"
// beside the output, NAME possibly cut short to fit a file name), and the
// names a folder holds beyond the expected ones.
#pragma once

#include "core/UConversion.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace test {

// The message the run failed with; nothing when it succeeded.
inline std::optional<std::string> Convertir(const AnsiString& in, const AnsiString& out) {
    try {
        ConvertirFichier(in, out);
    } catch (const Exception& e) {
        return e.Message;
    }
    return std::nullopt;
}

inline bool IsTemporaryName(const std::string& name, const std::string& outputLeaf) {
    static const std::regex shape(R"(^\.(.+)\.rivo2quildo-[0-9A-Za-z]{6}\.tmp$)");
    std::smatch m;
    if (!std::regex_match(name, m, shape))
        return false;
    const std::string base = m[1].str();
    return !base.empty() && outputLeaf.compare(0, base.size(), base) == 0;
}

inline std::vector<std::string> StrayNames(const std::filesystem::path& folder, const std::vector<std::string>& known) {
    std::vector<std::string> stray;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            stray.push_back(name);
    }
    return stray;
}

}  // namespace test
