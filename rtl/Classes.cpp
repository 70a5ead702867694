// TStringList and the cutting of a file's bytes into lines.
#include "rtl/Classes.h"

#include "rtl/FileIO.h"
#include "rtl/SysUtils.h"

#include <cstring>

TStringList::~TStringList() {
    // A whole file's lines are freed one heap block after another, each a
    // wait on memory: ask for the blocks a little ahead.
    const std::size_t n = items_.size();
    for (std::size_t i = 0; i < n; ++i) {
#if defined(__GNUC__) || defined(__clang__)
        if (i + 16 < n)
            __builtin_prefetch(items_[i + 16].data());
#endif
        AnsiString().swap(items_[i]);
    }
}

void TStringList::AddSlot(const char* data, std::size_t size) {
    items_.emplace_back(data, size);
    ++count_;
}

void TStringList::AddMoved(AnsiString&& s) {
    if (count_ < items_.size())
        items_[count_] = std::move(s);
    else
        items_.push_back(std::move(s));
    ++count_;
}

void TStringList::RaiseIndexError(int index) { throw EStringListError(index); }

void TStringList::LoadFromFile(const AnsiString& fileName) {
    Clear();
    TLineSplitter splitter(*this);
    ReadFileInBlocks(fileName, [&](const char* data, std::size_t size) { splitter.Feed(data, size); });
    splitter.Finish();
}

namespace {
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

void TLineSplitter::Feed(const char* data, std::size_t size) {
    const char* p = data;
    const char* const end = data + size;
    if (p < end && afterCR_) {
        afterCR_ = false;
        if (*p == '\n')
            ++p;
    }
    TLineEndScanner scanner(p, end);
    while (p < end) {
        const char* eol = scanner.Next(p);
        if (eol == end) {
            pending_.append(p, end);
            return;
        }
        if (pending_.empty()) {
            lines_.Add(p, static_cast<std::size_t>(eol - p));
        } else {
            pending_.append(p, eol);
            lines_.AddMoved(std::move(pending_));
            pending_.clear();
        }
        p = eol + 1;
        if (*eol == '\r') {
            if (p == end) {
                afterCR_ = true;
                return;
            }
            if (*p == '\n')
                ++p;
        }
    }
}

void TLineSplitter::Finish() {
    if (!pending_.empty()) {
        lines_.AddMoved(std::move(pending_));
        pending_.clear();
    }
    afterCR_ = false;
}
