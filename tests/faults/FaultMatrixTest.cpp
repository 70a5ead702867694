// Every system call of a whole run, failed in turn with each errno of a full
// disk, a refused access, a broken disk and a process out of descriptors:
// the message is the table's, the input and any former output keep their
// bytes, no temporary file stays behind, and the next run succeeds. An
// output that is the input is refused, whatever fails, the input whole.
#include "SysCallRecorder.h"

#include "rtl/FileIO.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"
#include "faults/FaultSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// The temporary folders, the conversion run and the recorder.
using namespace faults;
using namespace test;

// Big enough for several input blocks and many flushes of the write buffer,
// so that a first, a middle and a last read and write all exist. Few, long
// records: the bytes make the blocks, and a sanitizer build spends its time
// per record.
const SampleExtraction kSample = MakeSample(2200, "r", std::string(64, '.'),
    {{"\"CP\"", "\"Cours pr\xE9paratoire\""}, {"\"MS\"", "\"Moyenne section\""}, {"\"??\"", ""}});

enum class TSetup {
    NewOutput,
    FormerOutput,
    OutputIsInput,
    OutputThroughLink,
    HardLinkedOutput,
    DanglingLink,
    FormerWithAttribute,
    OpenFileName,
    OpenFileNameWithoutReservation,
    AppendedOpenFile,
    ThroughFolderLinks,
};

const char* NameOf(TSetup s) {
    switch (s) {
    case TSetup::NewOutput: return "NewOutput";
    case TSetup::FormerOutput: return "FormerOutput";
    case TSetup::OutputIsInput: return "OutputIsInput";
    case TSetup::OutputThroughLink: return "OutputThroughLink";
    case TSetup::HardLinkedOutput: return "HardLinkedOutput";
    case TSetup::DanglingLink: return "DanglingLink";
    case TSetup::FormerWithAttribute: return "FormerWithAttribute";
    case TSetup::OpenFileName: return "OpenFileName";
    case TSetup::OpenFileNameWithoutReservation: return "OpenFileNameWithoutReservation";
    case TSetup::AppendedOpenFile: return "AppendedOpenFile";
    case TSetup::ThroughFolderLinks: return "ThroughFolderLinks";
    }
    return "?";
}

const std::string kFormer = "former output, kept byte for byte\r\n";
const std::string kMemeFichier = "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.";

// The files of one run, and what each must hold.
struct TLayout {
    TempDir dir;
    AnsiString inputName, outputName;
    fs::path inputPath, outputFile;          // outputFile: the file whose bytes change
    std::optional<std::string> former;       // outputFile's bytes before the run
    std::map<fs::path, std::set<std::string>> entries;  // each folder's expected names
    bool direct = false;                     // written in place, no temporary file
    bool appends = false;                    // in place after the former bytes, cut back on failure
    std::string unsupported;                 // a call the file system lacks, in every run
    std::string expected;                    // outputFile's bytes after a good run
    bool refused = false;                    // the output is the input: the run refuses it
    int held = -1;                           // the descriptor an open file's name stands for

    ~TLayout() {
        if (held >= 0)
            ::close(held);
    }

