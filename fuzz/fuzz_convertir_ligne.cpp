// ConvertirLigne on arbitrary bytes: the fields and either the five values
// f0,f2,level name,f13,f15 or the index error of the first missing field in
// the order 0, 2, 14, 13, 15, as the tests' reference of the rules has them.
#include "fuzz/FuzzCheck.h"

#include "core/UConversion.h"
#include "rtl/SysUtils.h"
#include "reference/Reference.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Lent to every call, as the run does.
    static TStringList fields;
    static AnsiString reused;
    const AnsiString line(reinterpret_cast<const char*>(data), size);
    const reference::TLineResult expected = reference::ConvertLine(line);

    AnsiString result;
    int raised = -1;
    try {
        result = ConvertirLigne(line, fields);
    } catch (const EStringListError& e) {
        FUZZ_CHECK(e.Message == reference::IndexMessage(e.Index));
        raised = e.Index;
    }
    FUZZ_CHECK(raised == expected.missingField);

    FUZZ_CHECK(HoldsExactly(fields, reference::Fields(line)));

    if (expected.missingField >= 0)
        return 0;
    FUZZ_CHECK(result == expected.output);

    // The form that reuses its result string gives the same bytes.
    ConvertirLigne(line, fields, reused);
    FUZZ_CHECK(reused == result);
    return 0;
}
