// The splitter: fields between separators, empty last field dropped.
#include "core/UFoncGen.h"
#include "rtl/SysUtils.h"
#include "reference/Cases.h"
#include "reference/Reference.h"
#include "ListSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

std::vector<std::string> Fields(const TStringList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.emplace_back(list[i]);
    return out;
}

class DecoupeChaineTest : public testing::TestWithParam<cases::TSplit> {};

TEST_P(DecoupeChaineTest, CutsAtEverySeparator) {
    TStringList list = test::ListOf("left over from an earlier call");
    const std::string input = GetParam().input;
    DecoupeChaine(input, list, ';');
    EXPECT_EQ(Fields(list), GetParam().fields);
    EXPECT_EQ(input, GetParam().input);
}

INSTANTIATE_TEST_SUITE_P(Cases, DecoupeChaineTest, testing::ValuesIn(cases::Splits()));

TEST(DecoupeChaine, ReusedListHoldsOnlyTheLastCallsFields) {
    TStringList list;
    DecoupeChaine("1;2;3;4;5", list, ';');
    DecoupeChaine("x;y", list, ';');
    EXPECT_EQ(Fields(list), (std::vector<std::string>{"x", "y"}));
    EXPECT_THROW(list[2], EStringListError);
}

// n bytes, no two neighbours alike, so a byte copied from the wrong place shows.
std::string Text(std::size_t n, char first) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>(first + static_cast<char>(i % 26));
    return s;
}

TEST(DecoupeChaine, ReusedListGivesWhatAFreshListGives) {
    // More and fewer fields than the call before, longer and shorter: none
    // of an earlier call's ends is left over.
    const std::vector<std::string> lines = {
        Text(20, 'a') + ";" + Text(16, 'b') + ";" + Text(9, 'c') + ";" + Text(4, 'd') + ";e",
        Text(17, 'A') + ";" + Text(15, 'B') + ";" + Text(8, 'C') + ";" + Text(3, 'D') + ";",
        "1;" + Text(16, 'f') + ";" + Text(7, 'g') + ";" + Text(5, 'h') + ";" + Text(2, 'i'),
        Text(3, 'x') + ";;" + Text(12, 'y') + ";z",
        Text(40, 'q'),
    };
    TStringList reused;
    for (const std::string& line : lines) {
        TStringList fresh;
        DecoupeChaine(line, fresh, ';');
        DecoupeChaine(line, reused, ';');
        EXPECT_EQ(Fields(reused), Fields(fresh)) << line;
    }
}

TEST(DecoupeChaine, SeparatorsOnBothSidesOfTheScansBlockEdges) {
    // Every length up to three blocks of 64, a separator at every place once,
    // then two: the last, partial block is scanned differently.
    for (std::size_t n = 0; n <= 192; ++n) {
        for (std::size_t p = 0; p < n; ++p) {
            std::string s = Text(n, 'a');
            s[p] = ';';
            if (p + 1 < n)
                s[n - 1 - (p % (n - p))] = ';';
            TStringList list;
            DecoupeChaine(s, list, ';');
            ASSERT_EQ(Fields(list), reference::Fields(s)) << n << " " << p;
        }
    }
}

TEST(DecoupeChaine, FirstFieldsOnlyAreWhatTheWholeCutBeginsWith) {
    // Splits' cases, then separators about the blocks' edges and a list
    // reused from a longer line: each bound from none to one past the count.
    std::vector<std::string> inputs;
    for (const cases::TSplit& split : cases::Splits())
        inputs.push_back(split.input);
    for (std::size_t n : {63, 64, 65, 127, 128, 129, 200}) {
        std::string s = Text(n, 'a');
        for (std::size_t p = 3; p < n; p += 5)
            s[p] = ';';
        inputs.push_back(s);
        inputs.push_back(s + ";");
        inputs.push_back(";;" + s);
    }
    TStringList reused;
    DecoupeChaine(std::string(300, ';'), reused, ';');
    for (const std::string& input : inputs) {
        TStringList whole;
        DecoupeChaine(input, whole, ';');
        for (std::int64_t premiers = 0; premiers <= whole.Count() + 1; ++premiers) {
            DecoupeChaine(input, reused, ';', premiers);
            std::vector<std::string> expected = Fields(whole);
            expected.resize(static_cast<std::size_t>(std::min<std::int64_t>(premiers, whole.Count())));
            ASSERT_EQ(Fields(reused), expected) << input << " " << premiers;
        }
    }
}

// The separators' places, read from DecoupeChaine's fields: field k ends at
// the k-th, for every field but a last one without a separator after it.
std::vector<std::uint64_t> Places(const std::string& s) {
    std::vector<std::uint64_t> places;
    for (std::size_t p = 0; p < s.size(); ++p)
        if (s[p] == ';')
            places.push_back(p);
    return places;
}

TEST(TrouverSeparateurs, FindsTheFirstNWhereTheFieldsEnd) {
    // Splits' cases, then separators packed into blocks (more than a block
    // holds ahead of its count), spread over them, and about their edges.
    std::vector<std::string> inputs;
    for (const cases::TSplit& split : cases::Splits())
        inputs.push_back(split.input);
    for (std::size_t n : {15, 16, 17, 63, 64, 65, 127, 128, 129, 300}) {
        for (std::size_t step : {1, 2, 7, 13, 31}) {
            std::string s = Text(n, 'a');
            for (std::size_t p = step - 1; p < n; p += step)
                s[p] = ';';
            inputs.push_back(s);
            inputs.push_back(";" + s + ";");
        }
    }
    for (const std::string& input : inputs) {
        TStringList fields;
        DecoupeChaine(input, fields, ';');
        const std::vector<std::uint64_t> places = Places(input);
        for (std::size_t n = 0; n <= places.size() + 1; ++n) {
            std::vector<std::uint64_t> fins(n + kPlaceSeparateurs, 0xDEAD);
            const bool found = TrouverSeparateurs(input, ';', n, fins.data());
            ASSERT_EQ(found, n <= places.size()) << input << " " << n;
            if (!found)
                continue;
            for (std::size_t k = 0; k < n; ++k) {
                ASSERT_EQ(fins[k], places[k]) << input << " " << n << " " << k;
                const std::uint64_t debut = k == 0 ? 0 : fins[k - 1] + 1;
                ASSERT_EQ(input.substr(debut, fins[k] - debut), fields[static_cast<std::int64_t>(k)]) << input << " " << k;
            }
        }
    }
}

}  // namespace