    explicit TLayout(TSetup setup) {
        const fs::path d = dir.Path();
        inputPath = d / "in.csv";
        inputName = inputPath.string();
        outputFile = d / "out.csv";
        outputName = outputFile.string();
        switch (setup) {
        case TSetup::NewOutput:
            WriteBytes(inputPath, kSample.input);
            entries[d] = {"in.csv"};
            break;
        case TSetup::FormerOutput:
            WriteBytes(inputPath, kSample.input);
            WriteBytes(outputFile, kFormer);
            former = kFormer;
            entries[d] = {"in.csv", "out.csv"};
            break;
        case TSetup::OutputIsInput:
            WriteBytes(inputPath, kSample.input);
            outputFile = inputPath;
            outputName = inputName;
            former = kSample.input;
            refused = true;
            entries[d] = {"in.csv"};
            break;
        case TSetup::OutputThroughLink:
            WriteBytes(inputPath, kSample.input);
            fs::create_directory(d / "real");
            outputFile = d / "real" / "target.csv";
            WriteBytes(outputFile, kFormer);
            fs::create_symlink("real/target.csv", d / "link.csv");
            outputName = (d / "link.csv").string();
            former = kFormer;
            entries[d] = {"in.csv", "link.csv", "real"};
            entries[d / "real"] = {"target.csv"};
            break;
        case TSetup::HardLinkedOutput:
            WriteBytes(inputPath, kSample.input);
            WriteBytes(outputFile, kFormer);
            fs::create_hard_link(outputFile, d / "other-name.csv");
            former = kFormer;
            entries[d] = {"in.csv", "out.csv", "other-name.csv"};
            break;
        case TSetup::DanglingLink:
            // A new file where the link points, put there only at the end.
            WriteBytes(inputPath, kSample.input);
            fs::create_symlink("target.csv", d / "link.csv");
            outputFile = d / "target.csv";
            outputName = (d / "link.csv").string();
            entries[d] = {"in.csv", "link.csv"};
            break;
        case TSetup::FormerWithAttribute:
            // Its attribute calls: a failed one loses the attribute, not the run.
            WriteBytes(inputPath, kSample.input);
            WriteBytes(outputFile, kFormer);
            ::setxattr(outputFile.c_str(), "user.r2q", "kept", 4, 0);
            former = kFormer;
            entries[d] = {"in.csv", "out.csv"};
            break;
        case TSetup::OpenFileName:
        case TSetup::OpenFileNameWithoutReservation:
        case TSetup::AppendedOpenFile:
            // Written in place through the descriptor: limit, space (or the
            // free blocks where it cannot be reserved), fdinfo, cut.
            WriteBytes(inputPath, kSample.input);
            WriteBytes(outputFile, kFormer);
            appends = setup == TSetup::AppendedOpenFile;
            held = ::open(outputFile.c_str(), O_WRONLY | O_CLOEXEC | (appends ? O_APPEND : 0));
            outputName = "/proc/self/fd/" + std::to_string(held);
            former = kFormer;
            direct = true;
            if (setup == TSetup::OpenFileNameWithoutReservation)
                unsupported = "fallocate";
            entries[d] = {"in.csv", "out.csv"};
            break;
        case TSetup::ThroughFolderLinks:
            // Both names walked part by part: a folder that is a link, `..` after it.
            fs::create_directories(d / "real" / "sub");
            fs::create_symlink("real/sub", d / "lnk");
            inputPath = d / "real" / "sub" / "in.csv";
            inputName = (d / "lnk" / "in.csv").string();
            WriteBytes(inputPath, kSample.input);
            outputFile = d / "real" / "out.csv";
            WriteBytes(outputFile, kFormer);
            outputName = (d / "lnk" / ".." / "out.csv").string();
            former = kFormer;
            entries[d] = {"lnk", "real"};
            entries[d / "real"] = {"sub", "out.csv"};
            entries[d / "real" / "sub"] = {"in.csv"};
            break;
        }
        expected = appends ? kFormer + kSample.output : kSample.output;
        if (!former)
            entries[d].insert(outputFile.filename().string());  // after a successful run only
    }

    // Every folder holds exactly its expected names: no temporary file.
    void ExpectNoStrayFile(bool outputCreated) const {
        for (const auto& [folder, names] : entries) {
            std::set<std::string> expected = names;
            if (!former && !outputCreated)
                expected.erase(outputFile.filename().string());
            std::set<std::string> present;
            for (const auto& e : fs::directory_iterator(folder))
                present.insert(e.path().filename().string());
            EXPECT_EQ(present, expected) << "in " << folder;
        }
    }
};

std::optional<std::string> Convertir(const TLayout& l) { return test::Convertir(l.inputName, l.outputName); }

// A run with the recorder: call number index fails with err, and the call
// the layout's file system lacks fails as unsupported.
auto Record(const TLayout& l, int index = -1, long err = 0) {
    return RecordRun([&] { return Convertir(l); }, index, err, l.unsupported, EOPNOTSUPP);
}

// Whose call it is, from the record of a clean run.
enum class TRole { Input, Identity, Output, Temporary, Folder };

struct TCleanRun {
    std::vector<TCall> calls;
    int firstReadAt = -1;    // input side: its open and checks before this one
    int inputClosedAt = -1;  // input side: calls up to this one
    int identityEnd = -1;    // the output looked at, to be compared with the input: calls before this one
    int renameAt = -1;       // output in place: calls after this one
};

