// TStringList: an ordered list of 8-bit strings kept as spans of one block of
// bytes, a byte or two an item.
#pragma once

#include "rtl/AnsiString.h"
#include "rtl/ReadBlock.h"
#include "rtl/InputEncoding.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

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
// hits' bits telling which of them (of the n) are a or b: the loop turns once
// a block, not once a byte nor once a call for a few bytes.
template <class Found>
void ForEachBlock(const char* s, std::size_t n, char a, char b, Found found) {
    std::size_t at = 0;
    for (; n - at >= 64; at += 64) {
        __builtin_prefetch(s + at + 2048);  // a file far bigger than the cache streams in ahead
        found(at, MatchMask64(s + at, a, b));
    }
    if (at < n && n >= 64) {  // the last block overlaps the one before: no copy
        found(at, MatchMask64(s + n - 64, a, b) >> (64 - (n - at)));
    } else if (at < n) {
        char last[64] = {};
        std::memcpy(last, s + at, n - at);
        found(at, MatchMask64(last, a, b) & ((std::uint64_t{1} << (n - at)) - 1));
    }
}

// The items are spans of one block of bytes: the list's own (Add copies into
// it), a whole file's (LoadFromFile), or a caller's (Share). An item begins
// just after the end of the one before it and the separator that follows, so
// only where each item ends is kept. The views Strings gives are valid until
// the list changes, and for shared bytes while those live unchanged.
class TStringList {
public:
    void Clear();
    // Copies s into the list's own bytes (those of a file or a caller first).
    void Add(std::string_view s);
    std::int64_t Count() const { return firstOpen_ + openCount_; }
    // Raises EStringListError outside 0..Count()-1.
    std::string_view Strings(std::int64_t index) const {
        if (index < 0 || index >= Count())
            RaiseIndexError(index);
        const std::uint64_t begin = index % kGroup != 0 ? After(EndOf(index - 1))
                                    : index == firstOpen_ ? openBase_
                                                          : groups_[static_cast<std::size_t>(index / kGroup)].base;
        return {bytes_ + begin, static_cast<std::size_t>(EndOf(index) - begin)};
    }
    std::string_view operator[](std::int64_t index) const { return Strings(index); }

    // Replaces the content with the lines of the file: a line ends at CR, LF
    // or CR LF; LF CR is a line end followed by an empty line; a final line
    // without a line end still counts, and a final line end adds no empty
    // line. NUL is an ordinary byte. The file's bytes go through DecodeInput
    // first, whose verdict is returned. Raises EFOpenError when the file
    // cannot be opened, EEncodingError as DecodeInput does.
    TInputEncoding LoadFromFile(const AnsiString& fileName);
    // The same from bytes already read; the list keeps them.
    void SetLines(TFileBytes bytes);

    // Empties the list and makes it a list of spans of bytes, which the
    // caller keeps alive and unchanged while the list is used. AddSpan then
    // appends the item that runs from one byte after the previous item's end
    // (from the start, for the first) up to end, an offset within bytes.
    void Share(std::string_view bytes);
    void AddSpan(std::size_t end) { AddSpans(end, 1); }
    // AddSpan for the end at + i of each bit i of hits, in order.
    void AddSpans(std::size_t at, std::uint64_t hits) {
        std::uint32_t n = openCount_;  // kept here, not reread after each end
        for (; hits; hits &= hits - 1) {
            open_[n] = at + static_cast<std::size_t>(std::countr_zero(hits));
            if (++n == kGroup) {
                openCount_ = n;
                CloseGroup();
                n = 0;
            }
        }
        openCount_ = n;
    }

private:
    static constexpr int kGroup = 64;
    // A full group of items: its base is where its first item begins, and
    // its items' ends are kept as offsets from the base, in the narrowest
    // width (1 << shift bytes) that holds its last end.
    struct TGroup {
        std::uint64_t base;
        std::uint64_t at : 61;  // its first end in ends_
        std::uint64_t shift : 3;
    };

    std::uint64_t EndOf(std::int64_t index) const {
        return index >= firstOpen_ ? open_[index - firstOpen_] : EndInFullGroup(index);
    }
    std::uint64_t EndInFullGroup(std::int64_t index) const;
    // Where the item after one that ends at end begins.
    std::uint64_t After(std::uint64_t end) const {
        return end + 1 + (lineEnds_ && end + 1 < size_ && bytes_[end] == '\r' && bytes_[end + 1] == '\n');
    }
    void CloseGroup();
    [[noreturn]] static void RaiseIndexError(std::int64_t index);

    const char* bytes_ = nullptr;  // what the items are spans of
    std::size_t size_ = 0;
    bool lineEnds_ = false;        // items end at line ends, CR LF being one
    bool ownBytes_ = true;         // bytes_ is own_'s
    std::vector<char> own_;        // Add's items, each followed by a NUL
    TFileBytes file_;
    std::int64_t firstOpen_ = 0;   // the first item of the group being filled
    std::uint32_t openCount_ = 0;
    std::vector<TGroup> groups_;
    std::vector<unsigned char> ends_;
    std::uint64_t openBase_ = 0;          // where the group being filled begins
    std::uint64_t open_[kGroup] = {};     // its items' ends, as offsets within bytes_
};
