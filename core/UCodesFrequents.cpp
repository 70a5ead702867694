// Bounded table of the most frequent unknown codes.
#include "core/UCodesFrequents.h"

#include <algorithm>

void TCodesFrequents::Compter(std::string_view code) {
    if (auto it = table_.find(code); it != table_.end()) {
        ++it->second;
        return;
    }
    if (table_.size() < kCapacite) {
        table_.emplace(code, 1);
        return;
    }
    // Each such step takes kCapacite counts away for the one it drops, so they
    // cost no more than the counts themselves.
    deborde_ = true;
    for (auto it = table_.begin(); it != table_.end();)
        it = --it->second == 0 ? table_.erase(it) : std::next(it);
}

void TCodesFrequents::CommencerRecompte() {
    for (auto& [code, fois] : table_)
        fois = 0;
}

void TCodesFrequents::Recompter(std::string_view code) {
    // A code first met here is counted from its first record: exact as well.
    if (auto it = table_.find(code); it != table_.end())
        ++it->second;
    else if (table_.size() < 2 * kCapacite)
        table_.emplace(code, 1);
}

std::vector<TCodeInconnu> TCodesFrequents::LesPlusFrequents(std::size_t n) const {
    std::vector<std::pair<std::string_view, std::int64_t>> tous(table_.begin(), table_.end());
    const auto avant = [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    };
    const std::size_t k = std::min(n, tous.size());
    std::partial_sort(tous.begin(), tous.begin() + static_cast<std::ptrdiff_t>(k), tous.end(), avant);
    std::vector<TCodeInconnu> codes;
    for (std::size_t i = 0; i < k; ++i)
        codes.push_back({AnsiString(tous[i].first), tous[i].second});
    return codes;
}
