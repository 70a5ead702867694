// Win32 file backend: GetLastError codes to messages, sharing, faults injected
// through the system-call table on real files, names in Windows-1252.
#ifdef _WIN32

#include "rtl/Classes.h"
#include "rtl/LoadFromFile.h"
#include "OutputSupport.h"
#include "rtl/SysUtils.h"
#include "FaultInjection.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

namespace {

// The temporary folders, the fault scope and the runs that meet the faults.
using namespace test;

// Runs the input and output code on real files while chosen system calls are swapped for ones that
// fail, fall short or keep count. A faulty run is given a function that edits the TSysCallsWin32
// table; these functions capture nothing, so codes and counters reach the replaced calls through
// globals and function statics, which must be set before the run starts. The checks then look at
// the message, at the bytes under the target name and, in several tests, at what is left in the
// folder. Other tests leave the table alone and let Windows itself supply the errors, names,
// attributes and security descriptors.
const std::string kRefused = "Acc\xE8s au fichier refus\xE9";

// The code a replaced call reports; how many times a move was tried.
DWORD gError = 0;
int gCalls = 0;

// A handle another program would hold, closed at the end of the scope.
struct THeld {
    // INVALID_HANDLE_VALUE when the open failed; a test that relies on the hold has to check this
    // first, or it would run with nothing held.
    HANDLE h;
    // The share argument says what others may still do while the handle is open: 0 shuts out every
    // other read, write or delete access.
    THeld(const fs::path& p, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING)
        : h(::CreateFileW(p.wstring().c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~THeld() {
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
};

using CodeCase = TCodeCase<DWORD>;

// The check of the former output meets the error: its code, straight from
// GetLastError, chooses the message; the disk-full codes read as 101.
class CheckError : public testing::TestWithParam<CodeCase> {};

TEST_P(CheckError, ChoosesTheMessageAndKeepsTheFormerOutput) {
    // Set before the run, because the replaced call below reads the code from this global.
    gError = GetParam().code;
    const bool beforeTheOutputOpens = true;
    ExpectFormerOutputKept(GetParam().message, [](TSysCallsWin32& s) {
        s.CreateFileW = [](LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                           DWORD flags, HANDLE tmpl) -> HANDLE {
            // Only an open of an existing file for writing meets the error. That pair of
            // conditions picks out the check of the former output; a call that creates a file, or
            // only reads one, goes on to the system.
            if (disposition == OPEN_EXISTING && (access & GENERIC_WRITE)) {
                ::SetLastError(gError);
                return INVALID_HANDLE_VALUE;
            }
            return ::CreateFileW(name, access, share, sa, disposition, flags, tmpl);
        };
    }, beforeTheOutputOpens);
}

// Codes with no text of their own show their number, as 32, 123 and 33 do. The two disk-full
// codes, 112 and 39, must both end in the same message.
INSTANTIATE_TEST_SUITE_P(Table, CheckError, testing::Values(
    CodeCase{ERROR_ACCESS_DENIED, kRefused}, CodeCase{ERROR_PATH_NOT_FOUND, "Nom de fichier incorrect"},
    CodeCase{ERROR_TOO_MANY_OPEN_FILES, "Trop de fichiers ouverts"},
    CodeCase{ERROR_DISK_FULL, "Disque plein"}, CodeCase{ERROR_HANDLE_DISK_FULL, "Disque plein"},
    CodeCase{ERROR_SHARING_VIOLATION, "Erreur E/S 32"}, CodeCase{ERROR_INVALID_NAME, "Erreur E/S 123"},
    CodeCase{ERROR_LOCK_VIOLATION, "Erreur E/S 33"}));

TEST(OutputFaults, EachStepOfTheReplaceFailsCleanly) {
    // Only the last step adds to this counter, so the total read after all the steps belongs to
    // that step alone.
    gCalls = 0;
    ExpectEachStepFailsCleanly({
        {"third write, mid-file", [](TSysCallsWin32& s) {
             // Two writes go through before the failure, so the temporary already holds data when
             // the third one reports a full disk.
             gAllowed = 2;
             s.WriteFile = [](HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) -> BOOL {
                 if (ShouldFail()) { ::SetLastError(ERROR_DISK_FULL); return FALSE; }
                 return ::WriteFile(h, p, n, done, o);
             };
         }, "Disque plein"},
        {"a write that takes nothing", [](TSysCallsWin32& s) {
             // Success with a count of 0: a writer that looked only at the return value would lose
             // the data or loop forever, so this has to end as a full disk.
             s.WriteFile = [](HANDLE, LPCVOID, DWORD, LPDWORD done, LPOVERLAPPED) -> BOOL {
                 *done = 0;
                 return TRUE;
             };
         }, "Disque plein"},
        {"short writes", [](TSysCallsWin32& s) {
             s.WriteFile = [](HANDLE h, LPCVOID p, DWORD n, LPDWORD done, LPOVERLAPPED o) -> BOOL {
                 // At most 7 bytes go out per call although more were asked for. The run must
                 // still succeed, which it can only do by going on from the count in done.
                 return ::WriteFile(h, p, n > 7 ? 7 : n, done, o);
             };
         }, "(no error)"},
        {"flush", [](TSysCallsWin32& s) {
             s.FlushFileBuffers = [](HANDLE) -> BOOL { ::SetLastError(ERROR_WRITE_FAULT); return FALSE; };
         }, "Erreur E/S 29"},
        {"close", [](TSysCallsWin32& s) {
             // The real handle is closed first, as one left open could keep the temporary from
             // being removed. The error is set last, so that the real call cannot change it.
             s.CloseHandle = [](HANDLE h) -> BOOL { ::CloseHandle(h); ::SetLastError(ERROR_WRITE_FAULT); return FALSE; };
         }, "Erreur E/S 29"},
        {"replace, not the same volume", [](TSysCallsWin32& s) {
             // ERROR_NOT_SAME_DEVICE is 17 and will not pass by waiting, so the run must report it
             // after a single call.
             s.ReplaceFileW = [](LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) -> BOOL {
                 ++gCalls;
                 ::SetLastError(ERROR_NOT_SAME_DEVICE);
                 return FALSE;
             };
         }, "Erreur E/S 17"},
    });
    EXPECT_EQ(gCalls, 1) << "only 5 and 32 are tried again";
}

// Antivirus and indexers hold new files for a moment: the replace is tried
// again on 5 and 32 for about a second, then reported.
TEST(OutputFaults, ReplaceHeldForAMomentIsTriedAgainThenReported) {
    // Static because the replaced Sleep captures nothing; it holds the milliseconds asked for in
    // the current case.
    static int pauses;
    struct Case {
        DWORD error;
        int failures;
        std::string message;
    };
    for (const Case& c : {Case{ERROR_SHARING_VIOLATION, 3, "(no error)"}, Case{ERROR_ACCESS_DENIED, 3, "(no error)"},
                          Case{ERROR_SHARING_VIOLATION, 1000, "Erreur E/S 32"},
                          Case{ERROR_ACCESS_DENIED, 1000, kRefused}}) {
        TempDir dir;
        gError = c.error;
        // In this test gAllowed counts the failures still to come, not the calls let through as in
        // the mid-file write above.
        gAllowed = c.failures;
        pauses = 0;
        const std::string message = RunWithFault(dir, [](TSysCallsWin32& s) {
            // Adds up the requested time instead of waiting, so the cases that use up every try
            // finish at once and the total can be checked.
            s.Sleep = [](DWORD ms) { pauses += static_cast<int>(ms); };
            s.ReplaceFileW = [](LPCWSTR replaced, LPCWSTR by, LPCWSTR backup, DWORD flags, LPVOID x, LPVOID r) -> BOOL {
                // With 3 failures, calls one to three find 3, 2 and 1 and fail; the fourth finds 0
                // and reaches the real ReplaceFileW. With 1000 the tries run out first.
                if (gAllowed-- > 0) { ::SetLastError(gError); return FALSE; }
                return ::ReplaceFileW(replaced, by, backup, flags, x, r);
            };
        });
        EXPECT_EQ(message, c.message) << c.error;
        // Ten x's are what a successful run leaves; once the tries are used up the former bytes
        // must still be there.
        EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), c.message == "(no error)" ? "xxxxxxxxxx" : "former");
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"out.csv"});
        // Three failures must cost exactly 150 ms of pauses. For the cases of 1000 a range is
        // enough, as the rule is about a second in total.
        if (c.failures < 10)
            EXPECT_EQ(pauses, 150);
        else
            EXPECT_TRUE(pauses >= 900 && pauses <= 1100) << pauses;
    }
}

