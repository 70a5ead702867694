// Whole runs on real files: line ends, untouched outputs, every failure's message.
#include "core/UConversion.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"
#include "reference/Reference.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using test::ReadBytes;
using test::Record;
using test::TempDir;
using test::WriteBytes;

const std::string kHeading = "Identifiant;Civilite;Nom";

std::string MessageOf(const AnsiString& in, const AnsiString& out) {
    try {
        ConvertirFichier(in, out);
    } catch (const Exception& e) {
        return e.Message;
    }
    return "(no error)";
}

TEST(ConvertirFichier, EveryRecordBecomesOneCrLfLineWhateverTheInputLineEnds) {
    TempDir dir;
    const std::string a = Record("\"CP\"", 16, "a"), b = Record("\"CE1\"", 16, "b");
    const std::string c = Record("\"XX\"", 16, "c"), d = Record("\"CM2\"", 16, "d");
    const std::string input = kHeading + "\r\n" + a + "\n" + b + "\r" + c + "\r\n" + d;
    WriteBytes(dir.Path() / "in.csv", input);
    ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"));
    const std::string expected =
        "af0,af2,\"Cours pr\xE9paratoire\",af13,af15\r\n"
        "bf0,bf2,\"Cours \xE9l\xE9mentaire 1\xE8re ann\xE9""e\",bf13,bf15\r\n"
        "cf0,cf2,,cf13,cf15\r\n"
        "df0,df2,\"Cours moyen 2\xE8me ann\xE9""e\",df13,df15\r\n";
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), expected);
    EXPECT_EQ(reference::ConvertFile(input).output, expected);
    EXPECT_EQ(dir.Entries().size(), 2u);
}

TEST(ConvertirFichier, NulBytesAreOrdinaryBytesOfTheirLine) {
    TempDir dir;
    std::string record = Record("\"GS\"");
    record.insert(1, std::string("\0", 1));
    const std::string input = kHeading + "\r\n" + record + "\r\n" + Record("\"MS\"") + "\r\n";
    WriteBytes(dir.Path() / "in.csv", input);
    ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"));
    const std::string expected = std::string("f\0", 2) + "0,f2,\"Grande section\",f13,f15\r\n" +
                                 "f0,f2,\"Moyenne section\",f13,f15\r\n";
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), expected);
    EXPECT_EQ(reference::ConvertFile(input).output, expected);
}

TEST(ConvertirFichier, AnExistingOutputIsRewrittenNotAppendedTo) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", kHeading + "\n" + Record("\"PS\"") + "\n");
    WriteBytes(dir.Path() / "out.csv", std::string(1000, 'x'));
    ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"));
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "f0,f2,\"Petite section\",f13,f15\r\n");
}

TEST(ConvertirFichier, OutputMayBeTheInputItself) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", kHeading + "\r\n" + Record("\"TPS\"") + "\r\n");
    ConvertirFichier(dir.Name("in.csv"), dir.Name("in.csv"));
    EXPECT_EQ(ReadBytes(dir.Path() / "in.csv"), "f0,f2,\"Toute petite section\",f13,f15\r\n");
    EXPECT_EQ(dir.Entries().size(), 1u);

    // A record that fails must not cost the user the extraction itself.
    const std::string extraction = kHeading + "\r\n" + Record("\"CP\"") + "\r\nshort;line\r\n";
    WriteBytes(dir.Path() / "in.csv", extraction);
    EXPECT_EQ(MessageOf(dir.Name("in.csv"), dir.Name("in.csv")), "Indice de liste hors limites (2)");
    EXPECT_EQ(ReadBytes(dir.Path() / "in.csv"), extraction);
    EXPECT_EQ(dir.Entries().size(), 1u);
}

TEST(ConvertirFichier, NothingToConvertTouchesNoOutput) {
    for (const std::string input : {"", "heading", "heading\r\n", "heading\n"}) {
        TempDir dir;
        WriteBytes(dir.Path() / "in.csv", input);
        ConvertirFichier(dir.Name("in.csv"), dir.Name("new.csv"));
        EXPECT_FALSE(test::fs::exists(dir.Path() / "new.csv")) << input;
        WriteBytes(dir.Path() / "old.csv", "former");
        ConvertirFichier(dir.Name("in.csv"), dir.Name("old.csv"));
        EXPECT_EQ(ReadBytes(dir.Path() / "old.csv"), "former") << input;
        EXPECT_FALSE(reference::ConvertFile(input).output) << input;
    }
}

// After a failure the former output is intact, or absent where there was
// none, and no temporary file is left beside it.
struct FailureCase {
    const char* what;
    std::string input;          // bytes of in.csv; unused when inputName is set
    std::string inputName;      // leaf name to use instead of in.csv
    std::string outputName;     // leaf name, may hold a folder
    std::string message;        // "%s" stands for the input's full name
};

class ConvertirFichierFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ConvertirFichierFailure, ReportsItsMessageAndLeavesTheOutputAsItWas) {
    const FailureCase& c = GetParam();
    for (bool outputExisted : {false, true}) {
        TempDir dir;
        WriteBytes(dir.Path() / "in.csv", c.input);
        test::fs::create_directory(dir.Path() / "folder");
        const AnsiString in = dir.Name(c.inputName.empty() ? "in.csv" : c.inputName);
        const AnsiString out = dir.Name(c.outputName);
        const bool plainOutput = c.outputName == "out.csv";
        if (outputExisted && plainOutput)
            WriteBytes(out, "former bytes");
        const auto before = dir.Entries();

        std::string expected = c.message;
        if (auto at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, in);
        EXPECT_EQ(MessageOf(in, out), expected) << c.what;

        if (plainOutput && outputExisted)
            EXPECT_EQ(ReadBytes(out), "former bytes") << c.what;
        if (plainOutput && !outputExisted)
            EXPECT_FALSE(test::fs::exists(out)) << c.what;
        auto after = dir.Entries();
        std::sort(after.begin(), after.end());
        auto sortedBefore = before;
        std::sort(sortedBefore.begin(), sortedBefore.end());
        EXPECT_EQ(after, sortedBefore) << c.what;
        if (c.inputName.empty())
            EXPECT_EQ(ReadBytes(dir.Path() / "in.csv"), c.input) << c.what;
    }
}

const std::string kGood = kHeading + "\r\n" + Record("\"CP\"") + "\r\n";

INSTANTIATE_TEST_SUITE_P(Cases, ConvertirFichierFailure, testing::Values(
    FailureCase{"missing input", "", "missing.csv", "out.csv", "Impossible d'ouvrir le fichier %s"},
    FailureCase{"input is a folder", "", "folder", "out.csv", "Impossible d'ouvrir le fichier %s"},
    FailureCase{"record too short mid-file", kGood + "a;b;c\r\n" + Record("\"CP\""), "", "out.csv",
                "Indice de liste hors limites (14)"},
    FailureCase{"16th field empty and last", kGood + Record("\"CP\"", 15) + ";\r\n", "", "out.csv",
                "Indice de liste hors limites (15)"},
    FailureCase{"two line ends at the end", kGood + "\r\n", "", "out.csv",
                "Indice de liste hors limites (0)"},
    FailureCase{"output folder missing", kGood, "", "nowhere/out.csv", "Nom de fichier incorrect"},
    FailureCase{"output is a folder", kGood, "", "folder", "Acc\xE8s au fichier refus\xE9"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
