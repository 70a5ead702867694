// ConvertirLigne on arbitrary bytes: either the five values f0,f2,level
// name,f13,f15 of a split made here, or the index error of the first missing
// field in the order 0, 2, 14, 13, 15.
#include "fuzz/FuzzCheck.h"

#include "core/UConversion.h"
#include "rtl/SysUtils.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<AnsiString> Fields(const AnsiString& s) {
    std::vector<AnsiString> fields;
    AnsiString current;
    for (char c : s) {
        if (c == ';') {
            fields.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        fields.push_back(current);
    return fields;
}

// Written out again here rather than taken from the program's table.
AnsiString LevelName(const AnsiString& code) {
    static const char* const pairs[][2] = {
        {"\"TPS\"", "\"Toute petite section\""},
        {"\"PS\"", "\"Petite section\""},
        {"\"MS\"", "\"Moyenne section\""},
        {"\"GS\"", "\"Grande section\""},
        {"\"CP\"", "\"Cours pr\xE9paratoire\""},
        {"\"CE1\"", "\"Cours \xE9l\xE9mentaire 1\xE8re ann\xE9" "e\""},
        {"\"CE2\"", "\"Cours \xE9l\xE9mentaire 2\xE8me ann\xE9" "e\""},
        {"\"CM1\"", "\"Cours moyen 1\xE8re ann\xE9" "e\""},
        {"\"CM2\"", "\"Cours moyen 2\xE8me ann\xE9" "e\""},
    };
    for (const auto& pair : pairs)
        if (code == pair[0])
            return pair[1];
    return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Lent to every call, as the run does.
    static TStringList fields;
    static AnsiString reused;
    const AnsiString line(reinterpret_cast<const char*>(data), size);
    const std::vector<AnsiString> expectedFields = Fields(line);

    int missing = -1;
    for (int index : {0, 2, 14, 13, 15}) {
        if (static_cast<std::size_t>(index) >= expectedFields.size()) {
            missing = index;
            break;
        }
    }

    AnsiString result;
    int raised = -1;
    try {
        result = ConvertirLigne(line, fields);
    } catch (const EStringListError& e) {
        FUZZ_CHECK(e.Message == "Indice de liste hors limites (" + std::to_string(e.Index) + ")");
        raised = e.Index;
    }
    FUZZ_CHECK(raised == missing);

    FUZZ_CHECK(static_cast<std::size_t>(fields.Count()) == expectedFields.size());
    for (int i = 0; i < fields.Count(); ++i)
        FUZZ_CHECK(fields[i] == expectedFields[static_cast<std::size_t>(i)]);

    if (missing >= 0)
        return 0;
    const auto& f = expectedFields;
    FUZZ_CHECK(result == f[0] + "," + f[2] + "," + LevelName(f[14]) + "," + f[13] + "," + f[15]);

    // The form that reuses its result string gives the same bytes.
    ConvertirLigne(line, fields, reused);
    FUZZ_CHECK(reused == result);
    return 0;
}
