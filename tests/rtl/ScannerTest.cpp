// The scanner's compares: every one this processor runs gives, block by
// block and in the short tails, the bits a byte-by-byte look gives.
#include "rtl/Scanner.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::uint64_t Naive(const char* p, std::size_t n, char a) {
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < n && k < 64; ++k)
        bits |= std::uint64_t{p[k] == a} << k;
    return bits;
}

// Bytes drawn mostly from the few a scan looks for, NUL and 0xFF among them.
std::string Bytes(std::size_t n, unsigned seed) {
    static const char kDrawn[] = {';', '\r', '\n', '\0', '\xFF', '\x80', 'a', '"'};
    std::mt19937 draw(seed);
    std::string s(n, ' ');
    for (char& c : s)
        c = kDrawn[draw() % sizeof kDrawn];
    return s;
}

// What the loops give, each call's bits turned back into offsets.
template <class Scan>
std::vector<std::size_t> Found(const std::string& s, char a, std::size_t stopAfter = SIZE_MAX) {
    std::vector<std::size_t> at;
    ForEachBlockUntil<Scan>(s.data(), s.size(), a, [&](std::size_t base, std::uint64_t hits) {
        for (; hits; hits &= hits - 1)
            at.push_back(base + static_cast<std::size_t>(__builtin_ctzll(hits)));
        return at.size() >= stopAfter;
    });
    return at;
}

template <class Scan>
std::vector<std::size_t> Found2(const std::string& s, char a, char b) {
    std::vector<std::size_t> at;
    ForEachBlock2<Scan>(s.data(), s.size(), a, b, [&](std::size_t base, std::uint64_t as, std::uint64_t bs) {
        EXPECT_EQ(as & bs, 0u);
        for (std::uint64_t hits = as | bs; hits; hits &= hits - 1)
            at.push_back(base + static_cast<std::size_t>(__builtin_ctzll(hits)));
    });
    return at;
}

std::vector<std::size_t> Expected(const std::string& s, char a, char b) {
    std::vector<std::size_t> at;
    for (std::size_t k = 0; k < s.size(); ++k)
        if (s[k] == a || s[k] == b)
            at.push_back(k);
    return at;
}

template <class Scan>
void ExpectEveryBlockAndTail() {
    const std::string s = Bytes(300, 7);
    for (char a : {';', '\0', '\xFF'}) {
        for (std::size_t from = 0; from + 64 <= s.size(); ++from) {
            EXPECT_EQ(Scan::Mask(s.data() + from, a), Naive(s.data() + from, 64, a)) << from;
            std::uint64_t ma, mb;
            Scan::Masks(s.data() + from, a, '\n', ma, mb);
            EXPECT_EQ(ma, Naive(s.data() + from, 64, a)) << from;
            EXPECT_EQ(mb, Naive(s.data() + from, 64, '\n')) << from;
        }
    }
    // Every length: whole blocks, the overlapping last block, and the copied
    // tail of a string shorter than a block.
    for (std::size_t n = 0; n <= 200; ++n) {
        const std::string t = Bytes(n, static_cast<unsigned>(n));
        EXPECT_EQ(Found<Scan>(t, ';'), Expected(t, ';', ';')) << n;
        EXPECT_EQ(Found2<Scan>(t, '\r', '\n'), Expected(t, '\r', '\n')) << n;
    }
    // found giving true ends the loop at that block.
    const std::string u = Bytes(1000, 3);
    const std::vector<std::size_t> all = Expected(u, ';', ';');
    const std::vector<std::size_t> first = Found<Scan>(u, ';', 1);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), all.front());
    EXPECT_LT(first.back(), all.front() / 64 * 64 + 64);
}

TEST(Scanner, TheCompareOfEveryProcessorFindsEachByte) { ExpectEveryBlockAndTail<TScanBase>(); }

#if R2Q_SCAN_AVX2
TEST(Scanner, TheAvx2CompareFindsWhatTheOtherFinds) {
    if (!ScanWithAvx2())
        GTEST_SKIP() << "this processor has no AVX2";
    ExpectEveryBlockAndTail<TScanAvx2>();
}
#endif

