// TStringList: an ordered list of 8-bit strings kept as spans of one block of
// bytes, a byte or two an item.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

struct TFileBytes;

// The items are spans of one block of bytes: a whole file's (SetLines) or a
// caller's (Share). An item begins just after the end of the
// one before it and the separator that follows, so only where each item ends
// is kept. The views Strings gives are valid until the list changes, and for
// shared bytes while those live unchanged.
//
// The ends are most of the list's memory, hence groups of 64 ends (one block
// of the scanner), each end an offset from its group's base in the fewest
// bytes, 1, 2, 4 or 8, that hold the group's last: with 4-byte ends, ten
// million empty lines would take 40 MB of ends beside their 10 MB, beyond a
// run's bound of twice its input plus 16 MiB; 8 bytes reach beyond 4 GiB.
class TStringList {
public:
    TStringList();
    ~TStringList();
    TStringList(TStringList&&) noexcept;
    TStringList& operator=(TStringList&&) noexcept;

    void Clear();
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

    // Replaces the content with the lines of a file's bytes, which the list
    // keeps: a line ends at CR, LF or CR LF; LF CR is a line end followed by
    // an empty line; a final line without a line end still counts, and a
    // final line end adds no empty line. NUL is an ordinary byte.
    void SetLines(TFileBytes bytes);

    // Empties the list and makes it a list of spans of bytes, which the
    // caller keeps alive and unchanged while the list is used. AddSpan then
    // appends the item that runs from one byte after the previous item's end
    // (from the start, for the first) up to end, an offset within bytes.
    void Share(std::string_view bytes);
    void AddSpan(std::size_t end) { AddSpans(end, 1); }
    // AddSpan for the end at + i of each bit i of hits, in order.
    void AddSpans(std::size_t at, std::uint64_t hits) { AddSpansBounded<false>(at, hits, 0); }
    // AddSpans up to limit items in all; gives whether the list holds them.
    bool AddSpansUpTo(std::size_t at, std::uint64_t hits, std::int64_t limit) {
        return AddSpansBounded<true>(at, hits, limit);
    }

private:
    // One loop for both: the bound costs nothing where there is none.
    template <bool kBounded>
    bool AddSpansBounded(std::size_t at, std::uint64_t hits, std::int64_t limit) {
        std::uint32_t n = openCount_;  // kept here, not reread after each end
        for (; hits; hits &= hits - 1) {
            if constexpr (kBounded)
                if (firstOpen_ + n == limit)
                    break;
            open_[n] = at + static_cast<std::size_t>(std::countr_zero(hits));
            if (++n == kGroup) {
                openCount_ = n;
                CloseGroup();
                n = 0;
            }
        }
        openCount_ = n;
        return kBounded && firstOpen_ + n == limit;
    }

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
    std::unique_ptr<TFileBytes> file_;  // SetLines' block, which bytes_ is then
    std::int64_t firstOpen_ = 0;   // the first item of the group being filled
    std::uint32_t openCount_ = 0;
    std::vector<TGroup> groups_;
    std::vector<unsigned char> ends_;
    std::uint64_t openBase_ = 0;          // where the group being filled begins
    std::uint64_t open_[kGroup] = {};     // its items' ends, as offsets within bytes_
};
