// General-purpose routines of the program.
#include "core/UFoncGen.h"

#include <cstring>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define R2Q_SCAN16 1
#endif

void DecoupeChaine(const AnsiString& S, TStringList& List, char Sep) {
    List.Clear();
    const char* p = S.data();
    const char* const end = p + S.size();
    const char* field = p;  // start of the current field
#ifdef R2Q_SCAN16
    // Fields are short: one 16-byte comparison finds every separator in it,
    // where a memchr per field would pay a call for a few bytes.
    const __m128i sep = _mm_set1_epi8(Sep);
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, sep)));
        while (hits) {
            const char* at = p + __builtin_ctz(hits);
            List.Add(field, static_cast<std::size_t>(at - field));
            field = at + 1;
            hits &= hits - 1;
        }
    }
#endif
    while (const void* hit = std::memchr(p, Sep, static_cast<std::size_t>(end - p))) {
        const char* at = static_cast<const char*>(hit);
        List.Add(field, static_cast<std::size_t>(at - field));
        field = p = at + 1;
    }
    // An empty last field (S empty or ending with Sep) is not kept.
    if (field < end)
        List.Add(field, static_cast<std::size_t>(end - field));
}