TRole RoleOf(const TCleanRun& clean, int index) {
    const TCall& c = clean.calls[static_cast<std::size_t>(index)];
    if (index <= clean.inputClosedAt)
        return TRole::Input;
    if (index < clean.identityEnd)
        return TRole::Identity;
    if (c.path.find(".rivo2quildo-") != std::string::npos)
        return TRole::Temporary;
    if (clean.renameAt >= 0 && index > clean.renameAt)
        return TRole::Folder;
    return TRole::Output;
}

std::string ExpectedMessage(const TCleanRun& clean, int index, TRole role, int err, const TLayout& l) {
    const bool reading = role == TRole::Input;
    if (reading && index < clean.firstReadAt)
        return "Impossible d'ouvrir le fichier " + l.inputName;
    switch (err) {
    case ENOSPC: return "Disque plein";
    case EACCES: return "Acc\xE8s au fichier refus\xE9";
    case EMFILE: return "Trop de fichiers ouverts";
    default: return reading ? "Erreur E/S 30" : "Erreur E/S 29";
    }
}

// A call that moves or fixes data, or checks what may be written: its
// failure may never pass unnoticed.
bool MustFail(TRole role, const TCall& c, int err, const TLayout& l) {
    if (role == TRole::Folder)
        return false;  // the new content is in place already
    if (role == TRole::Identity)
        return false;  // an output not looked at is another file: its own checks then decide
    if (role == TRole::Input)
        return c.kind == "openat" || c.kind == "read" || c.kind == "fstat";  // not the lease: a second check stands in
    if (role == TRole::Temporary) {
        if (c.kind == "openat" && err == EACCES && l.former)
            return false;  // a folder refusing new files: the file is written in place
        return c.kind == "openat" || c.kind == "write" || c.kind == "fsync" || c.kind == "close" ||
               c.kind == "renameat" || c.kind == "fchmod";
    }
    // A former file that may not be read is looked at as a path only (its
    // ACL then stays behind: the new file gets less access, never more).
    if (c.kind == "openat" && err == EACCES && l.former && !l.direct &&
        fs::path(c.path).filename() == l.outputFile.filename())
        return false;
    // The check's descriptor and the folders' are only closed; the file
    // written in place is closed for real.
    if (c.kind == "close")
        return l.direct && (c.path == l.outputFile.string() || c.path == std::string(l.outputName));
    // Only the fdinfo's read among reads: it tells whether to append.
    return c.kind == "openat" || c.kind == "readlinkat" || c.kind == "fstat" || c.kind == "fstatat" ||
           c.kind == "fstatfs" || c.kind == "faccessat" || c.kind == "lseek" || c.kind == "write" ||
           c.kind == "fsync" || c.kind == "ftruncate" || c.kind == "read" || c.kind == "fallocate" ||
           c.kind == "getrlimit" || c.kind == "fstatvfs" ||
           (c.kind == "fcntl" && l.direct);
}

std::string Describe(const TCleanRun& clean, int index) {
    const TCall& c = clean.calls[static_cast<std::size_t>(index)];
    int nth = 0;
    for (int i = 0; i <= index; ++i)
        nth += clean.calls[static_cast<std::size_t>(i)].kind == c.kind;
    std::ostringstream s;
    s << "call " << index << ": " << c.kind << " #" << nth << " on " << c.path;
    return s.str();
}

int gFaultPoints = 0;

// A setup, and the error every call in turn fails with.
using TCase = std::tuple<TSetup, int>;

class FaultMatrix : public testing::TestWithParam<TCase> {};