// FindFirst by each compare this processor runs, the places it found or
// nothing when s holds fewer than n; what lies past the n-th is not looked at.
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 bool FindFirstAvx2(const char* s, std::size_t size, char a, std::size_t n, std::uint64_t* places) {
    return FindFirst<TScanAvx2>(s, size, a, n, places);
}
#endif
std::vector<std::vector<std::size_t>> FoundFirst(const char* s, std::size_t size, char a, std::size_t n) {
    using TFind = bool (*)(const char*, std::size_t, char, std::size_t, std::uint64_t*);
    std::vector<TFind> finds = {[](const char* s, std::size_t size, char a, std::size_t n, std::uint64_t* places) {
        return FindFirst<TScanBase>(s, size, a, n, places);
    }};
#if R2Q_SCAN_AVX2
    if (ScanWithAvx2())
        finds.push_back(FindFirstAvx2);
#endif
    std::vector<std::vector<std::size_t>> each;
    for (TFind find : finds) {
        std::vector<std::uint64_t> places(n + kFindRoom, 0xDEAD);
        each.emplace_back();
        if (find(s, size, a, n, places.data()))
            each.back().assign(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return each;
}

TEST(Scanner, FindFirstGivesTheFirstPlacesByEveryCompare) {
    // Every length about the blocks' edges, bytes mostly separators (more in
    // a block than are written ahead) or few.
    for (std::size_t size = 0; size <= 200; ++size) {
        for (unsigned seed : {1u, 2u}) {
            std::string s = Bytes(size, seed * 1000 + static_cast<unsigned>(size));
            if (seed == 2)
                for (std::size_t k = 0; k < size; ++k)
                    s[k] = k % 3 == 0 ? 'a' : ';';
            const std::vector<std::size_t> all = Expected(s, ';', ';');
            for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{16}, std::size_t{40}, all.size(),
                                  all.size() + 1}) {
                std::vector<std::size_t> first;
                if (n <= all.size())
                    first.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(n));
                for (const std::vector<std::size_t>& found : FoundFirst(s.data(), s.size(), ';', n))
                    ASSERT_EQ(found, first) << size << " " << seed << " " << n;
            }
        }
    }
}

// FindWanted by each compare: at the wanted orders, FindFirst's places.
#if R2Q_SCAN_AVX2
R2Q_TARGET_AVX2 bool FindWantedAvx2(const char* s, std::size_t size, char a, std::size_t n, std::uint64_t wanted,
                                    std::uint64_t* places) {
    return FindWanted<TScanAvx2>(s, size, a, n, wanted, places);
}
#endif
TEST(Scanner, FindWantedGivesThePlainSearchsPlacesAtTheWantedOrders) {
    using TFind = bool (*)(const char*, std::size_t, char, std::size_t, std::uint64_t, std::uint64_t*);
    std::vector<TFind> finds = {[](const char* s, std::size_t size, char a, std::size_t n, std::uint64_t wanted,
                                   std::uint64_t* places) { return FindWanted<TScanBase>(s, size, a, n, wanted, places); }};
#if R2Q_SCAN_AVX2
    if (ScanWithAvx2())
        finds.push_back(FindWantedAvx2);
#endif
    // The run's orders, none, all, one far, and orders that skip blocks.
    const std::uint64_t kWanted[] = {0xF007, 0, ~std::uint64_t{0}, std::uint64_t{1} << 63, 0x8000000000000101};
    for (std::size_t size = 0; size <= 300; size += size < 140 ? 1 : 7) {
        for (unsigned seed : {1u, 2u, 3u}) {
            std::string s = Bytes(size, seed * 1000 + static_cast<unsigned>(size));
            if (seed == 2)
                for (std::size_t k = 0; k < size; ++k)
                    s[k] = k % 3 == 0 ? 'a' : ';';
            if (seed == 3)  // a record's shape: a few separators a block
                for (std::size_t k = 0; k < size; ++k)
                    s[k] = k % 11 == 4 ? ';' : 'a';
            const std::vector<std::size_t> all = Expected(s, ';', ';');
            for (std::size_t n : {std::size_t{1}, std::size_t{16}, std::size_t{64}, all.size(), all.size() + 1}) {
                if (n == 0 || n > 64)
                    continue;
                for (std::uint64_t wanted : kWanted) {
                    for (TFind find : finds) {
                        std::vector<std::uint64_t> places(64 + kFindRoom, 0xDEAD);
                        ASSERT_EQ(find(s.data(), s.size(), ';', n, wanted, places.data()), n <= all.size())
                            << size << " " << seed << " " << n;
                        for (std::size_t k = 0; n <= all.size() && k < n; ++k)
                            if (wanted >> k & 1)
                                ASSERT_EQ(places[k], all[k]) << size << " " << seed << " " << n << " " << k;
                    }
                }
            }
        }
    }
}

#ifndef _WIN32
TEST(Scanner, FindFirstReadsNothingPastTheBytes) {
    // The bytes end where a page no one may read begins.
    const long page = sysconf(_SC_PAGESIZE);
    void* two = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(two, MAP_FAILED);
    ASSERT_EQ(mprotect(static_cast<char*>(two) + page, page, PROT_NONE), 0);
    char* const end = static_cast<char*>(two) + page;
    for (std::size_t size : {1, 5, 63, 64, 65, 100, 130}) {
        char* const s = end - size;
        std::memset(s, 'a', size);
        s[size / 2] = ';';
        for (const std::vector<std::size_t>& found : FoundFirst(s, size, ';', 2))
            EXPECT_TRUE(found.empty()) << size;
        for (const std::vector<std::size_t>& found : FoundFirst(s, size, ';', 1))
            EXPECT_EQ(found, std::vector<std::size_t>{size / 2}) << size;
    }
    munmap(two, 2 * page);
}
#endif

}  // namespace
