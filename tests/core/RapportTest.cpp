// The run's report: exact counts of the shown codes however many distinct
// codes a file holds, and the quotes sentence only when it is true.
#include "core/URapport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using test::Record;
using test::TempDir;
using test::WriteBytes;

TRapport Rapport(const TempDir& dir, const std::vector<std::string>& codes) {
    std::string text = "heading\r\n";
    for (const std::string& c : codes)
        text += Record(c) + "\r\n";
    WriteBytes(dir.Path() / "in.csv", text);
    TRapport rapport;
    ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"), nullptr, &rapport);
    return rapport;
}

std::vector<std::string> Repeated(std::initializer_list<std::pair<std::string, int>> parts) {
    std::vector<std::string> codes;
    for (const auto& [code, n] : parts)
        codes.insert(codes.end(), static_cast<std::size_t>(n), code);
    return codes;
}

// Far more distinct codes than the table holds, the frequent ones scattered
// among them and arriving late: their counts are the exact ones.
TEST(Rapport, FrequentCodesAmongManyDistinctOnesHaveExactCounts) {
    TempDir dir;
    std::vector<std::string> codes;
    for (int i = 0; i < 20000; ++i) {
        codes.push_back("u" + std::to_string(i));
        if (i % 40 == 39) codes.push_back("\"X\"");
        if (i % 50 == 49) codes.push_back("CP");
        if (i > 15000 && i % 20 == 0) codes.push_back("tard");
        if (i % 3 == 0) codes.push_back("\"CE2\"");
    }
    const TRapport r = Rapport(dir, codes);
    const std::int64_t records = static_cast<std::int64_t>(codes.size());
    EXPECT_EQ(r.Enregistrements, records);
    EXPECT_EQ(r.ParNiveau[6], 6667);
    EXPECT_EQ(r.SansNiveau(), records - 6667);
    EXPECT_TRUE(r.AutresCodes);
    ASSERT_GE(r.CodesInconnus.size(), 3u);
    EXPECT_EQ(r.CodesInconnus[0].Code, "\"X\"");
    EXPECT_EQ(r.CodesInconnus[0].Fois, 500);
    EXPECT_EQ(r.CodesInconnus[1].Code, "CP");
    EXPECT_EQ(r.CodesInconnus[1].Fois, 400);
    EXPECT_EQ(r.CodesInconnus[2].Code, "tard");
    EXPECT_EQ(r.CodesInconnus[2].Fois, 249);
    EXPECT_LE(r.CodesInconnus.size(), TRapport::kCodesMontres);
    for (std::size_t i = 3; i < r.CodesInconnus.size(); ++i)
        EXPECT_EQ(r.CodesInconnus[i].Fois, 1) << r.CodesInconnus[i].Code;
    EXPECT_EQ(r.SansGuillemets[4], 400);
}

// Which sentence follows the codes; every code a sentence names is listed.
TEST(Rapport, TheQuotesSentenceOnlyWhenTrue) {
    TempDir dir;
    const AnsiString tableur = " : le fichier a sans doute \xE9t\xE9 ouvert puis enregistr\xE9 par un tableur. "
                               "Convertir l'extraction telle que RIVO l'a produite.";
    const struct {
        const char* label;
        std::vector<std::string> codes;
        std::vector<AnsiString> lignes;
    } cases[] = {
        {"saved again by a spreadsheet",
         Repeated({{"CE1", 4}, {"CP", 3}, {"ULIS", 1}}),
         {"Attention : 8 enregistrement(s) sur 8 sans niveau.", "Codes inconnus : CE1 (4), CP (3), ULIS (1)",
          "Les guillemets manquent autour des codes (CE1 au lieu de \"CE1\")" + tableur}},
        // The school's extraction: a few odd codes, two of them a bare CP,
        // among quoted ones; the CP shows though others are more frequent.
        {"a few bare codes in a quoted file",
         Repeated({{"\"CE1\"", 248}, {"\"CE1-CE2\"", 4}, {"\"ULIS\"", 3}, {"\"UPE2A\"", 2}, {"\"cm1\"", 1},
                   {"\"CM2 \"", 1}, {"CP", 2}}),
         {"Attention : 13 enregistrement(s) sur 261 sans niveau.",
          "Codes inconnus les plus fr\xE9quents : \"CE1-CE2\" (4), \"ULIS\" (3), \"UPE2A\" (2), CP (2), \"CM2 \" (1)",
          "Codes de niveau sans leurs guillemets (CP au lieu de \"CP\") : CP (2)"}},
        {"most lacking a level, few bare",
         Repeated({{"\"X\"", 5}, {"CP", 3}, {"CE1", 1}, {"\"CP\"", 1}}),
         {"Attention : 9 enregistrement(s) sur 10 sans niveau.", "Codes inconnus : \"X\" (5), CP (3), CE1 (1)",
          "Codes de niveau sans leurs guillemets (CP au lieu de \"CP\") : CP (3), CE1 (1)"}},
        // Most are bare table codes, but none among the five shown: the
        // sentence names none.
        {"bare codes spread thin",
         Repeated({{"a", 9}, {"b", 9}, {"c", 9}, {"d", 9}, {"e", 9}, {"TPS", 6}, {"PS", 6}, {"MS", 6}, {"GS", 6},
                   {"CP", 6}, {"CE1", 6}, {"CE2", 6}, {"CM1", 6}, {"CM2", 6}}),
         {"Attention : 99 enregistrement(s) sur 99 sans niveau.",
          "Codes inconnus les plus fr\xE9quents : a (9), b (9), c (9), d (9), e (9)",
          "Les guillemets manquent autour des codes" + tableur}},
        {"no bare code", Repeated({{"\"CP\"", 3}, {"\"ULIS\"", 1}}),
         {"Attention : 1 enregistrement(s) sur 4 sans niveau.", "Codes inconnus : \"ULIS\" (1)"}},
        {"clean", Repeated({{"\"CP\"", 3}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(LignesRapport(Rapport(dir, c.codes), false), c.lignes);
    }
}

}  // namespace
