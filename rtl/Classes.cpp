// TStringList: items as spans, and the cutting of a block of bytes into lines.
#include "rtl/Classes.h"

#include "rtl/ReadBlock.h"
#include "rtl/Scanner.h"
#include "rtl/SysUtils.h"

#include <algorithm>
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

namespace {
// Room for need items where a list of spans of size bytes has reached
// through: what the rest would take at the rate so far, a little over, at
// least a quarter more than it had. Grown by doubling, a big list's ends
// would be copied a dozen times into fresh pages, each a fault.
template <class T>
void MakeRoom(std::vector<T>& v, std::size_t need, std::uint64_t through, std::size_t size) {
    if (need <= v.capacity())
        return;
    const double rate = static_cast<double>(size) / static_cast<double>(through ? through : 1);
    const std::size_t projected = static_cast<std::size_t>(static_cast<double>(need) * rate * 1.0625) + 64;
    v.reserve(std::max({need, projected, v.capacity() + v.capacity() / 4}));
}
}  // namespace

void TStringList::CloseGroup() {
    const std::uint64_t base = openBase_;
    const std::uint64_t last = open_[kGroup - 1] - base;
    const std::size_t at = ends_.size();
    const std::uint64_t through = open_[kGroup - 1] + 1;
    const unsigned shift = last < kBitsSpan ? kBits : last <= 0xFFFF ? 1 : last <= 0xFFFFFFFF ? 2 : 3;
    MakeRoom(ends_, at + (shift == kBits ? (last / 64 + 1) * sizeof(std::uint64_t) : std::size_t{kGroup} << shift),
             through, size_);
    MakeRoom(groups_, groups_.size() + 1, through, size_);
    if (shift == kBits) {
        ends_.resize(at + (last / 64 + 1) * sizeof(std::uint64_t));  // zeros
        unsigned char* const bits = ends_.data() + at;
        for (std::size_t k = 0; k < kGroup; ++k) {
            const std::uint64_t offset = open_[k] - base;
            std::uint64_t word = Word(bits + offset / 64 * 8) | std::uint64_t{1} << (offset % 64);
            std::memcpy(bits + offset / 64 * 8, &word, sizeof word);
        }
        groups_.push_back({base, at, kBits});
    } else {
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
