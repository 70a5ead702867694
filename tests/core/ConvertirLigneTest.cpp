// One record into one output line: the level table and the index errors.
#include "core/UConversion.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using test::Record;

TEST(ConvertirLigne, EveryLevelCodeBecomesItsNameByteForByte) {
    const std::pair<const char*, std::string> expected[] = {
        {"\"TPS\"", "\"Toute petite section\""},
        {"\"PS\"", "\"Petite section\""},
        {"\"MS\"", "\"Moyenne section\""},
        {"\"GS\"", "\"Grande section\""},
        {"\"CP\"", "\"Cours pr\xE9paratoire\""},
        {"\"CE1\"", "\"Cours \xE9l\xE9mentaire 1\xE8re ann\xE9""e\""},
        {"\"CE2\"", "\"Cours \xE9l\xE9mentaire 2\xE8me ann\xE9""e\""},
        {"\"CM1\"", "\"Cours moyen 1\xE8re ann\xE9""e\""},
        {"\"CM2\"", "\"Cours moyen 2\xE8me ann\xE9""e\""},
    };
    const std::size_t sizes[] = {22, 16, 17, 16, 20, 30, 30, 24, 24};
    TStringList fields;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& [code, name] = expected[i];
        EXPECT_EQ(name.size(), sizes[i]) << code;
        EXPECT_EQ(ConvertirLigne(Record(code), fields), "f0,f2," + name + ",f13,f15") << code;
    }
}

TEST(ConvertirLigne, CodesThatAreNotExactlyInTheTableGiveAnEmptyLevel) {
    TStringList fields;
    for (const char* code : {"CP", "\"cp\"", "\" CP\"", "\"CP \"", "\"CE3\"", "", "\"\""})
        EXPECT_EQ(ConvertirLigne(Record(code), fields), "f0,f2,,f13,f15") << code;
}

TEST(ConvertirLigne, CopiedFieldsKeepQuotesSpacesAndCommas) {
    TStringList fields;
    std::string line = Record("\"GS\"");
    line.replace(0, 2, "\" a,b \"");
    EXPECT_EQ(ConvertirLigne(line, fields), "\" a,b \",f2,\"Grande section\",f13,f15");
}

TEST(ConvertirLigne, ExtraFieldsAreIgnoredAndAnEmptyField15IsKeptWhenNotLast) {
    TStringList fields;
    std::string line = Record("\"MS\"", 18);
    line.replace(line.find("f15"), 3, "");
    EXPECT_EQ(ConvertirLigne(line, fields), "f0,f2,\"Moyenne section\",f13,");
    EXPECT_EQ(fields.Count(), 18);
}

TEST(ConvertirLigne, QuotedSemicolonShiftsTheLaterFields) {
    TStringList fields;
    std::string line = Record("\"CP\"", 17);
    line.replace(0, 2, "\"x;y\"");  // field 0 now cut in two
    EXPECT_EQ(ConvertirLigne(line, fields), "\"x,f1,,f12,\"CP\"");
}

struct MissingFieldCase {
    std::string line;
    int reported;
};

class MissingField : public testing::TestWithParam<MissingFieldCase> {};

TEST_P(MissingField, ReportsTheFirstMissingFieldInReadingOrder) {
    TStringList fields;
    try {
        ConvertirLigne(GetParam().line, fields);
        FAIL() << "converted: " << GetParam().line;
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message, "Indice de liste hors limites (" + std::to_string(GetParam().reported) + ")");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingField, testing::Values(
    MissingFieldCase{"", 0},
    MissingFieldCase{"a", 2},
    MissingFieldCase{"a;b", 2},
    MissingFieldCase{"a;b;c", 14},
    MissingFieldCase{Record("\"CP\"", 14), 14},
    MissingFieldCase{Record("\"CP\"", 15), 15},
    // 16 fields whose last is empty: the splitter drops it.
    MissingFieldCase{Record("\"CP\"", 15) + ";", 15}));

}  // namespace
