// Bounded table of the most frequent unknown codes.
#include "core/UCodesFrequents.h"

#include <algorithm>

void TCodesFrequents::Compter(std::string_view code) {
    ++total_;
    if (auto it = table_.find(code); it != table_.end()) {
        ++it->second;
        return;
    }
    if (table_.size() < kBorne) {
        table_.emplace(code, 1);
        return;
    }
    // Each such step takes kBorne + 1 counts away (one from every counter and
    // the new code's own), so there are at most Total / (kBorne + 1) of them:
    // no code loses more, and walking the table costs no more than the counts.
    deborde_ = true;
    for (auto it = table_.begin(); it != table_.end();)
        it = --it->second == 0 ? table_.erase(it) : std::next(it);
}

void TCodesFrequents::CommencerRecompte() {
    for (auto& [code, fois] : table_)
        fois = 0;
}

void TCodesFrequents::Recompter(std::string_view code) {
    if (auto it = table_.find(code); it != table_.end())
        ++it->second;
}

std::vector<TCodeInconnu> TCodesFrequents::LesPlusFrequents(std::size_t n) const {
    std::vector<std::pair<std::string_view, std::int64_t>> connus;
    for (const auto& entree : table_)
        if (entree.second > Seuil())
            connus.push_back(entree);
    const auto avant = [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    };
    const std::size_t k = std::min(n, connus.size());
    std::partial_sort(connus.begin(), connus.begin() + static_cast<std::ptrdiff_t>(k), connus.end(), avant);
    std::vector<TCodeInconnu> codes;
    for (std::size_t i = 0; i < k; ++i)
        codes.push_back({AnsiString(connus[i].first), connus[i].second});
    return codes;
}
