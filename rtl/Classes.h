// TStringList: an ordered list of 8-bit strings kept as spans of one block of
// bytes, a byte or two an item.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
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
// bytes, 2, 4 or 8, that hold the group's last, or as bits of its span
// when that is short: with 4-byte ends, ten million empty lines would take
// 40 MB of ends beside their 10 MB, and with 1-byte ends a heading and 100
// MiB of empty lines still 2.5 times the input at the peak, beyond a run's
// bound of twice its input plus 16 MiB; 8 bytes reach beyond 4 GiB.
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
        if (index >= firstOpen_) {  // the group being filled: every field of a record
            const std::int64_t k = index - firstOpen_;
            const std::uint64_t begin = k == 0 ? openBase_ : After(open_[k - 1]);
            return {bytes_ + begin, static_cast<std::size_t>(open_[k] - begin)};
        }
        const std::uint64_t begin = index % kGroup != 0 ? After(EndOf(index - 1))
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
    void Share(std::string_view bytes) {
        if (file_ || !groups_.empty())
            Clear();  // a list of fields, cut again and again, has neither
        bytes_ = bytes.data();
        size_ = bytes.size();
        lineEnds_ = false;
        firstOpen_ = 0;
        openCount_ = 0;
        openBase_ = 0;
    }
    void AddSpan(std::size_t end) { AddSpans(end, 1); }
    // AddSpan for the end at + i of each bit i of hits, in order.
    void AddSpans(std::size_t at, std::uint64_t hits) { TAppender(*this).Add(at, hits); }

    // AddSpans for a scanner's loop, block after block: it keeps the count
    // of the group being filled where the loop keeps its own state, not in
    // the list (a store and a load again each block), and gives it back to
    // the list when it goes.
    class TAppender {
    public:
        explicit TAppender(TStringList& list) : list_(list), end_(list.open_ + list.openCount_) {}
        ~TAppender() { list_.openCount_ = static_cast<std::uint32_t>(end_ - list_.open_); }
        TAppender(const TAppender&) = delete;
        TAppender& operator=(const TAppender&) = delete;

        // The ends of a block go in without a check each (open_ has room for
        // a whole block past a group), then a full group is closed. With
        // kAhead > 0 (where the processor counts bits in one instruction),
        // the first kAhead ends are written whatever their number and the
        // count then taken: no branch to mispredict for the few ends a block
        // mostly holds.
        template <int kAhead = 0>
        void Add(std::size_t at, std::uint64_t hits) {
            Put<kAhead>(at, hits);
            if (end_ - list_.open_ >= kGroup)
                Close();
        }
        // The same up to limit items in all (limit not below Count()); gives
        // whether the list holds them.
        template <int kAhead = 0>
        bool AddUpTo(std::size_t at, std::uint64_t hits, std::int64_t limit) {
            Put<kAhead>(at, hits);
            const std::int64_t room = limit - list_.firstOpen_;
            const std::int64_t count = end_ - list_.open_;
            const bool full = count >= room;
            end_ = list_.open_ + (full ? room : count);  // no branch: full once a record
            if (end_ - list_.open_ >= kGroup)
                Close();
            return full;
        }

    private:
        // Also where hits has none left (what is written then is not
        // counted): the top bit makes the count defined without a test.
        static std::uint64_t EndAt(std::size_t at, std::uint64_t hits) {
            return at + static_cast<unsigned>(std::countr_zero(hits | std::uint64_t{1} << 63));
        }
        template <int kAhead>
        void Put(std::size_t at, std::uint64_t hits) {
            if constexpr (kAhead > 0) {
                static_assert(kAhead <= kGroup);  // within open_'s room past a group
                std::uint64_t* const first = end_;
                end_ += std::popcount(hits);
                for (int k = 0; k < kAhead; ++k, hits &= hits - 1)
                    first[k] = EndAt(at, hits);
                for (std::uint64_t* next = first + kAhead; hits; hits &= hits - 1)
                    *next++ = EndAt(at, hits);
            } else {
                for (; hits; hits &= hits - 1)
                    *end_++ = EndAt(at, hits);
            }
        }
        void Close() {
            list_.openCount_ = static_cast<std::uint32_t>(end_ - list_.open_);
            list_.CloseGroup();
            end_ = list_.open_ + list_.openCount_;
        }
        TStringList& list_;
        std::uint64_t* end_;
    };

    // Calls f(index, item) for every item from from on, in order: each end
    // is read once, where Strings would find its group again for each item.
    template <class F>
    void ForEachFrom(std::int64_t from, F&& f) const;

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
    // A group whose last end is within 512 bytes of its base keeps its ends
    // as bits, one for each byte of that span (8 to 64 bytes): a byte an
    // end would make ends of empty or one-byte lines nearly as large as
    // their input, and a run beyond its bound (shift kBits).
    struct TEndBits {};
    static constexpr unsigned kBits = 4;
    static constexpr std::uint64_t kBitsSpan = 512;
    static std::uint64_t Word(const unsigned char* at) {
        std::uint64_t word;
        std::memcpy(&word, at, sizeof word);
        return word;
    }
    // Calls f(offset type) for a group's width: one fixed-size load of
    // each width, no call to memcpy for a few bytes.
    template <class F>
    static void WithWidth(unsigned shift, F&& f) {
        switch (shift) {
        case 1: f(std::uint16_t{}); break;
        case 2: f(std::uint32_t{}); break;
        case 3: f(std::uint64_t{}); break;
        default: f(TEndBits{}); break;
        }
    }
    template <class Offset>
    static std::uint64_t OffsetAt(const unsigned char* ends, std::int64_t k) {
        if constexpr (std::is_same_v<Offset, TEndBits>) {
            // The k-th bit set.
            for (std::uint64_t at = 0;; at += 64, ends += sizeof(std::uint64_t)) {
                std::uint64_t word = Word(ends);
                const int count = std::popcount(word);
                if (k < count) {
                    for (; k > 0; --k)
                        word &= word - 1;
                    return at + static_cast<unsigned>(std::countr_zero(word));
                }
                k -= count;
            }
        } else {
            Offset offset;
            std::memcpy(&offset, ends + k * static_cast<std::int64_t>(sizeof(Offset)), sizeof offset);
            return offset;
        }
    }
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
    std::uint64_t open_[2 * kGroup] = {}; // its items' ends, as offsets within bytes_
};

