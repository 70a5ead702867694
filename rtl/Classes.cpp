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
    ForEachBlock(bytes_, size_, '\r', '\n', [this](std::size_t at, std::uint64_t hits) {
        for (; hits; hits &= hits - 1) {
            const std::size_t end = at + static_cast<std::size_t>(std::countr_zero(hits));
            if (bytes_[end] == '\r' || end == 0 || bytes_[end - 1] != '\r')
                AddSpan(end);  // the LF of a CR LF ends no line of its own
        }
    });
    if (size_ > 0 && bytes_[size_ - 1] != '\r' && bytes_[size_ - 1] != '\n')
        AddSpan(size_);
}
