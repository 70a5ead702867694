// Every Win32 call of a whole run, failed in turn with the codes of a full
// disk, a refused access, a file held by another program and a write fault:
// the message is the table's, the input and any former output keep their
// bytes, no temporary file stays behind, and the next run succeeds.
#ifdef _WIN32

#include "core/UConversion.h"
#include "rtl/SysCallsWin32.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"
#include "FaultInjectionWin32.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

struct TCall {
    std::string kind;
    std::wstring path;   // the file named, or the one the handle designates
};

// The recorder: every entry of the table notes its call, and call number
// gFailAt fails with gError.
std::vector<TCall> gCalls;
std::map<HANDLE, std::wstring> gHandles;
int gFailAt = -1;
DWORD gError = 0;
bool gFailed = false;

bool Fails(const char* kind, const std::wstring& path) {
    const int index = static_cast<int>(gCalls.size());
    gCalls.push_back({kind, path});
    if (index != gFailAt)
        return false;
    gFailed = true;
    ::SetLastError(gError);
    return true;
}

std::wstring PathOf(HANDLE h) {
    auto it = gHandles.find(h);
    return it == gHandles.end() ? L"?" : it->second;
}

void Install(TSysCallsWin32& t) {
    t.CreateFileW = [](LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                       DWORD flags, HANDLE tmpl) -> HANDLE {
        if (Fails("CreateFileW", name))
            return INVALID_HANDLE_VALUE;
        HANDLE h = ::CreateFileW(name, access, share, sa, disposition, flags, tmpl);
        if (h != INVALID_HANDLE_VALUE)
            gHandles[h] = name;
        return h;
    };
    t.ReadFile = [](HANDLE h, LPVOID b, DWORD n, LPDWORD done, LPOVERLAPPED o) -> BOOL {
        return !Fails("ReadFile", PathOf(h)) && ::ReadFile(h, b, n, done, o);
    };
    t.WriteFile = [](HANDLE h, LPCVOID b, DWORD n, LPDWORD done, LPOVERLAPPED o) -> BOOL {
        return !Fails("WriteFile", PathOf(h)) && ::WriteFile(h, b, n, done, o);
    };
    t.FlushFileBuffers = [](HANDLE h) -> BOOL { return !Fails("FlushFileBuffers", PathOf(h)) && ::FlushFileBuffers(h); };
    // A close that fails has closed all the same: nothing stays held.
    t.CloseHandle = [](HANDLE h) -> BOOL {
        const bool fail = Fails("CloseHandle", PathOf(h));
        gHandles.erase(h);
        const BOOL closed = ::CloseHandle(h);
        if (fail)
            ::SetLastError(gError);
        return !fail && closed;
    };
    t.MoveFileExW = [](LPCWSTR from, LPCWSTR to, DWORD flags) -> BOOL {
        return !Fails("MoveFileExW", from) && ::MoveFileExW(from, to, flags);
    };
    t.DeleteFileW = [](LPCWSTR name) -> BOOL { return !Fails("DeleteFileW", name) && ::DeleteFileW(name); };
    t.GetFileType = [](HANDLE h) -> DWORD {
        return Fails("GetFileType", PathOf(h)) ? FILE_TYPE_UNKNOWN : ::GetFileType(h);
    };
    t.GetFileInformationByHandle = [](HANDLE h, LPBY_HANDLE_FILE_INFORMATION info) -> BOOL {
        return !Fails("GetFileInformationByHandle", PathOf(h)) && ::GetFileInformationByHandle(h, info);
    };
    t.GetFinalPathNameByHandleW = [](HANDLE h, LPWSTR path, DWORD size, DWORD flags) -> DWORD {
        return Fails("GetFinalPathNameByHandleW", PathOf(h)) ? 0 : ::GetFinalPathNameByHandleW(h, path, size, flags);
    };
    t.SetFilePointerEx = [](HANDLE h, LARGE_INTEGER d, PLARGE_INTEGER p, DWORD m) -> BOOL {
        return !Fails("SetFilePointerEx", PathOf(h)) && ::SetFilePointerEx(h, d, p, m);
    };
    t.SetEndOfFile = [](HANDLE h) -> BOOL { return !Fails("SetEndOfFile", PathOf(h)) && ::SetEndOfFile(h); };
    t.Sleep = [](DWORD) {};   // the move's pauses cost nothing here
}

// Several input blocks and many flushes of the write buffer.
const test::SampleExtraction& Sample() {
    static const auto sample = test::MakeSample(12000, "r", "", {{"\"CP\"", "\"Cours pr\xE9paratoire\""}});
    return sample;
}

enum class TSetup { NewOutput, FormerOutput, OutputIsInput, HardLinkedOutput };

// Longer than the new output: written in place without being emptied first,
// its tail would show.
const std::string& Former() {
    static const std::string former = "former output\r\n" + std::string(Sample().output.size(), 'z');
    return former;
}

struct TLayout {
    TempDir dir;
    fs::path input, output;
    std::optional<std::string> former;
    std::set<std::string> names;   // the folder's names after a run
    bool direct = false;

