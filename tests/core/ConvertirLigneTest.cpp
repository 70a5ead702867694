// One record into one output line: the level table and the index errors.
#include "core/UConversion.h"
#include "rtl/OutputFile.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"
#include "reference/Cases.h"
#include "reference/Reference.h"

#include <gtest/gtest.h>

namespace {

using test::Record;

TEST(ConvertirLigne, EveryLevelCodeBecomesItsNameByteForByte) {
    TStringList fields;
    for (const reference::TLevel& level : reference::kLevels) {
        const std::string code(level.code), name(level.name);
        EXPECT_EQ(ConvertirLigne(Record(code), fields), "f0,f2," + name + ",f13,f15") << code;
    }
}

TEST(ConvertirLigne, CodesThatAreNotExactlyInTheTableGiveAnEmptyLevel) {
    TStringList fields;
    for (const std::string& code : cases::CodesNotInTheTable())
        EXPECT_EQ(ConvertirLigne(Record(code), fields), "f0,f2,,f13,f15") << code;
}

// The run's form: the same line, written into the output with its CR LF,
// and the level's place in the table, which the run's report counts by.
TEST(ConvertirLigne, IntoTheOutputWritesTheSameLineAndGivesTheLevel) {
    test::TempDir dir;
    std::string expected;
    {
        TOutputFile out(dir.Name("out.csv"));
        TStringList fields;
        int index = 0;
        for (const reference::TLevel& level : reference::kLevels) {
            const std::string line = Record(std::string(level.code));
            EXPECT_EQ(ConvertirLigne(line, fields, out), index++) << level.code;
            expected += ConvertirLigne(line, fields) + "\r\n";
        }
        const std::string unknown = Record("\"CE3\"");  // the fields are spans of it
        EXPECT_EQ(ConvertirLigne(unknown, fields, out), -1);
        EXPECT_EQ(fields[14], "\"CE3\"");
        expected += "f0,f2,,f13,f15\r\n";
        out.Commit();
    }
    EXPECT_EQ(test::ReadBytes(dir.Path() / "out.csv"), expected);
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

class MissingField : public testing::TestWithParam<cases::TMissingField> {};

TEST_P(MissingField, ReportsTheFirstMissingFieldInReadingOrder) {
    TStringList fields;
    try {
        ConvertirLigne(GetParam().line, fields);
        FAIL() << "converted: " << GetParam().line;
    } catch (const EStringListError& e) {
        EXPECT_EQ(e.Message, reference::IndexMessage(GetParam().reported));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingField, testing::ValuesIn(cases::MissingFields()));

}  // namespace
