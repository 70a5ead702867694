// Every Win32 call of a whole run, failed in turn with the codes of a full
// disk, a refused access, a file held by another program and a write fault:
// the message is the table's, the input and any former output keep their
// bytes, no temporary file stays behind, and the next run succeeds. An
// output that is the input is refused, whatever fails, the input whole.
#ifdef _WIN32

#include "SysCallRecorder.h"

#include "rtl/SysUtils.h"
#include "TestSupport.h"
#include "faults/FaultSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <tuple>

namespace {

// The temporary folders, the conversion run and the recorder.
using namespace faults;
using namespace test;

// Several input blocks and many flushes of the write buffer.
const SampleExtraction kSample = MakeSample(12000, "r", "", {{"\"CP\"", "\"Cours pr\xE9paratoire\""}});

enum class TSetup { NewOutput, FormerOutput, OutputIsInput, HardLinkedOutput };

// Longer than the new output: written in place without being emptied first,
// its tail would show.
const std::string& Former() {
    static const std::string former = "former output\r\n" + std::string(kSample.output.size(), 'z');
    return former;
}

const std::string kMemeFichier = "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.";

struct TLayout {
    TempDir dir;
    fs::path input, output;
    std::optional<std::string> former;
    std::set<std::string> names;   // the folder's names after a run
    bool direct = false;
    bool refused = false;          // the output is the input: the run refuses it

    explicit TLayout(TSetup setup) {
        input = dir.Path() / "in.csv";
        output = dir.Path() / "out.csv";
        WriteBytes(input, kSample.input);
        names = {"in.csv", "out.csv"};
        switch (setup) {
        case TSetup::NewOutput: break;
        case TSetup::FormerOutput:
            WriteBytes(output, Former());
            former = Former();
            break;
        case TSetup::OutputIsInput:
            output = input;
            former = kSample.input;
            names = {"in.csv"};
            refused = true;
            break;
        case TSetup::HardLinkedOutput:
            WriteBytes(output, Former());
            fs::create_hard_link(output, dir.Path() / "other.csv");
            former = Former();
            names.insert("other.csv");
            break;
        }
    }

