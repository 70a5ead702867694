// TStringList, and the line rules used to fill one from a file's bytes.
#pragma once

#include "rtl/AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// An ordered list of 8-bit strings. Clear() keeps the strings' storage, so a
// list reused for every record allocates nothing once it has warmed up.
class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList&) = default;
    TStringList(TStringList&&) = default;
    TStringList& operator=(const TStringList&) = default;
    TStringList& operator=(TStringList&&) = default;
    ~TStringList();

    void Clear() { count_ = 0; }
    void Add(const AnsiString& s) { Add(s.data(), s.size()); }
    // Inline: the splitter calls it for every field of every record.
    void Add(const char* data, std::size_t size) {
        if (count_ < items_.size()) {
            AnsiString& slot = items_[count_++];  // reuses the slot's storage
            if (size <= 16 && size <= slot.size()) {
                // A short field no longer than the slot's last one: copied
                // in place and cut, with no call into the string library.
                CopyShort(slot.data(), data, size);
                slot.erase(size);
            } else {
                slot.assign(data, size);
            }
        } else {
            AddSlot(data, size);
        }
    }
    // Appends and hands the new string over by move (no copy of its bytes).
    void AddMoved(AnsiString&& s);
    int Count() const { return static_cast<int>(count_); }
    // Raises EStringListError outside 0..Count()-1.
    const AnsiString& Strings(int index) const {
        if (static_cast<unsigned>(index) >= count_)  // a negative index too
            RaiseIndexError(index);
        return items_[static_cast<std::size_t>(index)];
    }
    const AnsiString& operator[](int index) const { return Strings(index); }

    // Replaces the content with the lines of the file (see TLineSplitter).
    // Raises EFOpenError when the file cannot be opened.
    void LoadFromFile(const AnsiString& fileName);

private:
    // size <= 16: two overlapping moves of a fixed width.
    static void CopyShort(char* to, const char* from, std::size_t size) {
        if (size >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, from, 8);
            std::memcpy(&tail, from + size - 8, 8);
            std::memcpy(to, &head, 8);
            std::memcpy(to + size - 8, &tail, 8);
        } else if (size >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, from, 4);
            std::memcpy(&tail, from + size - 4, 4);
            std::memcpy(to, &head, 4);
            std::memcpy(to + size - 4, &tail, 4);
        } else if (size > 0) {
            to[0] = from[0];
            to[size / 2] = from[size / 2];
            to[size - 1] = from[size - 1];
        }
    }
    void AddSlot(const char* data, std::size_t size);
    [[noreturn]] static void RaiseIndexError(int index);

    std::vector<AnsiString> items_;
    std::size_t count_ = 0;
};

// Cuts bytes into lines as they arrive: a line ends at CR, LF or CR LF; LF CR
// is a line end followed by an empty line; a final line without a line end
// still counts, and a final line end adds no empty line. NUL is an ordinary
// byte. Feeding the bytes in any pieces gives the same lines.
class TLineSplitter {
public:
    explicit TLineSplitter(TStringList& lines) : lines_(lines) {}
    void Feed(const char* data, std::size_t size);
    void Finish();

private:
    TStringList& lines_;
    AnsiString pending_;        // start of a line not ended yet
    bool afterCR_ = false;      // last byte seen was a CR: a LF now is part of it
};