TEST_P(FaultMatrix, EveryCallFailingLeavesNoDamageAndTheNextRunSucceeds) {
    const auto [setup, err] = GetParam();
    const auto& sample = kSample;

    TCleanRun clean;
    {
        TLayout l(setup);
        const auto run = Record(l);
        ASSERT_EQ(run.result, l.refused ? std::optional<std::string>(kMemeFichier) : std::nullopt);
        clean.calls = run.calls;
        for (int i = 0; i < static_cast<int>(clean.calls.size()); ++i) {
            const TCall& c = clean.calls[static_cast<std::size_t>(i)];
            if (clean.firstReadAt < 0 && c.kind == "read")
                clean.firstReadAt = i;
            if (clean.inputClosedAt < 0 && c.kind == "close" && c.path == l.inputPath.string())
                clean.inputClosedAt = i;
            if (c.kind == "renameat")
                clean.renameAt = i;
        }
        ASSERT_GE(clean.inputClosedAt, 0);
        // Then the output is looked at, to be compared with the input: the
        // calls the look alone makes.
        const auto look = RecordRun([&] { return LookAtOutput(l.outputName).known; });
        clean.identityEnd = clean.inputClosedAt + 1 + static_cast<int>(look.calls.size());
        ASSERT_LE(clean.identityEnd, static_cast<int>(clean.calls.size()));
        for (std::size_t k = 0; k < look.calls.size(); ++k)
            ASSERT_EQ(clean.calls[static_cast<std::size_t>(clean.inputClosedAt) + 1 + k].kind, look.calls[k].kind) << k;
        ASSERT_EQ(clean.renameAt >= 0, !l.direct && !l.refused);
    }
    // In place, a write that fails midway cannot keep the former bytes.
    int firstWriteInPlace = -1;
    for (int i = 0; i < static_cast<int>(clean.calls.size()); ++i) {
        const TCall& c = clean.calls[static_cast<std::size_t>(i)];
        if (firstWriteInPlace < 0 && c.kind == "write" && RoleOf(clean, i) == TRole::Output)
            firstWriteInPlace = i;
    }

    for (int i = 0; i < static_cast<int>(clean.calls.size()); ++i) {
        const TCall& call = clean.calls[static_cast<std::size_t>(i)];
        SCOPED_TRACE(Describe(clean, i));
        const TRole role = RoleOf(clean, i);
        TLayout l(setup);
        const auto run = Record(l, i, err);
        ASSERT_TRUE(run.failed);
        const std::optional<std::string>& message = run.result;
        ++gFaultPoints;

        if (l.refused && message == kMemeFichier) {
            EXPECT_FALSE(MustFail(role, call, err, l)) << "the fault went unnoticed";
            EXPECT_EQ(ReadBytes(l.inputPath), sample.input);
            l.ExpectNoStrayFile(false);
            continue;
        }
        if (message) {
            EXPECT_EQ(*message, ExpectedMessage(clean, i, role, err, l));
            EXPECT_EQ(ReadBytes(l.inputPath), sample.input);
            // In place, a write that fails midway cannot keep the former
            // bytes; an append is cut back, unless its file is gone already.
            const bool appendCutBack = l.appends && !(call.kind == "close" && role == TRole::Output);
            const bool formerKept = !l.direct || appendCutBack || firstWriteInPlace < 0 || i < firstWriteInPlace;
            if (l.former && formerKept) {
                EXPECT_EQ(ReadBytes(l.outputFile), *l.former);
            }
            if (!l.former) {
                EXPECT_FALSE(fs::exists(l.outputFile));
            }
            if (setup == TSetup::OutputThroughLink || setup == TSetup::DanglingLink) {
                EXPECT_TRUE(fs::is_symlink(l.outputName));
            }
            l.ExpectNoStrayFile(false);
        } else {
            EXPECT_FALSE(l.refused) << "the input was converted into itself";
            EXPECT_FALSE(MustFail(role, call, err, l)) << "the fault went unnoticed";
            EXPECT_EQ(ReadBytes(l.outputFile), l.expected);
            EXPECT_EQ(ReadBytes(l.inputPath), sample.input);
            if (setup == TSetup::OutputThroughLink || setup == TSetup::DanglingLink) {
                EXPECT_TRUE(fs::is_symlink(l.outputName));
            }
            l.ExpectNoStrayFile(true);
        }

        // The fault has cleared: the same run now succeeds, or is refused.
        if (l.refused) {
            ASSERT_EQ(Record(l).result, kMemeFichier);
            EXPECT_EQ(ReadBytes(l.inputPath), sample.input);
            continue;
        }
        if (l.appends)
            WriteBytes(l.outputFile, kFormer);  // whatever the failed run left
        ASSERT_EQ(Record(l).result, std::nullopt);
        EXPECT_EQ(ReadBytes(l.outputFile), l.expected);
        if (setup == TSetup::OutputThroughLink || setup == TSetup::DanglingLink) {
            EXPECT_TRUE(fs::is_symlink(l.outputName));
        }
        // Replaced, unless the folder refused the temporary: then written in place.
        const bool inPlace = role == TRole::Temporary && call.kind == "openat" && err == EACCES;
        if (setup == TSetup::HardLinkedOutput) {
            EXPECT_EQ(ReadBytes(l.dir.Path() / "other-name.csv"), inPlace ? sample.output : kFormer);
        }
        l.ExpectNoStrayFile(true);
        if (HasFailure())
            return;  // one broken point tells enough
    }
}

