// The memory a read block lies in on POSIX: new[], or for a large block a
// mapping of its own on huge pages where the system offers them.
#include "rtl/ReadBlock.h"

#include "rtl/posix/SysCalls.h"

#include <cstdint>
#include <new>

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

