// The 64-byte scanner that cuts lines and fields: one turn of the loop a
// block of 64 bytes, the matches of a block as the bits of one mask.
//
// A block is compared with SSE2 (every x86-64 has it), or with AVX2 where the
// processor has it: two compares a block instead of four. The loops are
// templates over the compare, inlined into a caller that has the same
// target (ScanWithAvx2 picks the caller once a call), so that no function
// compiled for AVX2 can be reached on a processor without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__EMSCRIPTEN__)
#define R2Q_SCAN_AVX2 1
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#define R2Q_ALWAYS_INLINE [[gnu::always_inline]] inline

// Compares for every processor.
struct TScanBase {
    static constexpr bool kCountsBits = false;  // in one instruction
    // Which of the 64 bytes at p are a, as bits.
    R2Q_ALWAYS_INLINE static std::uint64_t Mask(const char* p, char a) {
        std::uint64_t mask = 0;
#if defined(__SSE2__)
        const __m128i va = _mm_set1_epi8(a);
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, va)))} << (16 * k);
        }
#else
        for (int k = 0; k < 64; ++k)
            mask |= std::uint64_t{p[k] == a} << k;
#endif
        return mask;
    }
    // Which are a and which are b, each as bits, in one read of the block.
    R2Q_ALWAYS_INLINE static void Masks(const char* p, char a, char b, std::uint64_t& ma, std::uint64_t& mb) {
        ma = mb = 0;
#if defined(__SSE2__)
        const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            ma |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, va)))} << (16 * k);
            mb |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, vb)))} << (16 * k);
        }
#else
        for (int k = 0; k < 64; ++k) {
            ma |= std::uint64_t{p[k] == a} << k;
            mb |= std::uint64_t{p[k] == b} << k;
        }
#endif
    }
};

#if R2Q_SCAN_AVX2
// Every processor with AVX2 has these too.
#define R2Q_AVX2_FEATURES "avx2,popcnt,bmi,bmi2"
#define R2Q_TARGET_AVX2 [[gnu::target(R2Q_AVX2_FEATURES)]]
// The same for a lambda, written after its parameters: one inside an AVX2
// function is compiled for every processor otherwise.
#define R2Q_LAMBDA_AVX2 __attribute__((target(R2Q_AVX2_FEATURES)))

struct TScanAvx2 {
    static constexpr bool kCountsBits = true;
    R2Q_TARGET_AVX2 static inline std::uint64_t Half(__m256i v, __m256i va) {
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, va)));
    }
    R2Q_TARGET_AVX2 static inline std::uint64_t Mask(const char* p, char a) {
        const __m256i va = _mm256_set1_epi8(a);
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        return Half(lo, va) | Half(hi, va) << 32;
    }
    R2Q_TARGET_AVX2 static inline void Masks(const char* p, char a, char b, std::uint64_t& ma,
                                                               std::uint64_t& mb) {
        const __m256i va = _mm256_set1_epi8(a), vb = _mm256_set1_epi8(b);
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        ma = Half(lo, va) | Half(hi, va) << 32;
        mb = Half(lo, vb) | Half(hi, vb) << 32;
    }
};
#endif

// Whether this processor (and its system) runs AVX2: asked once.
bool ScanWithAvx2();

// Calls found(at, hits) for each block of 64 bytes of s from at, in order,
// hits' bits telling which of them (of the n) are a, until found gives
// true: the loop turns once a block, not once a byte nor once a call for a
// few bytes.
template <class Scan, class Found>
R2Q_ALWAYS_INLINE void ForEachBlockUntil(const char* s, std::size_t n, char a, Found&& found) {
    std::size_t at = 0;
    for (; n - at >= 64; at += 64) {
        __builtin_prefetch(s + at + 2048);  // a file far bigger than the cache streams in ahead
        if (found(at, Scan::Mask(s + at, a)))
            return;
    }
    if (at < n && n >= 64) {  // the last block overlaps the one before: no copy
        found(at, Scan::Mask(s + n - 64, a) >> (64 - (n - at)));
    } else if (at < n) {
        char last[64] = {};
        std::memcpy(last, s + at, n - at);
        found(at, Scan::Mask(last, a) & ((std::uint64_t{1} << (n - at)) - 1));
    }
}

