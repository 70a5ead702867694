// TStringList: an ordered list of 8-bit strings kept as spans of one block of
// bytes, a byte or two an item.
#pragma once

#include "rtl/AnsiString.h"
#include "rtl/FileIO.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The items are spans of one block of bytes: the list's own (Add copies into
// it), a whole file's (LoadFromFile), or a caller's (Share). An item begins
// just after the end of the one before it and the separator that follows, so
// only where each item ends is kept. The views Strings gives are valid until
// the list changes, and for shared bytes while those live unchanged.
class TStringList {
public:
    TStringList() = default;
    TStringList(TStringList&&) = default;
    TStringList& operator=(TStringList&&) = default;

    void Clear();
    // Copies s into the list's own bytes (those of a file or a caller first).
    void Add(std::string_view s);
    std::int64_t Count() const { return firstOpen_ + openCount_; }
    // Raises EStringListError outside 0..Count()-1.
    std::string_view Strings(std::int64_t index) const {
        if (index < 0 || index >= Count())
            RaiseIndexError(index);
        const std::int64_t k = index - firstOpen_;
        if (k < 0)
            return InFullGroup(index);
        // In the group being filled: every item of a record's field list.
        const std::uint64_t begin = k == 0 ? openBase_ : After(open_[k - 1]);
        return {bytes_ + begin, static_cast<std::size_t>(open_[k] - begin)};
    }
    std::string_view operator[](std::int64_t index) const { return Strings(index); }

    // Replaces the content with the lines of the file: a line ends at CR, LF
    // or CR LF; LF CR is a line end followed by an empty line; a final line
    // without a line end still counts, and a final line end adds no empty
    // line. NUL is an ordinary byte. Raises EFOpenError when the file cannot
    // be opened.
    void LoadFromFile(const AnsiString& fileName);
    // The same from bytes already read; the list keeps them.
    void SetLines(TFileBytes bytes);

    // Empties the list and makes it a list of spans of bytes, which the
    // caller keeps alive and unchanged while the list is used. AddSpan then
    // appends the item that runs from one byte after the previous item's end
    // (from the start, for the first) up to end, an offset within bytes.
    void Share(std::string_view bytes);
    void AddSpan(std::size_t end) {
        open_[openCount_] = end;
        if (++openCount_ == kGroup)
            CloseGroup();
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

    std::string_view InFullGroup(std::int64_t index) const;
    std::uint64_t EndOf(std::int64_t index) const;  // of an item of a full group
    // Where the item after one that ends at end begins.
    std::uint64_t After(std::uint64_t end) const {
        return end + 1 + (lineEnds_ && end + 1 < size_ && bytes_[end] == '\r' && bytes_[end + 1] == '\n');
    }
    void CloseGroup();
    void TakeOwnBytes();
    [[noreturn]] static void RaiseIndexError(std::int64_t index);

    const char* bytes_ = nullptr;  // what the items are spans of
    std::size_t size_ = 0;
    bool lineEnds_ = false;        // items end at line ends, CR LF being one
    bool ownBytes_ = true;         // bytes_ is own_'s
    std::vector<char> own_;        // Add's items, each followed by a NUL
    TFileBytes file_;
    std::int64_t firstOpen_ = 0;   // the first item of the group being filled
    // Not a 64-bit type, so that storing an end does not make it reread.
    std::uint32_t openCount_ = 0;
    std::vector<TGroup> groups_;
    std::vector<unsigned char> ends_;
    std::uint64_t openBase_ = 0;          // where the group being filled begins
    std::uint64_t open_[kGroup] = {};     // its items' ends, as offsets within bytes_
};
