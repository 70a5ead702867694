// The memory files' contents: blocks that double up to a bound, so that a
// large output costs its size and a small one a small block.
#include "rtl/memory/MemoryFiles.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kFirstPart = 64 * 1024;
constexpr std::size_t kLargestPart = 16 << 20;
}  // namespace

TMemoryFile::TMemoryFile(TFileBytes bytes) {
    // A block taken over counts as full, so the next Append starts a new one; empty content leaves
    // no part at all.
    if (bytes.size)
        parts_.push_back({std::move(bytes.data), bytes.size, bytes.size});
}

std::uint64_t TMemoryFile::Size() const {
    std::uint64_t size = 0;
    for (const TPart& part : parts_)
        size += part.size;
    return size;
}

void TMemoryFile::Append(const char* data, std::size_t size) {
    while (size > 0) {
        if (parts_.empty() || parts_.back().size == parts_.back().capacity) {
            const std::size_t last = parts_.empty() ? 0 : parts_.back().capacity;
            // The first block is 64 KB, then 128 KB and so on up to 16 MB, where the size stays.
            // After a 10-byte block taken over, twice 10 is raised to 64 KB.
            const std::size_t capacity = std::max(std::min(last * 2, kLargestPart), kFirstPart);
            parts_.reserve(parts_.size() + 1);  // before the block: nothing to undo if it fails
            parts_.push_back({AllocateBlock(capacity), 0, capacity});
        }
        TPart& part = parts_.back();
        const std::size_t n = std::min(size, part.capacity - part.size);
        std::memcpy(part.data.get() + part.size, data, n);
        part.size += n;
        data += n;
        size -= n;
    }
}

void TMemoryFile::Cut(std::uint64_t length) {
    std::uint64_t kept = 0;
    std::size_t i = 0;
    // Keeps the parts that end at or before `length`. With parts of 64 KB and 128 KB cut at 100
    // KB, the first stays whole and the second is shortened to 36 KB; a length beyond the end
    // changes nothing.
    for (; i < parts_.size() && kept + parts_[i].size <= length; ++i)
        kept += parts_[i].size;
    if (i < parts_.size() && kept < length) {
        parts_[i].size = static_cast<std::size_t>(length - kept);
        ++i;
    }
    parts_.erase(parts_.begin() + static_cast<std::ptrdiff_t>(i), parts_.end());
}

TFileBytes TMemoryFile::TakeWhole() {
    TFileBytes whole;
    // A single block is handed over without a copy; several are joined in order into a new one.
    if (parts_.size() == 1) {
        whole = {std::move(parts_[0].data), parts_[0].size};
    } else {
        const std::uint64_t size = Size();
        whole = {AllocateBlock(static_cast<std::size_t>(size) + 1), static_cast<std::size_t>(size)};
        char* at = whole.data.get();
        for (const TPart& part : parts_) {
            std::memcpy(at, part.data.get(), part.size);
            at += part.size;
        }
    }
    // Needed after the move as well: a part left with its block gone would still look writable to
    // Append.
    parts_.clear();
    return whole;
}

TMemoryFiles& MemoryFiles() {
    static TMemoryFiles files;
    return files;
}
