// General-purpose routines of the program.
#include "core/UFoncGen.h"

#include "rtl/Scanner.h"

#include <bit>

namespace {
template <class Scan>
R2Q_ALWAYS_INLINE void Cut(std::string_view S, TStringList& List, char Sep, std::int64_t Premiers) {
    List.Share(S);
    if (Premiers <= 0)
        return;
    bool complet = false;
    {
        TStringList::TAppender champs(List);
        ForEachBlockUntil<Scan>(S.data(), S.size(), Sep, [&](std::size_t at, std::uint64_t hits) {
            return complet = champs.template AddUpTo<Scan::kCountsBits ? 8 : 0>(at, hits, Premiers);
        });
    }
    // An empty last field (S empty or ending with Sep) is not kept.
    if (!complet && !S.empty() && S.back() != Sep)
        List.AddSpan(S.size());
}
// The ends of a block go in without a test each where the processor counts
// bits in one instruction: the first kAhead whatever their number, the count
// then taken, as the line list does.
template <class Scan>
R2Q_ALWAYS_INLINE bool Find(std::string_view S, char Sep, std::size_t N, std::uint64_t* Fins) {
    constexpr int kAhead = Scan::kCountsBits ? 8 : 0;
    static_assert(kAhead <= kPlaceSeparateurs);
    std::size_t count = 0;
    ForEachBlockUntil<Scan>(S.data(), S.size(), Sep, [&](std::size_t at, std::uint64_t hits) {
        std::uint64_t* next = Fins + count;
        count += static_cast<std::size_t>(std::popcount(hits));
        if constexpr (kAhead > 0) {
            // The top bit makes what is written once hits has none left
            // defined without a test; it is not counted.
            for (int k = 0; k < kAhead; ++k, hits &= hits - 1)
                next[k] = at + static_cast<unsigned>(std::countr_zero(hits | std::uint64_t{1} << 63));
            next += kAhead;
        }
        for (; hits; hits &= hits - 1)
            *next++ = at + static_cast<unsigned>(std::countr_zero(hits));
        return count >= N;
    });
    return count >= N;
}
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 bool FindAvx2(std::string_view S, char Sep, std::size_t N, std::uint64_t* Fins) {
    return Find<TScanAvx2>(S, Sep, N, Fins);
}
#endif
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 void CutAvx2(std::string_view S, TStringList& List, char Sep, std::int64_t Premiers) {
    Cut<TScanAvx2>(S, List, Sep, Premiers);
}
#endif
}  // namespace

void DecoupeChaine(std::string_view S, TStringList& List, char Sep) { DecoupeChaine(S, List, Sep, INT64_MAX); }

void DecoupeChaine(std::string_view S, TStringList& List, char Sep, std::int64_t Premiers) {
#if R2Q_SCAN_AVX2
    if (ScanWithAvx2())
        return CutAvx2(S, List, Sep, Premiers);
#endif
    Cut<TScanBase>(S, List, Sep, Premiers);
}

bool TrouverSeparateurs(std::string_view S, char Sep, std::size_t N, std::uint64_t* Fins) {
#if R2Q_SCAN_AVX2
    if (ScanWithAvx2())
        return FindAvx2(S, Sep, N, Fins);
#endif
    return Find<TScanBase>(S, Sep, N, Fins);
}