template <class F>
void TStringList::ForEachFrom(std::int64_t from, F&& f) const {
    std::int64_t index = from < 0 ? 0 : from;
    const auto each = [&](std::uint64_t base, std::int64_t stop, auto endAt) {
        std::uint64_t begin = index % kGroup == 0 ? base : After(EndOf(index - 1));
        for (; index < stop; ++index) {
            const std::uint64_t end = endAt(index % kGroup);
            f(index, std::string_view(bytes_ + begin, static_cast<std::size_t>(end - begin)));
            begin = After(end);
        }
    };
    while (index < firstOpen_) {
        const TGroup& group = groups_[static_cast<std::size_t>(index / kGroup)];
        const unsigned char* ends = ends_.data() + group.at;
        const std::uint64_t base = group.base;
        const std::int64_t stop = (index / kGroup + 1) * kGroup;
        if (group.shift == kBits) {
            // The bits in order, from the item's own on.
            std::uint64_t at = 0;
            const unsigned char* word = ends;
            std::uint64_t bits = Word(word);
            for (std::int64_t skip = index % kGroup; skip > 0; --skip) {
                while (bits == 0)
                    bits = Word(word += sizeof bits), at += 64;
                bits &= bits - 1;
            }
            each(base, stop, [&](std::int64_t) {
                while (bits == 0)
                    bits = Word(word += sizeof bits), at += 64;
                const std::uint64_t end = base + at + static_cast<unsigned>(std::countr_zero(bits));
                bits &= bits - 1;
                return end;
            });
            continue;
        }
        // One loop for each width.
        WithWidth(group.shift, [&](auto zero) {
            each(base, stop, [&](std::int64_t k) { return base + OffsetAt<decltype(zero)>(ends, k); });
        });
    }
    if (index < Count())
        each(openBase_, Count(), [this](std::int64_t k) { return open_[k]; });
}
