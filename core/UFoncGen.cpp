// General-purpose routines of the program.
#include "core/UFoncGen.h"

#include "rtl/Scanner.h"

void DecoupeChaine(std::string_view S, TStringList& List, char Sep) {
    List.Share(S);
    ForEachBlock(S.data(), S.size(), Sep, Sep, [&List](std::size_t at, std::uint64_t hits) { List.AddSpans(at, hits); });
    // An empty last field (S empty or ending with Sep) is not kept.
    if (!S.empty() && S.back() != Sep)
        List.AddSpan(S.size());
}

void DecoupeChaine(std::string_view S, TStringList& List, char Sep, std::int64_t Premiers) {
    List.Share(S);
    if (Premiers <= 0)
        return;
    bool complet = false;
    ForEachBlockUntil(S.data(), S.size(), Sep, Sep, [&](std::size_t at, std::uint64_t hits) {
        return complet = List.AddSpansUpTo(at, hits, Premiers);
    });
    if (!complet && !S.empty() && S.back() != Sep)
        List.AddSpan(S.size());
}
