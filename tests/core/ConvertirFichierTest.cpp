// Whole runs on real files: line ends, untouched outputs, every failure's message.
#include "core/UConversion.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"
#include "reference/Cases.h"
#include "reference/Reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

namespace {

using test::ReadBytes;
using test::Record;
using test::TempDir;
using test::WriteBytes;

using cases::kHeading;

// Turns a run's outcome into text, so that one comparison checks both that it failed and why. An
// error not derived from Exception isn't caught here and ends the test as a failure.
std::string MessageOf(const AnsiString& in, const AnsiString& out) {
    try {
        ConvertirFichier(in, out);
    } catch (const Exception& e) {
        return e.Message;
    }
    // No expected message has this text, so a run that wrongly succeeds fails the comparison and
    // shows up readably in its output.
    return "(no error)";
}

TEST(ConvertirFichier, EveryRecordBecomesOneCrLfLineWhateverTheInputLineEnds) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", cases::MixedLineEnds().input);
    ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"));
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), cases::MixedLineEnds().output);
    // Just in.csv and out.csv: a temporary file left behind by a successful run would make three.
    EXPECT_EQ(dir.Entries().size(), 2u);
}

// Records of 16 fields and more (the run cuts those of 17 and more without a
// list), of any bytes but ';', CR and LF, values about the lengths copied
// as one word, up to the file's last byte: the reference's bytes, and a
// record short of a field anywhere names it on its own line.
TEST(ConvertirFichier, RecordsOfEveryFieldCountConvertAsTheReferenceSays) {
    std::mt19937 draw(36);
    const char* const codes[] = {"\"CP\"", "\"TPS\"", "\"CM2\"", "CP", "\"cp\"", ""};
    const char* const ends[] = {"\r\n", "\n", "\r"};
    std::string input = "heading\r\n";
    for (int r = 0; r < 1500; ++r) {
        const int fields = 16 + static_cast<int>(draw() % 30);
        for (int f = 0; f < fields; ++f) {
            if (f)
                input += ';';
            if (f == 14 && r % 7 != 6) {
                input += codes[draw() % std::size(codes)];
                continue;
            }
            // A last field left empty would be no field (16 fields: field 15 missing).
            const std::size_t n = (draw() % 4 == 0 ? 28 + draw() % 10 : draw() % 70) + (f == fields - 1);
            for (std::size_t k = 0; k < n; ++k) {
                const char c = static_cast<char>(draw());
                input += (c == ';' || c == '\r' || c == '\n') ? '\0' : c;
            }
        }
        if (r < 1499)
            input += ends[draw() % std::size(ends)];
    }
    const reference::TFileResult ref = reference::ConvertFile(input);
    ASSERT_EQ(ref.missingField, -1);
    {
        TempDir dir;
        WriteBytes(dir.Path() / "in.csv", input);
        ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"));
        EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), *ref.output);
    }
    // One record cut short, early or last: the first field it lacks.
    for (const std::string& shortRecord : {Record("\"CP\"", 14), Record("\"CP\"", 15) + ";", Record("\"CP\"", 2)}) {
        for (bool last : {false, true}) {
            const std::string broken = last ? input + "\r\n" + shortRecord
                                            : "heading\r\n" + shortRecord + "\r\n" + input.substr(9);
            const reference::TFileResult failed = reference::ConvertFile(broken);
            ASSERT_GE(failed.missingField, 0);
            TempDir dir;
            WriteBytes(dir.Path() / "in.csv", broken);
            std::int64_t ligne = -1;
            std::string message = "(no error)";
            try {
                ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"), &ligne);
            } catch (const Exception& e) {
                message = e.Message;
            }
            EXPECT_EQ(message, reference::IndexMessage(failed.missingField)) << shortRecord;
            EXPECT_EQ(ligne, last ? 1501 : 1) << shortRecord;
            EXPECT_FALSE(test::fs::exists(dir.Path() / "out.csv"));
        }
    }
}

TEST(ConvertirFichier, NulBytesAreOrdinaryBytesOfTheirLine) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", cases::NulInARecord().input);
    ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"));
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), cases::NulInARecord().output);
}

TEST(ConvertirFichier, AnExistingOutputIsRewrittenNotAppendedTo) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", kHeading + "\n" + Record("\"PS\"") + "\n");
    // Much longer than the 32 bytes the run writes, so old bytes kept after the new line would
    // show as surely as an append would.
    WriteBytes(dir.Path() / "out.csv", std::string(1000, 'x'));
    ConvertirFichier(dir.Name("in.csv"), dir.Name("out.csv"));
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "f0,f2,\"Petite section\",f13,f15\r\n");
}

