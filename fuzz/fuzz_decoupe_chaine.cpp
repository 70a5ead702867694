// DecoupeChaine on arbitrary bytes: the fields of the tests' reference, whose
// count follows the separators and which joined back give the string, and an
// earlier call leaves nothing; cut up to a bound, the first of them; the
// separators found without a list by each compare, where those fields end,
// and some of them only, where the plain search puts them.
#include "fuzz/FuzzCheck.h"

#include "core/UFoncGen.h"
#include "rtl/Scanner.h"
#include "rtl/SysUtils.h"
#include "reference/Reference.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using TFind = bool (*)(std::string_view, char, std::size_t, std::uint64_t*);
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 bool FindAvx2(std::string_view s, char a, std::size_t n, std::uint64_t* places) {
    return FindFirst<TScanAvx2>(s.data(), s.size(), a, n, places);
}
#endif
// Only some places wanted: the orders of wanted's bits.
using TFindWanted = bool (*)(std::string_view, char, std::size_t, std::uint64_t, std::uint64_t*);
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 bool FindWantedAvx2(std::string_view s, char a, std::size_t n, std::uint64_t wanted,
                                    std::uint64_t* places) {
    return FindWanted<TScanAvx2>(s.data(), s.size(), a, n, wanted, places);
}
#endif
const std::vector<TFindWanted>& FindsWanted() {
    static const std::vector<TFindWanted> finds = [] {
        std::vector<TFindWanted> f = {
            [](std::string_view s, char a, std::size_t n, std::uint64_t wanted, std::uint64_t* places) {
                return FindWanted<TScanBase>(s.data(), s.size(), a, n, wanted, places);
            }};
#if R2Q_SCAN_AVX2
        if (ScanWithAvx2())
            f.push_back(FindWantedAvx2);
#endif
        return f;
    }();
    return finds;
}

const std::vector<TFind>& Finds() {
    static const std::vector<TFind> finds = [] {
        std::vector<TFind> f = {TrouverSeparateurs, [](std::string_view s, char a, std::size_t n, std::uint64_t* places) {
                                    return FindFirst<TScanBase>(s.data(), s.size(), a, n, places);
                                }};
#if R2Q_SCAN_AVX2
        if (ScanWithAvx2())
            f.push_back(FindAvx2);
#endif
        return f;
    }();
    return finds;
}

void CheckSplit(const AnsiString& s, char sep, TStringList& list) {
    const AnsiString before = s;
    DecoupeChaine(s, list, sep);
    FUZZ_CHECK(s == before);

    const auto seps = static_cast<std::size_t>(std::count(s.begin(), s.end(), sep));
    const std::size_t expected = s.empty() ? 0 : seps + (s.back() == sep ? 0 : 1);
    FUZZ_CHECK(static_cast<std::size_t>(list.Count()) == expected);

    AnsiString joined;
    for (int i = 0; i < list.Count(); ++i) {
        FUZZ_CHECK(list[i].find(sep) == AnsiString::npos);
        if (i > 0)
            joined += sep;
        joined += list[i];
    }
    AnsiString withoutLastSep = s;
    if (!withoutLastSep.empty() && withoutLastSep.back() == sep)
        withoutLastSep.pop_back();
    FUZZ_CHECK(joined == withoutLastSep);

    FUZZ_CHECK(HoldsExactly(list, reference::Fields(s, sep)));

    // Fields of a longer earlier string must not be readable past the end.
    bool raised = false;
    try {
        (void)list[list.Count()];
    } catch (const EStringListError& e) {
        raised = e.Index == list.Count();
    }
    FUZZ_CHECK(raised);

    // Cut up to a bound, the first fields of the whole cut, no more.
    const std::vector<std::string> whole = reference::Fields(s, sep);
    for (std::int64_t premiers : {std::int64_t{0}, std::int64_t{1}, std::int64_t{16},
                                  static_cast<std::int64_t>(whole.size()) - 1}) {
        DecoupeChaine(s, list, sep, premiers);
        std::vector<std::string> first = whole;
        first.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(premiers, 0, static_cast<std::int64_t>(whole.size()))));
        FUZZ_CHECK(HoldsExactly(list, first));
    }

    // The separators found without a list, by the run's choice and by each
    // compare this processor runs: where the whole cut's fields end.
    std::vector<std::uint64_t> fins(std::max<std::size_t>(16, seps + 1) + kPlaceSeparateurs);
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{16}, seps, seps + 1}) {
        for (TFind find : Finds()) {
            const bool found = find(s, sep, n, fins.data());
            FUZZ_CHECK(found == (n <= seps));
            for (std::size_t k = 0; found && k < n; ++k) {
                const std::uint64_t debut = k == 0 ? 0 : fins[k - 1] + 1;
                FUZZ_CHECK(fins[k] < s.size() && s[fins[k]] == sep);
                FUZZ_CHECK(s.compare(debut, fins[k] - debut, whole[k]) == 0);
            }
        }
    }

    // Some places only, against the plain search's: the run's orders, and
    // orders drawn from the input itself.
    std::vector<std::uint64_t> all(seps + kFindRoom), some(std::max<std::size_t>(64, seps) + kFindRoom);
    const bool allFound = FindFirst<TScanBase>(s.data(), s.size(), sep, seps, all.data());
    FUZZ_CHECK(allFound);
    std::uint64_t drawn = 0;
    std::memcpy(&drawn, s.data(), std::min<std::size_t>(s.size(), sizeof drawn));
    for (std::size_t n : {std::size_t{1}, std::size_t{16}, std::size_t{64}, seps, seps + 1}) {
        if (n == 0 || n > 64)
            continue;
        for (std::uint64_t wanted : {std::uint64_t{0xF007}, std::uint64_t{0}, ~std::uint64_t{0}, drawn}) {
            for (TFindWanted find : FindsWanted()) {
                const bool found = find(s, sep, n, wanted, some.data());
                FUZZ_CHECK(found == (n <= seps));
                for (std::size_t k = 0; found && k < n; ++k)
                    if (wanted >> k & 1)
                        FUZZ_CHECK(some[k] == all[k]);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One list for every input, as a run lends one list to every record.
    static TStringList list;
    const AnsiString s(reinterpret_cast<const char*>(data), size);
    CheckSplit(s, ';', list);
    // The same rules hold for any separator byte: the first byte names one.
    if (size > 0)
        CheckSplit(s.substr(1), s[0], list);
    return 0;
}
