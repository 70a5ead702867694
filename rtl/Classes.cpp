// TStringList: items as spans, and the cutting of a file's bytes into lines.
#include "rtl/Classes.h"

#include "rtl/SysUtils.h"

#include <cstring>

namespace {

template <class T>
void PutEnds(unsigned char* out, const std::uint64_t* ends, std::uint64_t base, int n) {
    for (int k = 0; k < n; ++k) {
        const T offset = static_cast<T>(ends[k] - base);
        std::memcpy(out + k * sizeof(T), &offset, sizeof(T));
    }
}

template <class T>
std::uint64_t GetEnd(const unsigned char* at, int k) {
    T offset;
    std::memcpy(&offset, at + k * sizeof(T), sizeof(T));
    return offset;
}

// Finds the next CR or LF with memchr, remembering where the next of each
// lies so that a file with only one kind of line end is not rescanned.
class TLineEndScanner {
public:
    TLineEndScanner(const char* begin, const char* end) : end_(end), nextCR_(begin), nextLF_(begin) {}
    const char* Next(const char* p) {
        nextCR_ = Refresh(nextCR_, p, '\r');
        nextLF_ = Refresh(nextLF_, p, '\n');
        return nextCR_ < nextLF_ ? nextCR_ : nextLF_;
    }

private:
    const char* Refresh(const char* found, const char* p, char c) const {
        if (found >= p && (found == end_ || *found == c))
            return found;
        const void* hit = std::memchr(p, c, static_cast<std::size_t>(end_ - p));
        return hit ? static_cast<const char*>(hit) : end_;
    }
    const char* end_;
    const char* nextCR_;
    const char* nextLF_;
};

}  // namespace

void TStringList::Clear() {
    bytes_ = nullptr;
    size_ = 0;
    lineEnds_ = false;
    ownBytes_ = true;
    own_.clear();
    file_ = {};
    firstOpen_ = 0;
    openCount_ = 0;
    groups_.clear();
    ends_.clear();
    openBase_ = 0;
}

void TStringList::Add(std::string_view s) {
    if (!ownBytes_)
        TakeOwnBytes();
    own_.insert(own_.end(), s.begin(), s.end());
    own_.push_back('\0');  // the separator before the next item
    bytes_ = own_.data();
    size_ = own_.size();
    AddSpan(own_.size() - 1);
}

void TStringList::TakeOwnBytes() {
    TStringList own;
    for (std::int64_t i = 0; i < Count(); ++i)
        own.Add(Strings(i));
    *this = std::move(own);
}

void TStringList::Share(std::string_view bytes) {
    Clear();
    ownBytes_ = false;
    bytes_ = bytes.data();
    size_ = bytes.size();
}

std::uint64_t TStringList::EndOf(std::int64_t index) const {
    const auto g = static_cast<std::size_t>(index / kGroup);
    const int k = static_cast<int>(index % kGroup);
    const TGroup& group = groups_[g];
    const unsigned char* at = ends_.data() + group.at;
    switch (group.shift) {
    case 0: return group.base + GetEnd<std::uint8_t>(at, k);
    case 1: return group.base + GetEnd<std::uint16_t>(at, k);
    case 2: return group.base + GetEnd<std::uint32_t>(at, k);
    default: return group.base + GetEnd<std::uint64_t>(at, k);
    }
}

std::string_view TStringList::InFullGroup(std::int64_t index) const {
    const std::uint64_t begin =
        index % kGroup == 0 ? groups_[static_cast<std::size_t>(index / kGroup)].base : After(EndOf(index - 1));
    return {bytes_ + begin, static_cast<std::size_t>(EndOf(index) - begin)};
}

void TStringList::CloseGroup() {
    const std::uint64_t base = openBase_;
    const std::uint64_t last = open_[kGroup - 1] - base;
    const unsigned shift = last <= 0xFF ? 0 : last <= 0xFFFF ? 1 : last <= 0xFFFFFFFF ? 2 : 3;
    const std::size_t at = ends_.size();
    ends_.resize(at + (std::size_t{kGroup} << shift));
    unsigned char* out = ends_.data() + at;
    switch (shift) {
    case 0: PutEnds<std::uint8_t>(out, open_, base, kGroup); break;
    case 1: PutEnds<std::uint16_t>(out, open_, base, kGroup); break;
    case 2: PutEnds<std::uint32_t>(out, open_, base, kGroup); break;
    default: PutEnds<std::uint64_t>(out, open_, base, kGroup); break;
    }
    groups_.push_back({base, at, shift});
    openBase_ = After(open_[kGroup - 1]);
    firstOpen_ += kGroup;
    openCount_ = 0;
}

void TStringList::RaiseIndexError(std::int64_t index) { throw EStringListError(index); }

void TStringList::LoadFromFile(const AnsiString& fileName) {
    Clear();  // the former lines' memory goes before the file's comes
    SetLines(ReadWholeFile(fileName));
}

void TStringList::SetLines(TFileBytes bytes) {
    Clear();
    file_ = std::move(bytes);
    ownBytes_ = false;
    lineEnds_ = true;
    bytes_ = file_.data.get();
    size_ = file_.size;
    const char* p = bytes_;
    const char* const end = p + size_;
    TLineEndScanner scanner(p, end);
    while (p < end) {
        const char* eol = scanner.Next(p);
        AddSpan(static_cast<std::size_t>(eol - bytes_));
        if (eol == end)
            break;
        p = eol + 1;
        if (*eol == '\r' && p < end && *p == '\n')
            ++p;
    }
}