std::string CaseName(const testing::TestParamInfo<TCase>& info) {
    const auto [setup, code] = info.param;
    const char* err = code == ENOSPC ? "ENOSPC" : code == EACCES ? "EACCES" : code == EIO ? "EIO" : "EMFILE";
    return std::string(NameOf(setup)) + "_" + err;
}

INSTANTIATE_TEST_SUITE_P(Table, FaultMatrix,
                         testing::Combine(testing::Values(TSetup::NewOutput, TSetup::FormerOutput,
                                                          TSetup::OutputIsInput, TSetup::OutputThroughLink,
                                                          TSetup::HardLinkedOutput, TSetup::DanglingLink,
                                                          TSetup::FormerWithAttribute, TSetup::OpenFileName,
                                                          TSetup::OpenFileNameWithoutReservation,
                                                          TSetup::AppendedOpenFile,
                                                          TSetup::ThroughFolderLinks),
                                          testing::Values(ENOSPC, EACCES, EIO, EMFILE)),
                         CaseName);

// Short reads and writes are no faults: the content must come out whole.
TEST(ShortTransfers, ReadsAndWritesOfAFewBytesGiveTheWholeContent) {
    for (TSetup s : {TSetup::NewOutput, TSetup::OutputIsInput, TSetup::HardLinkedOutput}) {
        SCOPED_TRACE(NameOf(s));
        TLayout l(s);
        TSysCallRecorder recorder;
        recorder.LimitTransfers(4093);
        ASSERT_EQ(Convertir(l), l.refused ? std::optional<std::string>(kMemeFichier) : std::nullopt);
        EXPECT_EQ(ReadBytes(l.outputFile), l.refused ? kSample.input : kSample.output);
        l.ExpectNoStrayFile(true);
    }
}

// When even the clean-up fails, the user still reads the first failure, and
// what stays behind is recognisably ours.
TEST(CleanupFaults, TheFirstFailureIsReportedAndTheLeftoverIsRecognisable) {
    TLayout l(TSetup::FormerOutput);
    std::optional<std::string> message;
    {
        TSysCallRecorder recorder;
        recorder.FailCall(-1, 0);
        ASSERT_EQ(Convertir(l), std::nullopt);
        int firstWrite = -1;
        for (int i = 0; i < static_cast<int>(recorder.Calls().size()); ++i)
            if (firstWrite < 0 && recorder.Calls()[static_cast<std::size_t>(i)].kind == "write")
                firstWrite = i;
        ASSERT_GE(firstWrite, 0);
        WriteBytes(l.outputFile, kFormer);
        recorder.FailCall(firstWrite, ENOSPC);
        recorder.FailEvery("unlinkat", EACCES);
        message = Convertir(l);
    }
    EXPECT_EQ(message, std::optional<std::string>("Disque plein"));
    EXPECT_EQ(ReadBytes(l.outputFile), kFormer);
    const std::vector<std::string> leftovers = StrayNames(l.dir.Path(), {"in.csv", "out.csv"});
    ASSERT_EQ(leftovers.size(), 1u);
    EXPECT_TRUE(IsTemporaryName(leftovers[0], "out.csv")) << leftovers[0];
}

class FaultCount : public testing::Environment {
    void TearDown() override {
        if (gFaultPoints)
            std::cout << "fault points tried: " << gFaultPoints << "\n";
    }
};
const auto* const kCount = testing::AddGlobalTestEnvironment(new FaultCount);

}  // namespace
