// The one block a whole input file is read into, shared by the file
// backends; the memory it lies in is each system's (rtl/<system>/ReadBlock.cpp).
#include "rtl/ReadBlock.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr std::size_t kUnknownSize = 1 << 20;  // a pipe or a device
constexpr std::size_t kMaxRead = 1 << 30;       // within what one read call takes
}  // namespace

TReadBlock::TReadBlock(std::size_t expected)
    : bytes_{nullptr, 0}, capacity_((expected > 0 ? expected : kUnknownSize) + 1) {
    bytes_.data = AllocateBlock(capacity_);
}

std::size_t TReadBlock::Room() {
    if (bytes_.size == capacity_) {  // the file has grown since it was opened
        capacity_ *= 2;
        TBlock bigger = AllocateBlock(capacity_);
        std::memcpy(bigger.get(), bytes_.data.get(), bytes_.size);
        bytes_.data = std::move(bigger);
    }
    return std::min(capacity_ - bytes_.size, kMaxRead);
}

TFileBytes TFileBytes::Of(std::string_view bytes) {
    TFileBytes copy{AllocateBlock(bytes.size() + 1), bytes.size()};
    if (!bytes.empty())
        std::memcpy(copy.data.get(), bytes.data(), bytes.size());
    return copy;
}
