// General-purpose routines of the program.
#include "core/UFoncGen.h"

#include "rtl/Scanner.h"

namespace {
// Forced inline so that each caller compiles the loop for its own instruction set, CutAvx2 with
// AVX2 enabled.
template <class Scan>
R2Q_ALWAYS_INLINE void Cut(std::string_view S, TStringList& List, char Sep, std::int64_t Premiers) {
    List.Share(S);
    // Tested only after Share, so a bound of 0 still drops the fields of an earlier call.
    if (Premiers <= 0)
        return;
    bool complet = false;
    {
        TStringList::TAppender champs(List);
        ForEachBlockUntil<Scan>(S.data(), S.size(), Sep, [&](std::size_t at, std::uint64_t hits) {
            // True ends the scan and also skips the last-field step below: "a;b;c" cut to 2 stops
            // at b, and c must not be added as a third.
            return complet = champs.template AddUpTo<Scan::kCountsBits ? 8 : 0>(at, hits, Premiers);
        });
    }
    // An empty last field (S empty or ending with Sep) is not kept.
    if (!complet && !S.empty() && S.back() != Sep)
        List.AddSpan(S.size());
}
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 bool FindAvx2(std::string_view S, char Sep, std::size_t N, std::uint64_t* Fins) {
    return FindFirst<TScanAvx2>(S.data(), S.size(), Sep, N, Fins);
}
#endif
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 void CutAvx2(std::string_view S, TStringList& List, char Sep, std::int64_t Premiers) {
    Cut<TScanAvx2>(S, List, Sep, Premiers);
}
#endif
}  // namespace

// No string has INT64_MAX fields, so the bound never stops the cut.
void DecoupeChaine(std::string_view S, TStringList& List, char Sep) { DecoupeChaine(S, List, Sep, INT64_MAX); }

void DecoupeChaine(std::string_view S, TStringList& List, char Sep, std::int64_t Premiers) {
#if R2Q_SCAN_AVX2
    if (ScanWithAvx2())
        return CutAvx2(S, List, Sep, Premiers);
#endif
    Cut<TScanBase>(S, List, Sep, Premiers);
}

// "a;b;c" with N = 2 gives 1 and 3; with N = 3 it gives false, as c ends without a separator.
bool TrouverSeparateurs(std::string_view S, char Sep, std::size_t N, std::uint64_t* Fins) {
#if R2Q_SCAN_AVX2
    if (ScanWithAvx2())
        return FindAvx2(S, Sep, N, Fins);
#endif
    return FindFirst<TScanBase>(S.data(), S.size(), Sep, N, Fins);
}
