// The bounded table of unknown codes against an exact count: every count it
// gives is exact, the codes are exactly the most frequent while the distinct
// codes fit its bound, and beyond it exactly those above its threshold.
#include "core/UCodesFrequents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kBorne = TCodesFrequents::kBorne;

struct Flux {
    const char* label;
    // Named c0, c1 and so on, apart from the heavy codes, so the two groups add up to the number
    // of distinct codes.
    std::size_t distincts;  // codes seen once or a few times
    std::vector<std::pair<std::string, int>> frequents;  // heavy codes, scattered
    bool frequentsTard;     // heavy codes only in the last third
};

std::vector<std::string> Codes(const Flux& f, std::mt19937& random) {
    std::vector<std::string> codes;
    // The number of extra occurrences, 0.4 / 0.6 or about 0.67 on average, so a light code appears
    // at least once and about 1.67 times on average.
    std::geometric_distribution<int> repetitions(0.6);
    for (std::size_t i = 0; i < f.distincts; ++i)
        codes.insert(codes.end(), 1 + static_cast<std::size_t>(repetitions(random)), "c" + std::to_string(i));
    std::shuffle(codes.begin(), codes.end(), random);
    for (const auto& [code, fois] : f.frequents) {
        for (int k = 0; k < fois; ++k) {
            // Worked out again for each insertion, as the list grows. An empty list gives the
            // range 0 to 0, which is a valid place to insert.
            const std::size_t debut = f.frequentsTard ? codes.size() * 2 / 3 : 0;
            std::uniform_int_distribution<std::size_t> place(debut, codes.size());
            codes.insert(codes.begin() + static_cast<std::ptrdiff_t>(place(random)), code);
        }
    }
    return codes;
}

// The reference answer: the map yields codes in ascending order and the stable sort keeps that
// order among equal counts, so the table must break ties the same way.
std::vector<TCodeInconnu> Attendus(const std::map<std::string, std::int64_t>& exact, std::int64_t seuil, std::size_t n) {
    std::vector<TCodeInconnu> tous;
    for (const auto& [code, fois] : exact)
        if (fois > seuil)
            tous.push_back({code, fois});
    std::stable_sort(tous.begin(), tous.end(), [](const auto& a, const auto& b) { return a.Fois > b.Fois; });
    // An n beyond the number of codes kept returns them all.
    tous.resize(std::min(n, tous.size()));
    return tous;
}

TEST(CodesFrequents, AgreesWithAnExactCountBelowAndBeyondItsBound) {
    // Around the bound, a and b add two distinct codes: kBorne - 2 light ones make exactly kBorne,
    // and kBorne - 1 make one too many.
    const Flux flux[] = {
        {"one code", 0, {{"ZZ", 3}}, false},
        {"the empty code among few", 3, {{"", 40}, {"\"CM\"", 50}}, false},
        {"130 once, ZZ three times, then 300 more", 430, {{"ZZ", 3}}, true},
        {"exactly the bound", kBorne - 2, {{"a", 9}, {"b", 9}}, false},
        {"one beyond the bound", kBorne - 1, {{"a", 9}, {"b", 9}}, false},
        {"far beyond, heavy codes late", 20000, {{"\"X\"", 500}, {"tard", 249}, {"peu", 30}}, true},
        {"far beyond, nothing heavy", 5000, {}, false},
        {"far beyond, seven heavy", 8000, {{"h1", 90}, {"h2", 80}, {"h3", 70}, {"h4", 60}, {"h5", 50}, {"h6", 40}, {"h7", 30}}, false},
    };
    for (const Flux& f : flux) {
        // Fixed seeds, so a failing trace names a sequence that can be run again.
        for (unsigned graine = 1; graine <= 5; ++graine) {
            SCOPED_TRACE(std::string(f.label) + ", seed " + std::to_string(graine));
            std::mt19937 random(graine);
            const std::vector<std::string> codes = Codes(f, random);
            std::map<std::string, std::int64_t> exact;
            TCodesFrequents table;
            for (const std::string& c : codes) {
                ++exact[c];
                table.Compter(c);
            }
            EXPECT_EQ(table.Deborde(), exact.size() > kBorne);
            EXPECT_EQ(table.Total(), static_cast<std::int64_t>(codes.size()));
            if (table.Deborde()) {
                // Past the bound the counts come from a second pass over the same codes, which
                // must be announced before the first Recompter.
                table.CommencerRecompte();
                for (const std::string& c : codes)
                    table.Recompter(c);
                // Whole division: with a bound of 4 and 23 codes, 23 / 5 = 4, so a code must occur
                // at least 5 times to be listed.
                EXPECT_EQ(table.Seuil(), static_cast<std::int64_t>(codes.size() / (kBorne + 1)));
            } else {
                // With a threshold of 0, Attendus keeps every code seen.
                EXPECT_EQ(table.Seuil(), 0);
                EXPECT_EQ(table.Distincts(), static_cast<std::int64_t>(exact.size()));
            }
            for (std::size_t n : {std::size_t{1}, std::size_t{5}, std::size_t{2000}}) {
                const std::vector<TCodeInconnu> donnes = table.LesPlusFrequents(n);
                const std::vector<TCodeInconnu> attendus = Attendus(exact, table.Seuil(), n);
                // Stops here on a difference, since the loop below indexes both lists by the
                // length of one.
                ASSERT_EQ(donnes.size(), attendus.size()) << n;
                for (std::size_t i = 0; i < donnes.size(); ++i) {
                    EXPECT_EQ(donnes[i].Code, attendus[i].Code) << n << " #" << i;
                    EXPECT_EQ(donnes[i].Fois, attendus[i].Fois) << n << " " << donnes[i].Code;
                }
            }
        }
    }
}

}  // namespace
