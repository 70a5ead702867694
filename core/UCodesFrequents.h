// The most frequent unknown codes of a run in bounded memory: exact counts
// while the distinct codes fit kBorne (an extraction has a few dozen), and
// beyond it only what the bounded table knows for sure.
#pragma once

#include "rtl/AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

struct TCodeInconnu {
    AnsiString Code;  // as it stands in field 14
    std::int64_t Fois = 0;
};

// Misra-Gries' table of kBorne counters: while no more than kBorne distinct
// codes came, it holds every one with its exact count. Beyond, it keeps
// every code seen more than Total() / (kBorne + 1) times (Seuil()), and a
// second pass over the same codes from the start (Recompter) makes their
// counts exact; LesPlusFrequents then gives only codes above the threshold,
// the ones it knows. The views must stay valid while the table is used (the
// run's lines).
class TCodesFrequents {
public:
    static constexpr std::size_t kBorne = 1000;

    void Compter(std::string_view code);
    // True when more than kBorne distinct codes came: the counts are not
    // exact until Recompter has seen every code again.
    bool Deborde() const { return deborde_; }
    void CommencerRecompte();
    void Recompter(std::string_view code);

    // The codes counted, distinct or not.
    std::int64_t Total() const { return total_; }
    // The distinct codes, when not Deborde() (then more than kBorne).
    std::int64_t Distincts() const { return static_cast<std::int64_t>(table_.size()); }
    // Beyond the bound, every code seen more often than this is known, with
    // its exact count once recounted; 0 while not Deborde().
    std::int64_t Seuil() const { return deborde_ ? total_ / static_cast<std::int64_t>(kBorne + 1) : 0; }

    // The n most frequent, most frequent first, equal counts in byte order;
    // beyond the bound, among those seen more than Seuil() times only.
    std::vector<TCodeInconnu> LesPlusFrequents(std::size_t n) const;

private:
    std::unordered_map<std::string_view, std::int64_t> table_;
    std::int64_t total_ = 0;
    bool deborde_ = false;
};
