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

// Far more distinct codes than the bound, the frequent ones scattered among
// them and arriving late: those shown are all above the threshold, with
// their exact counts; bare table codes are counted apart, never unknown.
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
    EXPECT_EQ(r.SansGuillemets[4], 400);
    EXPECT_TRUE(r.InconnusDebordent);
    // 20000 + 500 + 249 unknown codes: each seen more than 20 times is known.
    EXPECT_EQ(r.SeuilInconnus, 20749 / static_cast<std::int64_t>(TCodesFrequents::kBorne + 1));
    ASSERT_EQ(r.CodesInconnus.size(), 2u);
    EXPECT_EQ(r.CodesInconnus[0].Code, "\"X\"");
    EXPECT_EQ(r.CodesInconnus[0].Fois, 500);
    EXPECT_EQ(r.CodesInconnus[1].Code, "tard");
    EXPECT_EQ(r.CodesInconnus[1].Fois, 249);
    EXPECT_EQ(LignesRapport(r, false)[2],
              "Codes inconnus : plus de 1000 diff\xE9rents ; \"X\" (500), tard (249), chacun des autres au plus 20 fois");
}

// Which sentences follow the count; every code a sentence names is listed;
// the words claim no more than the count knows.
TEST(Rapport, TheWordsSayOnlyWhatIsTrue) {
    TempDir dir;
    const AnsiString ecrit = "Attention : le fichier pour QUILDO a \xE9t\xE9 \xE9" "crit, mais ";
    const AnsiString tableur = " : le fichier a sans doute \xE9t\xE9 ouvert puis enregistr\xE9 par un tableur.";
    const AnsiString refaire = "\xC0 faire : refaire l'extraction dans RIVO et convertir le fichier tel que RIVO l'a "
                               "produit, sans l'ouvrir dans un tableur.";
    const AnsiString completer = "\xC0 faire : compl\xE9ter leur niveau dans QUILDO apr\xE8s l'import (ce programme ne "
                                 "conna\xEEt que les codes TPS, PS, MS, GS, CP, CE1, CE2, CM1 et CM2, entre guillemets).";
    std::vector<std::string> beaucoup;  // 130 codes once, ZZ three times, 300 more
    for (int i = 0; i < 430; ++i) {
        beaucoup.push_back("\"K" + std::to_string(1000 + i) + "\"");
        if (i == 130) beaucoup.insert(beaucoup.end(), 3, "\"ZZ\"");
    }
    const struct {
        const char* label;
        std::vector<std::string> codes;
        std::vector<AnsiString> lignes;
    } cases[] = {
        {"saved again by a spreadsheet",
         Repeated({{"CE1", 4}, {"CP", 3}, {"ULIS", 1}}),
         {ecrit + "8 \xE9l\xE8ve(s) sur 8 n'y ont pas de niveau.",
          "Les guillemets manquent autour des codes de niveau (CE1 au lieu de \"CE1\")" + tableur,
          "Codes de niveau sans leurs guillemets : CE1 (4), CP (3)", "Codes inconnus : ULIS (1)", refaire}},
        // The school's extraction: a few odd codes, two of them a bare CP,
        // among quoted ones.
        {"a few bare codes in a quoted file",
         Repeated({{"\"CE1\"", 248}, {"\"CE1-CE2\"", 4}, {"\"ULIS\"", 3}, {"\"UPE2A\"", 2}, {"\"cm1\"", 1},
                   {"\"CM2 \"", 1}, {"CP", 2}}),
         {ecrit + "13 \xE9l\xE8ve(s) sur 261 n'y ont pas de niveau.",
          "Codes de niveau sans leurs guillemets (CP au lieu de \"CP\") : CP (2)",
          "Codes inconnus : \"CE1-CE2\" (4), \"ULIS\" (3), \"UPE2A\" (2), \"CM2 \" (1), \"cm1\" (1)", completer}},
        {"most lacking a level, few bare",
         Repeated({{"\"X\"", 5}, {"CP", 3}, {"CE1", 1}, {"\"CP\"", 1}}),
         {ecrit + "9 \xE9l\xE8ve(s) sur 10 n'y ont pas de niveau.",
          "Codes de niveau sans leurs guillemets (CP au lieu de \"CP\") : CP (3), CE1 (1)", "Codes inconnus : \"X\" (5)",
          completer}},
        // Most are bare table codes: the spreadsheet's words, every bare
        // code counted, the unknown ones apart.
        {"bare codes spread thin",
         Repeated({{"a", 9}, {"b", 9}, {"c", 9}, {"d", 9}, {"e", 9}, {"f", 1}, {"TPS", 6}, {"PS", 6}, {"MS", 6},
                   {"GS", 6}, {"CP", 6}, {"CE1", 6}, {"CE2", 6}, {"CM1", 6}, {"CM2", 6}}),
         {ecrit + "100 \xE9l\xE8ve(s) sur 100 n'y ont pas de niveau.",
          "Les guillemets manquent autour des codes de niveau (TPS au lieu de \"TPS\")" + tableur,
          "Codes de niveau sans leurs guillemets : TPS (6), PS (6), MS (6), GS (6), CP (6), CE1 (6), CE2 (6), CM1 (6), "
          "CM2 (6)",
          "Codes inconnus (6 diff\xE9rents), les plus fr\xE9quents : a (9), b (9), c (9), d (9), e (9)", refaire}},
        // Counted exactly below the bound: ZZ first, then four of the rest.
        {"431 distinct codes",
         beaucoup,
         {ecrit + "433 \xE9l\xE8ve(s) sur 433 n'y ont pas de niveau.",
          "Codes inconnus (431 diff\xE9rents), les plus fr\xE9quents : \"ZZ\" (3), \"K1000\" (1), \"K1001\" (1), "
          "\"K1002\" (1), \"K1003\" (1)",
          completer}},
        {"an empty code", Repeated({{"\"CM1\"", 10}, {"\"CM\"", 4}, {"", 3}, {"\"SEGPA\"", 1}}),
         {ecrit + "8 \xE9l\xE8ve(s) sur 18 n'y ont pas de niveau.",
          "Codes inconnus : \"CM\" (4), (vide) (3), \"SEGPA\" (1)", completer}},
        {"no bare code", Repeated({{"\"CP\"", 3}, {"\"ULIS\"", 1}}),
         {ecrit + "1 \xE9l\xE8ve(s) sur 4 n'y ont pas de niveau.", "Codes inconnus : \"ULIS\" (1)", completer}},
        {"clean", Repeated({{"\"CP\"", 3}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(LignesRapport(Rapport(dir, c.codes), false), c.lignes);
    }
    // Said before the file is offered (the page): nothing said written.
    EXPECT_EQ(LignesRapport(Rapport(dir, Repeated({{"CP", 2}, {"\"CP\"", 1}})), false, false).front(),
              "Attention : 2 \xE9l\xE8ve(s) sur 3 seront sans niveau dans le fichier pour QUILDO.");
}

// Beyond the bound, the words follow what the table knows: nothing above the
// threshold, fewer than five, or five of more.
TEST(Rapport, BeyondTheBoundOnlyTheCodesAboveTheThreshold) {
    TempDir dir;
    const auto once = [](int n, std::vector<std::string> codes) {
        for (int i = 0; i < n; ++i)
            codes.push_back("u" + std::to_string(i));
        return codes;
    };
    const struct {
        const char* label;
        std::vector<std::string> codes;
        AnsiString ligne;
    } cases[] = {
        {"none above", once(3000, {}), "Codes inconnus : plus de 1000 diff\xE9rents, chacun vu au plus 2 fois"},
        {"one above", once(1500, Repeated({{"ZZ", 300}})),
         "Codes inconnus : plus de 1000 diff\xE9rents ; ZZ (300), chacun des autres au plus 1 fois"},
        {"six above", once(1500, Repeated({{"a", 60}, {"b", 50}, {"c", 40}, {"d", 30}, {"e", 20}, {"f", 10}})),
         "Codes inconnus : plus de 1000 diff\xE9rents ; les plus fr\xE9quents : a (60), b (50), c (40), d (30), e (20)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<AnsiString> lignes = LignesRapport(Rapport(dir, c.codes), false);
        ASSERT_EQ(lignes.size(), 3u);
        EXPECT_EQ(lignes[1], c.ligne);
    }
}

}  // namespace