// The extraction is never written over by its own conversion, however the
// two names reach it; nothing else is written either.
TEST(ConvertirFichier, TheInputItselfAsOutputIsRefused) {
    TempDir dir;
    const std::string extraction = kHeading + "\r\n" + Record("\"TPS\"") + "\r\n";
    WriteBytes(dir.Path() / "in.csv", extraction);
    // A hard link shares no part of its name with in.csv and has no path to resolve, so comparing
    // names, even normalised ones, can't find this match.
    test::fs::create_hard_link(dir.Path() / "in.csv", dir.Path() / "hard.csv");
    test::fs::create_directory(dir.Path() / "sub");
    std::vector<std::string> outputs = {"in.csv", "./in.csv", "sub/../in.csv", "hard.csv"};
    std::error_code noLinks;  // Windows gives symbolic links to the privileged only
    test::fs::create_symlink("in.csv", dir.Path() / "soft.csv", noLinks);
    if (!noLinks)
        outputs.push_back("soft.csv");
    const AnsiString message = "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.";
    for (const std::string& output : outputs) {
        SCOPED_TRACE(output);
        EXPECT_EQ(MessageOf(dir.Name("in.csv"), dir.Name(output)), message);
        // The roles are swapped too: the alias is then the input, and writing to in.csv would
        // destroy the same bytes.
        EXPECT_EQ(MessageOf(dir.Name(output), dir.Name("in.csv")), message);
        EXPECT_EQ(ReadBytes(dir.Path() / "in.csv"), extraction);
        // The entries are in.csv, hard.csv and the folder sub, plus soft.csv where the link could
        // be made. One more would be a file the refused run left.
        EXPECT_EQ(dir.Entries().size(), noLinks ? 3u : 4u);
    }
    // Nothing to convert is refused as well: the names are wrong all the same.
    WriteBytes(dir.Path() / "in.csv", kHeading);
    // A heading alone would otherwise end quietly without touching the output, so this holds only
    // if the names are compared before that early end.
    EXPECT_EQ(MessageOf(dir.Name("in.csv"), dir.Name("in.csv")), message);
    EXPECT_EQ(ReadBytes(dir.Path() / "in.csv"), kHeading);
}

TEST(ConvertirFichier, NothingToConvertTouchesNoOutput) {
    for (const std::string& input : cases::NothingToConvert()) {
        // A new folder for each input, so that new.csv can't be there from the input before.
        TempDir dir;
        WriteBytes(dir.Path() / "in.csv", input);
        ConvertirFichier(dir.Name("in.csv"), dir.Name("new.csv"));
        EXPECT_FALSE(test::fs::exists(dir.Path() / "new.csv")) << input;
        WriteBytes(dir.Path() / "old.csv", "former");
        ConvertirFichier(dir.Name("in.csv"), dir.Name("old.csv"));
        EXPECT_EQ(ReadBytes(dir.Path() / "old.csv"), "former") << input;
    }
}

// After a failure the former output is intact, or absent where there was
// none, and no temporary file is left beside it.
struct FailureCase {
    // Shown with a failed check. The test names are built from the index instead, since googletest
    // allows no spaces in them.
    const char* what;
    std::string input;          // bytes of in.csv; unused when inputName is set
    std::string inputName;      // leaf name to use instead of in.csv
    std::string outputName;     // leaf name, may hold a folder
    std::string message;        // "%s" stands for the input's full name
};

class ConvertirFichierFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ConvertirFichierFailure, ReportsItsMessageAndLeavesTheOutputAsItWas) {
    const FailureCase& c = GetParam();
    // Each case runs twice, as a failure must neither create an output nor damage one that was
    // there.
    for (bool outputExisted : {false, true}) {
        TempDir dir;
        WriteBytes(dir.Path() / "in.csv", c.input);
        // Made for every case: one uses it as the input and another as the output, and for the
        // rest it is one more entry that must stay.
        test::fs::create_directory(dir.Path() / "folder");
        const AnsiString in = dir.Name(c.inputName.empty() ? "in.csv" : c.inputName);
        const AnsiString out = dir.Name(c.outputName);
        // Only out.csv can have former bytes. The other outputs are a folder, or lie in a folder
        // that doesn't exist, so their two passes are alike and the comparison of entries checks
        // them.
        const bool plainOutput = c.outputName == "out.csv";
        if (outputExisted && plainOutput)
            WriteBytes(out, "former bytes");
        // Taken once everything is set up, so any difference afterwards comes from the run itself.
        const auto before = dir.Entries();

        std::string expected = c.message;
        // The temporary folder's name is known only now, so the full input name is put in here;
        // messages without the mark stay as they are.
        if (auto at = expected.find("%s"); at != std::string::npos)
            expected.replace(at, 2, in);
        EXPECT_EQ(MessageOf(in, out), expected) << c.what;

        if (plainOutput && outputExisted) {
            EXPECT_EQ(ReadBytes(out), "former bytes") << c.what;
        }
        if (plainOutput && !outputExisted) {
            EXPECT_FALSE(test::fs::exists(out)) << c.what;
        }
        auto after = dir.Entries();
        // Both lists are sorted so that only the names count, not the order in which the folder
        // gives them.
        std::sort(after.begin(), after.end());
        auto sortedBefore = before;
        std::sort(sortedBefore.begin(), sortedBefore.end());
        EXPECT_EQ(after, sortedBefore) << c.what;
        if (c.inputName.empty()) {
            EXPECT_EQ(ReadBytes(dir.Path() / "in.csv"), c.input) << c.what;
        }
    }
}

// A heading and one complete record, put first in the cases below so that the bad record comes
// after one that converts.
const std::string kGood = kHeading + "\r\n" + Record("\"CP\"") + "\r\n";

// The number in an index message is the first field found missing in reading order. "a;b;c" has
// fields 0 to 2, yet 14 is reported and not 13, because the level is read before field 13. Fifteen
// fields and a final ";" give an empty last field, which the splitter drops, so 15 is missing. A
// second line end makes an empty record without even field 0.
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