// A former file is replaced by ReplaceFileW (its security descriptor and
// attributes kept); a new one is moved into place, written through.
TEST(OutputFaults, AFormerFileIsReplacedAndANewOneMovedWithWriteThrough) {
    static DWORD flagsSeen;
    static int replaced;
    TempDir dir;
    // Statics outlive the test, so both are set again here; a repeated run would otherwise start
    // from the last values.
    flagsSeen = 0;
    replaced = 0;
    EXPECT_EQ(RunWithFault(dir, [](TSysCallsWin32& s) {
        s.ReplaceFileW = [](LPCWSTR target, LPCWSTR by, LPCWSTR backup, DWORD flags, LPVOID x, LPVOID r) -> BOOL {
            ++replaced;
            return ::ReplaceFileW(target, by, backup, flags, x, r);
        };
    }), "(no error)");
    EXPECT_EQ(replaced, 1);
    {
        SysCallScope scope;
        // Nothing is named new.csv yet, so Commit has no former file to replace and must come
        // through here. The wrapper notes the flags and still makes the real move, so the content
        // can be checked too.
        scope->MoveFileExW = [](LPCWSTR from, LPCWSTR to, DWORD flags) -> BOOL {
            flagsSeen = flags;
            return ::MoveFileExW(from, to, flags);
        };
        TOutputFile out(dir.Name("new.csv"));
        test::Write(out, "new");
        out.Commit();
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "new.csv"), "new");
    EXPECT_EQ(flagsSeen, static_cast<DWORD>(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

TEST(RealErrors, TheSystemsOwnCodesChooseTheMessages) {
    TempDir dir;
    WriteBytes(dir.Path() / "held.csv", "former");
    fs::create_directory(dir.Path() / "folder");
    // Share mode 0 makes any other open of held.csv fail with a sharing violation, 32, for as long
    // as this handle lives.
    THeld writer(dir.Path() / "held.csv", GENERIC_WRITE, 0);
    ASSERT_NE(writer.h, INVALID_HANDLE_VALUE);
    // Four real causes: a folder that does not exist, a folder standing where the file should be,
    // a file held by another handle, and a question mark, which Windows does not allow in a name.
    const struct {
        std::string name;
        std::string message;
    } cases[] = {
        {dir.Name("missing\\out.csv"), "Nom de fichier incorrect"},
        {dir.Name("folder"), kRefused},
        {dir.Name("held.csv"), "Erreur E/S 32"},
        {dir.Name("what?.csv"), "Erreur E/S 123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Replace(c.name, "new"), c.message) << c.name;
    ::CloseHandle(writer.h);
    // The handle was closed by hand so that held.csv can be read below; marking it invalid keeps
    // the destructor from closing it a second time.
    writer.h = INVALID_HANDLE_VALUE;
    EXPECT_EQ(ReadBytes(dir.Path() / "held.csv"), "former");
    auto entries = dir.Entries();
    // The order of a folder listing is not relied on, so the names are sorted before the compare.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"folder", "held.csv"}));
}

TEST(Input, OthersMayReadButNotWrite) {
    TempDir dir;
    const auto in = dir.Path() / "in.csv";
    WriteBytes(in, "a\r\nb");
    TStringList list;
    {
        THeld reader(in, GENERIC_READ, FILE_SHARE_READ);
        LoadFromFile(list, dir.Name("in.csv"));
        EXPECT_EQ(list.Count(), 2);
    }
    // The first writer shares everything but deletion, so the refusal has to come from the input's
    // own open, which must not accept a writer. The second shares nothing and causes the refusal
    // itself.
    for (DWORD share : {DWORD(FILE_SHARE_READ | FILE_SHARE_WRITE), DWORD(0)}) {
        THeld writer(in, GENERIC_WRITE, share);
        ASSERT_NE(writer.h, INVALID_HANDLE_VALUE);
        try {
            LoadFromFile(list, dir.Name("in.csv"));
            ADD_FAILURE() << share;
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message, "Impossible d'ouvrir le fichier " + dir.Name("in.csv"));
        }
    }
    try {
        LoadFromFile(list, dir.Name(""));  // the folder itself
        ADD_FAILURE();
    } catch (const EFOpenError&) {
    }
}

TEST(Input, ReadErrorAfterOpenCarriesTheSystemsCode) {
    EXPECT_EQ(ReadFailure([](TSysCallsWin32& s) {
        // The open succeeds and only the read fails, with ERROR_CRC, 23; the message must carry
        // that code rather than the text for a file that cannot be opened.
        s.ReadFile = [](HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED) -> BOOL {
            ::SetLastError(ERROR_CRC);
            return FALSE;
        };
    }), "Erreur E/S 23");
}

TEST(Names, WindowsBytesReachTheSystemAsUtf16) {
    TempDir dir;
    // Byte 0x80 is the telling one: Windows-1252 makes it the euro sign, U+20AC, while a plain
    // widening of bytes would give U+0080 and miss the file created below under its wide name.
    const AnsiString in = dir.Path().string() + "\\\xE9l\xE8ve \x80.csv";  // "élève €.csv"
    const AnsiString out = dir.Path().string() + "\\sortie \xE9.csv";
    WriteBytes(dir.Path() / L"\u00E9l\u00E8ve \u20AC.csv", "a\r\nb");
    TStringList list;
    LoadFromFile(list, in);
    EXPECT_EQ(list.Count(), 2);
    TOutputFile file(out);
    test::Write(file, "new");
    file.Commit();
    EXPECT_EQ(ReadBytes(dir.Path() / L"sortie \u00E9.csv"), "new");
}

TEST(SpecialFiles, AttributesHardLinksAndDevices) {
    TempDir dir;
    const auto hidden = dir.Path() / "hidden.csv";
    WriteBytes(hidden, "former");
    ASSERT_TRUE(::SetFileAttributesW(hidden.wstring().c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    WriteBytes(dir.Path() / "a.csv", "former");
    // From here a.csv and b.csv are two names for the same data, so writing into the file in place
    // would change both.
    ASSERT_TRUE(::CreateHardLinkW((dir.Path() / "b.csv").wstring().c_str(), (dir.Path() / "a.csv").wstring().c_str(),
                                  nullptr));
    for (const char* name : {"hidden.csv", "a.csv"})
        EXPECT_EQ(Replace(dir.Name(name), "new"), "(no error)") << name;
    EXPECT_EQ(ReadBytes(hidden), "new");
    // The new bytes were written to another file, so the hidden attribute is there only if the
    // replace carried it over.
    EXPECT_TRUE(::GetFileAttributesW(hidden.wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // A hard-linked output is replaced: its other name keeps the former bytes.
    EXPECT_EQ(ReadBytes(dir.Path() / "a.csv"), "new");
    EXPECT_EQ(ReadBytes(dir.Path() / "b.csv"), "former");

    // NUL is a device, with no former file to swap; writing and committing to it must still finish
    // without an exception.
    TOutputFile nul("NUL");
    test::WriteAndCommit(nul, "anything");
}


// ReplaceFileW keeps the former file's security descriptor: its DACL reads
// back the same after the run.
std::wstring DaclOf(const fs::path& p) {
    // The system allocates both the descriptor and its text, and each is released with LocalFree.
    // An empty result means the DACL could not be read.
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (::GetNamedSecurityInfoW(p.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                nullptr, nullptr, &sd) != ERROR_SUCCESS)
        return L"";
    LPWSTR text = nullptr;
    std::wstring dacl;
    if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text,
                                                               nullptr)) {
        dacl = text;
        ::LocalFree(text);
    }
    ::LocalFree(sd);
    return dacl;
}

TEST(SpecialFiles, TheFormerSecurityDescriptorIsKept) {
    TempDir dir;
    const auto out = dir.Path() / "out.csv";
    WriteBytes(out, "former");
    // Only the owner and the administrators, inherited from nothing.
    const wchar_t* const kDacl = L"D:P(A;;FA;;;OW)(A;;FA;;;BA)";
    PSECURITY_DESCRIPTOR wanted = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(kDacl, SDDL_REVISION_1, &wanted, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    // The acl pointer points into the descriptor, so wanted may be freed only after the DACL has
    // been set on the file.
    ASSERT_TRUE(::GetSecurityDescriptorDacl(wanted, &present, &acl, &defaulted));
    // The PROTECTED flag stops entries inherited from the temporary folder from being added; it
    // shows as the P in "D:P".
    const DWORD set = ::SetNamedSecurityInfoW(const_cast<LPWSTR>(out.wstring().c_str()), SE_FILE_OBJECT,
                                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                              nullptr, nullptr, acl, nullptr);
    ::LocalFree(wanted);
    const std::wstring before = DaclOf(out);
    // Without a DACL that was really set and reads back as protected, an equal text after the run
    // would prove nothing, so the test is skipped instead of passed.
    if (set != ERROR_SUCCESS || before.empty() || before.find(L"D:P") == std::wstring::npos)
        GTEST_SKIP() << "a DACL set here does not read back (Wine); skipped";
    EXPECT_EQ(Replace(dir.Name("out.csv"), "new"), "(no error)");
    EXPECT_EQ(ReadBytes(out), "new");
    EXPECT_EQ(DaclOf(out), before);
}

}  // namespace

#endif
