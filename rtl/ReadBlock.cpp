// The one block a whole input file is read into, shared by the file
// backends, and the memory it lies in: new[], or on POSIX a mapping of its
// own for a large block (not in the web page: wasm's one linear memory has
// no mappings).
#include "rtl/ReadBlock.h"

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include "rtl/posix/SysCalls.h"
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {
constexpr std::size_t kUnknownSize = 1 << 20;  // a pipe or a device
constexpr std::size_t kMaxRead = 1 << 30;       // within what one read call takes
}  // namespace

#if defined(_WIN32) || defined(__EMSCRIPTEN__)

TBlock AllocateBlock(std::size_t size) { return TBlock(new char[size]); }

void TBlockFree::operator()(char* p) const { delete[] p; }

#else

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kSmallPage = 4096;  // where the system does not tell
}  // namespace

TBlock AllocateBlock(std::size_t size) {
    if (size < 2 * kHugePage)
        return TBlock(new char[size]);
    // A mapping of its own, starting on a huge page's boundary; it ends on a
    // small page's, so that the tail costs no more than it holds.
    const long told = SysCalls().sysconf(_SC_PAGESIZE);
    const std::size_t page = told > 0 ? static_cast<std::size_t>(told) : kSmallPage;
    const std::size_t length = (size + page - 1) / page * page;
    void* const mapped =
        SysCalls().mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        if (const std::new_handler handler = std::get_new_handler())
            handler();  // what operator new would do: the reserve for the message given back
        throw std::bad_alloc();
    }
    char* const raw = static_cast<char*>(mapped);
    char* const start = raw + (kHugePage - reinterpret_cast<std::uintptr_t>(raw) % kHugePage) % kHugePage;
    if (start != raw)
        SysCalls().munmap(raw, static_cast<std::size_t>(start - raw));
    SysCalls().munmap(start + length, static_cast<std::size_t>(raw + length + kHugePage - (start + length)));
    SysCalls().madvise(start, length, MADV_HUGEPAGE);  // refused where huge pages are off: small pages then
    return TBlock(start, TBlockFree{length});
}

void TBlockFree::operator()(char* p) const {
    if (length == 0)
        delete[] p;
    else
        SysCalls().munmap(p, length);
}

#endif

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
