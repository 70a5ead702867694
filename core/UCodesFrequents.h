// The most frequent unknown codes of a run in bounded memory: however many
// distinct codes a file holds, the report keeps a few dozen.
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

// First pass: Misra-Gries' table of kCapacite counters, which keeps every code
// seen more than total / (kCapacite + 1) times. When it overflowed, a second
// pass over the same codes from the start counts its candidates exactly, and
// the codes first met during it while there is room, so every count shown is
// exact. The views must stay valid while the table is used (the run's lines).
class TCodesFrequents {
public:
    static constexpr std::size_t kCapacite = 64;

    void Compter(std::string_view code);
    // True when the codes outnumbered the table: the counts are not exact
    // until Recompter has seen every code again.
    bool Deborde() const { return deborde_; }
    void CommencerRecompte();
    void Recompter(std::string_view code);

    // The n most frequent, most frequent first, equal counts in byte order.
    std::vector<TCodeInconnu> LesPlusFrequents(std::size_t n) const;
    // Whether more distinct codes exist than LesPlusFrequents(n) gives.
    bool PlusDe(std::size_t n) const { return deborde_ || table_.size() > n; }

private:
    std::unordered_map<std::string_view, std::int64_t> table_;
    bool deborde_ = false;
};