// The same for every block, with a's and b's bits apart: found(at, as, bs).
template <class Scan, class Found>
R2Q_ALWAYS_INLINE void ForEachBlock2(const char* s, std::size_t n, char a, char b, Found&& found) {
    std::size_t at = 0;
    std::uint64_t ma, mb;
    for (; n - at >= 64; at += 64) {
        Scan::Masks(s + at, a, b, ma, mb);
        found(at, ma, mb);
    }
    if (at < n && n >= 64) {
        Scan::Masks(s + n - 64, a, b, ma, mb);
        found(at, ma >> (64 - (n - at)), mb >> (64 - (n - at)));
    } else if (at < n) {
        char last[64] = {};
        std::memcpy(last, s + at, n - at);
        Scan::Masks(last, a, b, ma, mb);
        const std::uint64_t keep = (std::uint64_t{1} << (n - at)) - 1;
        found(at, ma & keep, mb & keep);
    }
}

// Room FindFirst needs past its n places: a block's are written before
// they are counted.
inline constexpr std::size_t kFindRoom = 64;

// The search of FindFirst and FindWanted; kSome: only wanted's orders.
template <class Scan, bool kSome>
R2Q_ALWAYS_INLINE bool FindPlaces(const char* s, std::size_t size, char a, std::size_t n, std::uint64_t wanted,
                                  std::uint64_t* places) {
    constexpr int kAhead = Scan::kCountsBits ? 8 : 0;
    static_assert(kAhead <= kFindRoom);
    std::size_t count = 0;
    ForEachBlockUntil<Scan>(s, size, a, [&](std::size_t at, std::uint64_t hits) {
        std::uint64_t* next = places + count;
        const std::size_t before = count;
        count += static_cast<std::size_t>(__builtin_popcountll(hits));
        // The first wanted order from before on lies past this block's: one
        // test, no loop (wanted holds the n-th, and before is below n).
        if (kSome && before + static_cast<unsigned>(__builtin_ctzll(wanted >> before)) >= count)
            return false;
        // The top bit makes what is written once hits has none left defined
        // without a test; it is not counted.
        for (int k = 0; k < kAhead; ++k, hits &= hits - 1)
            next[k] = at + static_cast<unsigned>(__builtin_ctzll(hits | std::uint64_t{1} << 63));
        for (next += kAhead; hits; hits &= hits - 1)
            *next++ = at + static_cast<unsigned>(__builtin_ctzll(hits));
        return count >= n;
    });
    return count >= n;
}

// Writes the places of the first n bytes of s equal to a, as offsets in
// order, into places (room for n + kFindRoom); gives whether s holds n of
// them. s beyond the n-th is not read. Where the processor counts bits in
// one instruction, a block's first 8 go in without a test each, the count
// then taken.
template <class Scan>
R2Q_ALWAYS_INLINE bool FindFirst(const char* s, std::size_t size, char a, std::size_t n, std::uint64_t* places) {
    return FindPlaces<Scan, false>(s, size, a, n, 0, places);
}

// FindFirst where only the places of the orders (0 for the first) whose
// bits wanted sets are needed, n from 1 to 64: a block of none of them
// writes nothing, and the other places hold anything.
template <class Scan>
R2Q_ALWAYS_INLINE bool FindWanted(const char* s, std::size_t size, char a, std::size_t n, std::uint64_t wanted,
                                  std::uint64_t* places) {
    return FindPlaces<Scan, true>(s, size, a, n, wanted | std::uint64_t{1} << (n - 1), places);
}
