// The oracle of the other suites checked against the cases written out by
// hand, so that a slip in it cannot hide the same slip in the program.
#include "reference/Cases.h"
#include "reference/Reference.h"

#include <gtest/gtest.h>

namespace {

TEST(Reference, FieldsCutAsTheCasesSay) {
    for (const cases::TSplit& c : cases::Splits())
        EXPECT_EQ(reference::Fields(c.input), c.fields) << c.input;
}

TEST(Reference, LevelTableHoldsTheByteCountsItStates) {
    for (const reference::TLevel& level : reference::kLevels) {
        EXPECT_EQ(level.code.size(), level.codeBytes) << level.code;
        EXPECT_EQ(level.name.size(), level.nameBytes) << level.code;
    }
}

TEST(Reference, CodesNotExactlyInTheTableHaveNoLevel) {
    for (const std::string& code : cases::CodesNotInTheTable())
        EXPECT_EQ(reference::LevelName(code), "") << code;
}

TEST(Reference, FirstMissingFieldInReadingOrder) {
    for (const cases::TMissingField& c : cases::MissingFields())
        EXPECT_EQ(reference::ConvertLine(c.line).missingField, c.reported) << c.line;
}

TEST(Reference, FilesConvertAsTheCasesSay) {
    for (const cases::TFile* c : {&cases::MixedLineEnds(), &cases::NulInARecord()})
        EXPECT_EQ(reference::ConvertFile(c->input).output, c->output) << c->input;
    for (const std::string& input : cases::NothingToConvert())
        EXPECT_FALSE(reference::ConvertFile(input).output) << input;
}

}  // namespace
