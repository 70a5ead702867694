// The conversion's rules written out once more, plainly and apart from the
// program, as the oracle of the test suites and the fuzz targets.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// A file's lines: CR LF, a lone CR and a lone LF each end a line, so LF CR is
// a line end and then an empty line; NUL is an ordinary byte of its line; a
// last line without a line end counts, a line end at the very end adds no
// empty line.
std::vector<std::string> Lines(std::string_view bytes);

// A string's fields: every separator cuts, empty fields are kept but an empty
// last one is dropped, and the empty string has no field at all.
std::vector<std::string> Fields(std::string_view s, char sep = ';');

// The level table in lookup order: code and name with their double quotes,
// names in Windows-1252, and the byte counts the table states for them.
struct TLevel {
    std::string_view code;
    std::size_t codeBytes;
    std::string_view name;
    std::size_t nameBytes;
};
inline constexpr TLevel kLevels[] = {
    {"\"TPS\"", 5, "\"Toute petite section\"", 22},
    {"\"PS\"", 4, "\"Petite section\"", 16},
    {"\"MS\"", 4, "\"Moyenne section\"", 17},
    {"\"GS\"", 4, "\"Grande section\"", 16},
    {"\"CP\"", 4, "\"Cours pr\xE9paratoire\"", 20},
    {"\"CE1\"", 5, "\"Cours \xE9l\xE9mentaire 1\xE8re ann\xE9""e\"", 30},
    {"\"CE2\"", 5, "\"Cours \xE9l\xE9mentaire 2\xE8me ann\xE9""e\"", 30},
    {"\"CM1\"", 5, "\"Cours moyen 1\xE8re ann\xE9""e\"", 24},
    {"\"CM2\"", 5, "\"Cours moyen 2\xE8me ann\xE9""e\"", 24},
};

// The name of the first level whose code is exactly `code`; empty for none.
std::string_view LevelName(std::string_view code);

// The list's index error: "Indice de liste hors limites (index)".
std::string IndexMessage(int index);

// One record line (no line end): f0,f2,level name,f13,f15, or the first
// field missing in the reading order 0, 2, 14, 13, 15.
struct TLineResult {
    std::string output;     // meaningful when missingField < 0
    int missingField = -1;
};
TLineResult ConvertLine(std::string_view line);

// A whole input: the heading skipped, each record's line and CR LF. A file
// of 0 or 1 lines converts nothing; the first failing record stops the run.
struct TFileResult {
    std::optional<std::string> output;  // none when nothing is converted or a record fails
    int missingField = -1;              // >= 0: the run fails with this index
};
TFileResult ConvertFile(std::string_view bytes);

}  // namespace reference
