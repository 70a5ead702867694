// One record into one output line: the level table and the index errors.
#include "core/UConversion.h"
#include "rtl/OutputFile.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"
#include "reference/Cases.h"
#include "reference/Reference.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// The level is looked up by a key of the code's size and bytes: every code
// one byte away from a table code (changed, dropped, added), and codes of
// every size that share a table code's first and last four bytes, are none.
TEST(IndiceNiveau, OnlyTheTableCodesThemselvesHaveALevel) {
    const auto linear = [](std::string_view code) {
        for (int i = 0; i < kNombreNiveaux; ++i)
            if (kTableNiveaux[i].Code == code)
                return i;
        return -1;
    };
    std::vector<std::string> codes = {"", "\"", "CP", "CPCP", "\"CP\"\"CP\"", "\"CE1\"\"CE1\"", "\"CM\"\"CM1\""};
    for (int i = 0; i < kNombreNiveaux; ++i) {
        const std::string code(kTableNiveaux[i].Code);
        EXPECT_EQ(IndiceNiveau(code), i) << code;
        for (std::size_t k = 0; k <= code.size(); ++k) {
            if (k < code.size()) {
                codes.push_back(code.substr(0, k) + code.substr(k + 1));
                for (char c : {'\0', 'X', '\xE9', static_cast<char>(code[k] ^ 0x20)})
                    codes.push_back(code.substr(0, k) + c + code.substr(k + 1));
            }
            codes.push_back(code.substr(0, k) + 'X' + code.substr(k));
        }
        codes.push_back(code.substr(0, 4) + code.substr(code.size() - 4));  // the key's bytes, another size
    }
    for (const std::string& code : codes)
        EXPECT_EQ(IndiceNiveau(code), linear(code)) << code;
}

// The run's form copies values by whole words where the line has room for
// a word after them: values of every size up to past a word, at the very end
// of a line held in a block of exactly its size (the sanitizers' build
// would see a read past it), give what the plain form gives.
TEST(EcrireLigne, ValuesOfEverySizeUpToTheLinesLastByte) {
    test::TempDir dir;
    std::string expected;
    {
        TOutputFile out(dir.Name("out.csv"));
        TStringList fields;
        for (std::size_t size = 1; size <= 70; ++size) {  // an empty last field is no field
            const std::string value(size, static_cast<char>('a' + size % 26));
            for (const std::string& code : {std::string("\"CE2\""), std::string("\"X\"")}) {
                std::string line = value + ";f1;" + value;
                for (int f = 3; f < 16; ++f)
                    line += ";" + (f == 13 ? value : f == 14 ? code : f == 15 ? value : "f");
                const std::unique_ptr<char[]> exact(new char[line.size()]);
                std::memcpy(exact.get(), line.data(), line.size());
                const std::string_view held(exact.get(), line.size());
                EcrireLigne(held, fields, out);
                expected += ConvertirLigne(line, fields) + "\r\n";
            }
        }
        out.Commit();
    }
    EXPECT_EQ(test::ReadBytes(dir.Path() / "out.csv"), expected);
}

// The run's form: the same line, written into the output with its CR LF,
// and the level's place in the table, which the run's report counts by.
TEST(EcrireLigne, WritesTheSameLineAsConvertirLigneAndGivesTheLevel) {
    test::TempDir dir;
    std::string expected;
    {
        TOutputFile out(dir.Name("out.csv"));
        TStringList fields;
        int index = 0;
        for (const reference::TLevel& level : reference::kLevels) {
            const std::string line = Record(std::string(level.code));
            EXPECT_EQ(EcrireLigne(line, fields, out), index++) << level.code;
            expected += ConvertirLigne(line, fields) + "\r\n";
        }
        const std::string unknown = Record("\"CE3\"");  // the fields are spans of it
        EXPECT_EQ(EcrireLigne(unknown, fields, out), -1);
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
