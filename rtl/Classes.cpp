// TStringList: items as spans, and the cutting of a block of bytes into lines.
#include "rtl/Classes.h"

#include "rtl/ReadBlock.h"
#include "rtl/Scanner.h"
#include "rtl/SysUtils.h"

#include <cstring>

// Offsets are stored little-endian: a narrow one is a 64-bit one's low bytes.
static_assert(std::endian::native == std::endian::little);

TStringList::TStringList() = default;
TStringList::~TStringList() = default;
TStringList::TStringList(TStringList&&) noexcept = default;
TStringList& TStringList::operator=(TStringList&&) noexcept = default;

void TStringList::Clear() {
    bytes_ = nullptr;
    size_ = 0;
    lineEnds_ = false;
    file_.reset();
    firstOpen_ = 0;
    openCount_ = 0;
    groups_.clear();
    ends_.clear();
    openBase_ = 0;
}

std::uint64_t TStringList::EndInFullGroup(std::int64_t index) const {
    const TGroup& group = groups_[static_cast<std::size_t>(index / kGroup)];
    std::uint64_t offset = 0;
    WithWidth(group.shift, [&](auto zero) { offset = OffsetAt<decltype(zero)>(ends_.data() + group.at, index % kGroup); });
    return group.base + offset;
}

void TStringList::CloseGroup() {
    const std::uint64_t base = openBase_;
    const std::uint64_t last = open_[kGroup - 1] - base;
    const std::size_t at = ends_.size();
    if (last < kBitsSpan) {
        ends_.resize(at + (last / 64 + 1) * sizeof(std::uint64_t));  // zeros
        unsigned char* const bits = ends_.data() + at;
        for (std::size_t k = 0; k < kGroup; ++k) {
            const std::uint64_t offset = open_[k] - base;
            std::uint64_t word = Word(bits + offset / 64 * 8) | std::uint64_t{1} << (offset % 64);
            std::memcpy(bits + offset / 64 * 8, &word, sizeof word);
        }
        groups_.push_back({base, at, kBits});
    } else {
        const unsigned shift = last <= 0xFFFF ? 1 : last <= 0xFFFFFFFF ? 2 : 3;
        ends_.resize(at + (std::size_t{kGroup} << shift));
        for (std::size_t k = 0; k < kGroup; ++k) {
            const std::uint64_t offset = open_[k] - base;
            std::memcpy(ends_.data() + at + (k << shift), &offset, std::size_t{1} << shift);
        }
        groups_.push_back({base, at, shift});
    }
    openBase_ = After(open_[kGroup - 1]);
    firstOpen_ += kGroup;
    // The ends that came in past the group begin the next one.
    openCount_ -= kGroup;
    std::memmove(open_, open_ + kGroup, openCount_ * sizeof open_[0]);
}

void TStringList::RaiseIndexError(std::int64_t index) { throw EStringListError(index); }

namespace {
// A line ends at each CR and each LF but the LF of a CR LF.
template <class Scan>
R2Q_ALWAYS_INLINE void CutLines(TStringList& list, const char* bytes, std::size_t size) {
    std::uint64_t crBefore = 0;  // the byte before the block is a CR
    TStringList::TAppender lines(list);
    ForEachBlock2<Scan>(bytes, size, '\r', '\n', [&](std::size_t at, std::uint64_t cr, std::uint64_t lf) {
        lines.template Add<Scan::kCountsBits ? 1 : 0>(at, cr | (lf & ~(cr << 1 | crBefore)));
        crBefore = cr >> 63;
    });
}
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 void CutLinesAvx2(TStringList& list, const char* bytes, std::size_t size) {
    CutLines<TScanAvx2>(list, bytes, size);
}
#endif
}  // namespace

void TStringList::SetLines(TFileBytes bytes) {
    auto file = std::make_unique<TFileBytes>(std::move(bytes));
    Share({file->data.get(), file->size});
    file_ = std::move(file);
    lineEnds_ = true;
#if R2Q_SCAN_AVX2
    if (ScanWithAvx2())
        CutLinesAvx2(*this, bytes_, size_);
    else
#endif
        CutLines<TScanBase>(*this, bytes_, size_);
    if (size_ > 0 && bytes_[size_ - 1] != '\r' && bytes_[size_ - 1] != '\n')
        AddSpan(size_);
}