    std::set<std::string> Present() const {
        std::set<std::string> present;
        for (const auto& e : fs::directory_iterator(dir.Path()))
            present.insert(e.path().filename().string());
        return present;
    }
};

std::optional<std::string> Convertir(const TLayout& l) {
    return test::Convertir(l.input.string(), l.output.string());
}

bool IsTemporary(const std::string& path) { return path.find(".rivo2quildo-") != std::string::npos; }

// Calls whose failure may pass: closing what was only read or checked, the
// move tried again on 5 and 32, the link resolution (the name given is kept),
// a folder refusing the temporary file when the output itself may be
// written, and a check whose failure leads to the safe in-place write.
bool MayPass(const TCall& c, bool input, bool last, DWORD err, const TLayout& l) {
    if (c.kind == "CloseHandle")
        return input || !(IsTemporary(c.path) || last);   // last: the close of an output written in place
    if (c.kind == "MoveFileExW" || c.kind == "ReplaceFileW")
        return err == ERROR_ACCESS_DENIED || err == ERROR_SHARING_VIOLATION;
    if (c.kind == "GetFinalPathNameByHandleW" || c.kind == "GetFileType" || c.kind == "GetFileInformationByHandle")
        return true;
    if (c.kind == "CreateFileW" && IsTemporary(c.path))
        return err == ERROR_ACCESS_DENIED && l.former.has_value();
    return false;
}

std::string ExpectedMessage(const TCall& c, bool input, DWORD err, const TLayout& l) {
    if (input && c.kind == "CreateFileW")
        return "Impossible d'ouvrir le fichier " + l.input.string();
    const int code = (err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL) ? 101 : static_cast<int>(err);
    return InOutErrorMessage(code);
}

// A setup, and the error every call in turn fails with.
using TCase = std::tuple<TSetup, DWORD>;

class FaultMatrixWin32 : public testing::TestWithParam<TCase> {};

TEST_P(FaultMatrixWin32, EveryCallFailingLeavesNoDamageAndTheNextRunSucceeds) {
    const auto [setup, err] = GetParam();

    std::vector<TCall> clean;
    int inputClosedAt = -1;
    int identityEnd = -1;  // the two names compared: calls before this one
    {
        TLayout l(setup);
        const auto run = RecordRun([&] { return Convertir(l); });
        ASSERT_EQ(run.result, l.refused ? std::optional<std::string>(kMemeFichier) : std::nullopt);
        clean = run.calls;
        for (int i = 0; i < static_cast<int>(clean.size()) && inputClosedAt < 0; ++i)
            if (clean[i].kind == "CloseHandle" && clean[i].path == l.input.string())
                inputClosedAt = i;
        ASSERT_GE(inputClosedAt, 0);
        // Names spelt alike need no look; otherwise each name is opened,
        // asked and closed, a missing output only opened.
        identityEnd = inputClosedAt + 1 + (l.refused ? 0 : 3 + (l.former ? 3 : 1));
    }

    for (int i = 0; i < static_cast<int>(clean.size()); ++i) {
        const TCall& call = clean[static_cast<std::size_t>(i)];
        SCOPED_TRACE("call " + std::to_string(i) + ": " + call.kind + " on " + call.path);
        const bool input = i <= inputClosedAt;
        // A name not looked at is another file: the output's own checks then decide.
        const bool identity = !input && i < identityEnd;
        TLayout l(setup);
        const auto run = RecordRun([&] { return Convertir(l); }, i, static_cast<long>(err));
        ASSERT_TRUE(run.failed);
        const std::optional<std::string>& message = run.result;

        if (l.refused && message == kMemeFichier) {
            EXPECT_TRUE(!input || MayPass(call, input, false, err, l)) << "the fault went unnoticed";
            EXPECT_EQ(ReadBytes(l.input), kSample.input);
            EXPECT_EQ(l.Present(), l.names);
            EXPECT_EQ(Convertir(l), kMemeFichier);
            continue;
        }
        if (message) {
            EXPECT_EQ(*message, ExpectedMessage(call, input, err, l));
            EXPECT_EQ(ReadBytes(l.input), kSample.input);
            // Written in place, the writing itself cannot keep the former bytes.
            const bool beforeWriting = !l.direct || call.kind == "CreateFileW" || call.kind == "GetFileType" ||
                                       call.kind == "GetFileInformationByHandle" || call.kind == "SetFilePointerEx" ||
                                       call.kind == "SetEndOfFile";
            if (l.former && beforeWriting)
                EXPECT_EQ(ReadBytes(l.output), *l.former);
            if (!l.former)
                EXPECT_FALSE(fs::exists(l.output));
            std::set<std::string> expected = l.names;
            if (!l.former)
                expected.erase("out.csv");
            EXPECT_EQ(l.Present(), expected);
        } else {
            const bool last = i + 1 == static_cast<int>(clean.size());
            EXPECT_FALSE(l.refused) << "the input was converted into itself";
            EXPECT_TRUE(identity || MayPass(call, input, last, err, l)) << "the fault went unnoticed";
            EXPECT_EQ(ReadBytes(l.output), kSample.output);
            EXPECT_EQ(ReadBytes(l.input), kSample.input);
            EXPECT_EQ(l.Present(), l.names);
        }

        if (l.refused) {
            EXPECT_EQ(Convertir(l), kMemeFichier) << "after the fault";
            EXPECT_EQ(ReadBytes(l.input), kSample.input);
            continue;
        }
        // A check that fails, or a folder refusing the temporary, leads to
        // the write in place, which reaches the other name too.
        const bool inPlace = (!input && !identity &&
                              (call.kind == "GetFileType" || call.kind == "GetFileInformationByHandle")) ||
                             (call.kind == "CreateFileW" && IsTemporary(call.path) && err == ERROR_ACCESS_DENIED);
        ASSERT_EQ(Convertir(l), std::nullopt) << "after the fault";
        EXPECT_EQ(ReadBytes(l.output), kSample.output);
        if (setup == TSetup::HardLinkedOutput && !(message && inPlace))
            EXPECT_EQ(ReadBytes(l.dir.Path() / "other.csv"), inPlace ? kSample.output : Former());
        EXPECT_EQ(l.Present(), l.names);
        if (HasFailure())
            return;   // one broken point tells enough
    }
}

std::string CaseName(const testing::TestParamInfo<TCase>& info) {
    static const char* const setups[] = {"NewOutput", "FormerOutput", "OutputIsInput", "HardLinkedOutput"};
    const auto [setup, err] = info.param;
    return std::string(setups[static_cast<int>(setup)]) + "_" + std::to_string(err);
}

INSTANTIATE_TEST_SUITE_P(Table, FaultMatrixWin32,
                         testing::Combine(testing::Values(TSetup::NewOutput, TSetup::FormerOutput,
                                                          TSetup::OutputIsInput, TSetup::HardLinkedOutput),
                                          testing::Values(DWORD(ERROR_DISK_FULL), DWORD(ERROR_ACCESS_DENIED),
                                                          DWORD(ERROR_SHARING_VIOLATION), DWORD(ERROR_WRITE_FAULT))),
                         CaseName);

}  // namespace

#endif
