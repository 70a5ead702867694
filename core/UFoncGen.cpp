// General-purpose routines of the program.
#include "core/UFoncGen.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define R2Q_SCAN16 1
#endif

void DecoupeChaine(std::string_view S, TStringList& List, char Sep) {
    List.Share(S);
    std::size_t at = 0;
#ifdef R2Q_SCAN16
    // Fields are short: one 16-byte comparison finds every separator in it,
    // where a memchr per field would pay a call for a few bytes.
    const __m128i sep = _mm_set1_epi8(Sep);
    for (; S.size() - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(S.data() + at));
        for (unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, sep))); hits;
             hits &= hits - 1)
            List.AddSpan(at + static_cast<unsigned>(__builtin_ctz(hits)));
    }
#endif
    for (; at < S.size(); ++at)
        if (S[at] == Sep)
            List.AddSpan(at);
    // An empty last field (S empty or ending with Sep) is not kept.
    if (!S.empty() && S.back() != Sep)
        List.AddSpan(S.size());
}
