// Temporary folders and whole-file helpers shared by the suites.
#pragma once

#include "rtl/AnsiString.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() / ("r2q-test-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }
    // The name as the program takes it (these folders are plain ASCII).
    AnsiString Name(const std::string& leaf) const { return (path_ / leaf).string(); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        return names;
    }

private:
    fs::path path_;
};

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// In blocks: byte by byte, a sanitizer build spends minutes on a few MiB.
inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    char block[1 << 16];
    while (in.read(block, sizeof block) || in.gcount() > 0)
        bytes.append(block, static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// A record line whose field i is "f<i>", with the given level code in field 14.
inline std::string Record(const std::string& code, int fieldCount = 16, const std::string& prefix = "") {
    std::string line;
    for (int i = 0; i < fieldCount; ++i) {
        if (i > 0)
            line += ';';
        line += i == 14 ? code : prefix + "f" + std::to_string(i);
    }
    return line;
}

// A whole extraction and the exact import file it converts to: `records`
// records of 16 fields "<name><i><pad>f<k>", field 14 cycling through the
// (code, level name) pairs of `levels`.
struct SampleExtraction {
    std::string input, output;
};

inline SampleExtraction MakeSample(int records, const std::string& name, const std::string& pad,
                                   const std::vector<std::pair<std::string, std::string>>& levels) {
    SampleExtraction s;
    s.input = "Identifiant;Civilite;Nom\r\n";
    for (int i = 0; i < records; ++i) {
        const std::string r = name + std::to_string(i) + pad;
        const auto& [code, level] = levels[static_cast<std::size_t>(i) % levels.size()];
        for (int f = 0; f < 16; ++f)
            s.input += (f ? ";" : "") + (f == 14 ? code : r + "f" + std::to_string(f));
        s.input += "\r\n";
        s.output += r + "f0," + r + "f2," + level + "," + r + "f13," + r + "f15\r\n";
    }
    return s;
}

}  // namespace test