    explicit TLayout(TSetup setup) {
        input = dir.Path() / "in.csv";
        output = dir.Path() / "out.csv";
        WriteBytes(input, Sample().input);
        names = {"in.csv", "out.csv"};
        switch (setup) {
        case TSetup::NewOutput: break;
        case TSetup::FormerOutput:
            WriteBytes(output, Former());
            former = Former();
            break;
        case TSetup::OutputIsInput:
            output = input;
            former = Sample().input;
            names = {"in.csv"};
            break;
        case TSetup::HardLinkedOutput:
            WriteBytes(output, Former());
            fs::create_hard_link(output, dir.Path() / "other.csv");
            former = Former();
            names.insert("other.csv");
            direct = true;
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
    try {
        ConvertirFichier(l.input.string(), l.output.string());
    } catch (const Exception& e) {
        return e.Message;
    }
    return std::nullopt;
}

bool IsTemporary(const std::wstring& path) { return path.find(L".rivo2quildo-") != std::wstring::npos; }

// Calls whose failure may pass: closing what was only read or checked, the
// move tried again on 5 and 32, the link resolution (the name given is kept),
// a folder refusing the temporary file when the output itself may be
// written, and a check whose failure leads to the safe in-place write.
bool MayPass(const TCall& c, bool input, bool last, DWORD err, const TLayout& l) {
    if (c.kind == "CloseHandle")
        return input || !(IsTemporary(c.path) || last);   // last: the close of an output written in place
    if (c.kind == "MoveFileExW")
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

struct TCase {
    TSetup setup;
    DWORD err;
};

class FaultMatrixWin32 : public testing::TestWithParam<TCase> {};

TEST_P(FaultMatrixWin32, EveryCallFailingLeavesNoDamageAndTheNextRunSucceeds) {
    const TCase param = GetParam();
    test::SysCallScopeWin32 scope;
    Install(*scope);

    std::vector<TCall> clean;
    int inputClosedAt = -1;
    {
        TLayout l(param.setup);
        gCalls.clear();
        gFailAt = -1;
        ASSERT_EQ(Convertir(l), std::nullopt);
        clean = gCalls;
        for (int i = 0; i < static_cast<int>(clean.size()) && inputClosedAt < 0; ++i)
            if (clean[i].kind == "CloseHandle" && clean[i].path == l.input.wstring())
                inputClosedAt = i;
        ASSERT_GE(inputClosedAt, 0);
    }

    for (int i = 0; i < static_cast<int>(clean.size()); ++i) {
        const TCall& call = clean[static_cast<std::size_t>(i)];
        std::ostringstream where;
        where << "call " << i << ": " << call.kind << " on " << std::string(call.path.begin(), call.path.end());
        SCOPED_TRACE(where.str());
        const bool input = i <= inputClosedAt;
        TLayout l(param.setup);
        gCalls.clear();
        gFailAt = i;
        gError = param.err;
        gFailed = false;
        const std::optional<std::string> message = Convertir(l);
        gFailAt = -1;
        ASSERT_TRUE(gFailed);

        if (message) {
            EXPECT_EQ(*message, ExpectedMessage(call, input, param.err, l));
            if (param.setup != TSetup::OutputIsInput)
                EXPECT_EQ(ReadBytes(l.input), Sample().input);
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
            EXPECT_TRUE(MayPass(call, input, last, param.err, l)) << "the fault went unnoticed";
            EXPECT_EQ(ReadBytes(l.output), Sample().output);
            EXPECT_EQ(l.Present(), l.names);
            if (param.setup == TSetup::OutputIsInput)
                continue;
        }

        ASSERT_EQ(Convertir(l), std::nullopt) << "after the fault";
        EXPECT_EQ(ReadBytes(l.output), Sample().output);
        if (param.setup == TSetup::HardLinkedOutput)
            EXPECT_EQ(ReadBytes(l.dir.Path() / "other.csv"), Sample().output);
        EXPECT_EQ(l.Present(), l.names);
        if (HasFailure())
            return;   // one broken point tells enough
    }
}

std::vector<TCase> AllCases() {
    std::vector<TCase> cases;
    for (TSetup s : {TSetup::NewOutput, TSetup::FormerOutput, TSetup::OutputIsInput, TSetup::HardLinkedOutput})
        for (DWORD err : {DWORD(ERROR_DISK_FULL), DWORD(ERROR_ACCESS_DENIED), DWORD(ERROR_SHARING_VIOLATION),
                          DWORD(ERROR_WRITE_FAULT)})
            cases.push_back({s, err});
    return cases;
}

std::string CaseName(const testing::TestParamInfo<TCase>& info) {
    static const char* const setups[] = {"NewOutput", "FormerOutput", "OutputIsInput", "HardLinkedOutput"};
    return std::string(setups[static_cast<int>(info.param.setup)]) + "_" + std::to_string(info.param.err);
}

INSTANTIATE_TEST_SUITE_P(Table, FaultMatrixWin32, testing::ValuesIn(AllCases()), CaseName);

}  // namespace

#endif
