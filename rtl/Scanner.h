// The 64-byte scanner that cuts lines and fields: one turn of the loop a
// block of 64 bytes, the matches of a block as the bits of one mask.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Which of the 64 bytes at p are a or b, as bits.
inline std::uint64_t MatchMask64(const char* p, char a, char b) {
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    for (int k = 0; k < 4; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, va), _mm_cmpeq_epi8(v, vb))));
        mask |= std::uint64_t{m} << (16 * k);
    }
#else
    for (int k = 0; k < 64; ++k)
        mask |= std::uint64_t{p[k] == a || p[k] == b} << k;
#endif
    return mask;
}

// Calls found(at, hits) for each block of 64 bytes of s from at, in order,
// hits' bits telling which of them (of the n) are a or b, until found gives
// true: the loop turns once a block, not once a byte nor once a call for a
// few bytes.
template <class Found>
void ForEachBlockUntil(const char* s, std::size_t n, char a, char b, Found found) {
    std::size_t at = 0;
    for (; n - at >= 64; at += 64) {
        __builtin_prefetch(s + at + 2048);  // a file far bigger than the cache streams in ahead
        if (found(at, MatchMask64(s + at, a, b)))
            return;
    }
    if (at < n && n >= 64) {  // the last block overlaps the one before: no copy
        found(at, MatchMask64(s + n - 64, a, b) >> (64 - (n - at)));
    } else if (at < n) {
        char last[64] = {};
        std::memcpy(last, s + at, n - at);
        found(at, MatchMask64(last, a, b) & ((std::uint64_t{1} << (n - at)) - 1));
    }
}

// The same for every block.
template <class Found>
void ForEachBlock(const char* s, std::size_t n, char a, char b, Found found) {
    ForEachBlockUntil(s, n, a, b, [&found](std::size_t at, std::uint64_t hits) {
        found(at, hits);
        return false;
    });
}
