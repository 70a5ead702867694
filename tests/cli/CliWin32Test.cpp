// rivo2quildo-cli.exe as a Windows process: arguments as UTF-16, messages as
// UTF-8 on a redirected stderr, options and exit statuses as on Linux.
#ifdef _WIN32

#include "CliSupport.h"
#include "rtl/Encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

namespace {

// The temporary folders and the shared extraction.
using namespace test;

using Result = CliResult;

// A cross build run under Wine names the program by its Unix path, which
// Wine shows on drive Z:.
std::wstring ProgramName() {
    // A build path of /build/cli.exe comes out as Z:\build\cli.exe; a path that already starts
    // with a drive letter keeps it and has just its slashes turned.
    std::string name = R2Q_CLI;
    if (!name.empty() && name[0] == '/')
        name = "Z:" + name;
    std::replace(name.begin(), name.end(), '/', '\\');
    // Widened one char at a time with no decoding, so the path of the build must be plain ASCII.
    return std::wstring(name.begin(), name.end());
}

// The quoting the C run-time's argument parser undoes.
std::wstring Quoted(const std::wstring& arg) {
    // Even an empty argument gets its pair of quotes; without them it would vanish from the
    // command line, and the tests that pass an empty name would pass none.
    std::wstring q = L"\"";
    // Backslashes are held back until the next character shows how to write them: unchanged before
    // an ordinary character, doubled before a quote.
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // One backslash followed by a quote gives 1 * 2 + 1 = 3 backslashes and then the quote,
        // which the parser reads back as one backslash and a literal quote.
        q.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        q += c;
    }
    q.append(backslashes * 2, L'\\');
    return q + L"\"";
}

// A handle the child inherits: a file it writes, or one it may only read, so
// that its writes fail.
HANDLE Inheritable(const std::wstring& name, bool writable) {
    // The TRUE marks the handle as inheritable; without it the child could not use the value
    // handed over in STARTUPINFOW.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    // OPEN_ALWAYS creates the file when it is absent, so a read-only handle is still a valid one,
    // and the child meets its failure at the write and not at the start.
    return ::CreateFileW(name.c_str(), writable ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &sa, writable ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The stream whose handle is opened for reading; the other one still captures its text.
enum class Unwritable { None, Stdout, Stderr };

// Runs the program in dir.
Result RunCli(const TempDir& dir, const std::vector<std::wstring>& args, Unwritable unwritable = Unwritable::None) {
    // The captures lie in the test's own folder, which is also the child's working directory, so a
    // test must not use these two names for its files.
    const auto outPath = dir.Path() / "stdout.txt";
    const auto errPath = dir.Path() / "stderr.txt";
    // The program comes first in the command line too: the C run-time takes the first item as
    // argv[0], and without it the first real argument would be lost.
    std::wstring line = Quoted(ProgramName());
    for (const std::wstring& a : args)
        line += L" " + Quoted(a);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    // The three handles below count only with this flag, and reach the child only because
    // CreateProcessW is told to inherit handles.
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = Inheritable(outPath.wstring(), unwritable != Unwritable::Stdout);
    si.hStdError = Inheritable(errPath.wstring(), unwritable != Unwritable::Stderr);
    PROCESS_INFORMATION pi{};
    const std::wstring program = ProgramName();
    const std::wstring folder = dir.Path().wstring();
    // CreateProcessW may write into the command line, hence the modifiable buffer of line.data();
    // the other strings are read only.
    const BOOL started = ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                          folder.c_str(), &si, &pi);
    ::CloseHandle(si.hStdOutput);
    ::CloseHandle(si.hStdError);
    // A status no test expects, so a program that did not start shows up as a failed comparison.
    Result r{9999, "", ""};
    if (started) {
        ::WaitForSingleObject(pi.hProcess, INFINITE);
        // Asked for after the wait: a process still running would report STILL_ACTIVE, 259, in
        // place of its own status.
        DWORD status = 0;
        ::GetExitCodeProcess(pi.hProcess, &status);
        r.status = status;
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
    }
    // The child has ended by now, so the files hold its whole text; files also spare the parent
    // from draining pipes while it waits.
    r.out = ReadBytes(outPath);
    r.err = ReadBytes(errPath);
    // Removed so that a test listing its folder finds its own files and whatever the program left
    // there.
    fs::remove(outPath);
    fs::remove(errPath);
    return r;
}

std::wstring W(const fs::path& p) { return p.wstring(); }

TEST(CliWin32, SuccessPrintsNothingAndUtf16NamesReachTheFiles) {
    TempDir dir;
    // The euro sign is U+20AC in UTF-16 but byte 80 in Windows-1252, so widening or cutting
    // characters without converting them would miss this file.
    const auto in = dir.Path() / L"\u00E9l\u00E8ves RIVO \u20AC.csv";   // "élèves RIVO €.csv"
    const auto out = dir.Path() / L"import QUILDO \u00E9t\u00E9.csv";
    WriteBytes(in, kCliInput);
    const Result r = RunCli(dir, {W(in), W(out)});
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(out), kCliOutput);
}

// The message, then the full name concerned and what to do; a record's
// place before the message.
TEST(CliWin32, FailureIsTheErrorBoxTextInUtf8AfterTheLineOfARecord) {
    TempDir dir;
    WriteBytes(dir.Path() / "short.csv", "heading\r\na;b\r\n");
    WriteBytes(dir.Path() / "good.csv", kCliInput);
    const auto missing = dir.Path() / L"absent \u00E9.csv";
    const std::string missingUtf8 = dir.Path().string() + "\\absent \xC3\xA9.csv";
    // The literals are split after \xA9 where a c follows: c is a hexadecimal digit and would be
    // taken into the escape.
    const std::string absente =
        "Ce fichier n'existe pas, vous n'avez pas le droit de le lire, ou un autre programme est en train de "
        "l'\xC3\xA9" "crire.\nV\xC3\xA9rifier le nom et le dossier de l'extraction ; si un autre programme "
        "l'\xC3\xA9" "crit, attendre qu'il ait fini, puis convertir de nouveau.\n";
    const std::string refus = "Ce fichier est en lecture seule, c'est un dossier, ou vous n'avez pas le droit "
                              "d'\xC3\xA9" "crire dans son dossier.\nDonner un nom de sortie dans un dossier \xC3\xA0 "
                              "vous (Documents, par exemple).\n";
    // A relative name gets an extra line with the full path that was looked for; a name already
    // full does not.
    const std::pair<std::vector<std::wstring>, std::string> cases[] = {
        {{W(missing), W(dir.Path() / "out.csv")}, "Impossible d'ouvrir le fichier " + missingUtf8 + ".\n" + absente},
        {{L"absent.csv", L"out.csv"}, "Impossible d'ouvrir le fichier absent.csv.\nFichier cherch\xC3\xA9 : " +
                                          dir.Path().string() + "\\absent.csv\n" + absente},
        {{W(dir.Path() / "short.csv"), W(dir.Path() / "out.csv")},
         dir.Path().string() + "\\short.csv, ligne 2 :\nIndice de liste hors limites (2)\nCe fichier n'est sans doute "
         "pas une extraction RIVO : la ligne 2 n'a que 2 champs, il en faut 16 s\xC3\xA9par\xC3\xA9s par \xC2\xAB ; "
         "\xC2\xBB.\nDonner le fichier extrait de RIVO, ou refaire l'extraction dans RIVO.\n"},
        {{W(dir.Path() / "good.csv"), W(dir.Path())},
         "Acc\xC3\xA8s au fichier refus\xC3\xA9.\nFichier pour QUILDO : " + dir.Path().string() + "\n" + refus},
        {{W(dir.Path() / "good.csv"), W(dir.Path() / "no folder" / "out.csv")},
         "Nom de fichier incorrect.\nFichier pour QUILDO : " + dir.Path().string() + "\\no folder\\out.csv\nLe dossier "
         "de ce fichier n'existe pas.\nDonner un nom de sortie dans un dossier existant.\n"},
    };
    for (const auto& [args, err] : cases) {
        const Result r = RunCli(dir, args);
        EXPECT_EQ(r.status, 1u) << err;
        EXPECT_EQ(r.err, err);
        // No case may leave an output behind, not even the short record, which is found after the
        // extraction has been opened.
        EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
    }
    // The device NUL takes everything, as /dev/null does.
    EXPECT_EQ(RunCli(dir, {W(dir.Path() / "good.csv"), L"NUL"}).status, 0u);
}

TEST(CliWin32, MissingNamesAndNamesWindows1252CannotHoldGiveStatus2) {
    TempDir dir;
    const Result none = RunCli(dir, {L"", L""});
    EXPECT_EQ(none.status, 2u);
    EXPECT_EQ(none.err, "Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO \n");
    // in.csv was never created here, so the missing second name is reported before the first is
    // opened.
    EXPECT_EQ(RunCli(dir, {L"in.csv"}).err, "Indiquer un nom de fichier QUILDO \n");

    // U+2603 has no place in Windows-1252, and the refusal is a status 2 like a missing name, not
    // the 1 of a failed conversion.
    const Result snowman = RunCli(dir, {L"\u2603.csv", L"out.csv"});
    EXPECT_EQ(snowman.status, 2u);
    EXPECT_NE(snowman.err.find("Windows-1252"), std::string::npos) << snowman.err;
    EXPECT_NE(snowman.err.find("\xE2\x98\x83.csv (caract\xC3\xA8re \xC2\xAB \xE2\x98\x83 \xC2\xBB, U+2603)\nRenommer "),
              std::string::npos)
        << snowman.err;  // shown in UTF-8, itself and by its code, then what to do
    EXPECT_EQ(std::count(snowman.err.begin(), snowman.err.end(), '\n'), 2);
}

// Two names of one file, however spelt: refused before anything is written,
// the extraction kept byte for byte.
TEST(CliWin32, TheExtractionItselfAsOutputIsRefused) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", kCliInput);
    // A hard link is a second directory entry of the same file, which no comparison of full paths
    // would reveal. If it cannot be made the test stops, since hard.csv would then be an ordinary
    // new output.
    ASSERT_TRUE(::CreateHardLinkW(W(dir.Path() / "hard.csv").c_str(), W(dir.Path() / "in.csv").c_str(), nullptr));
    const std::string err = "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.\n";
    for (const std::wstring& other : {std::wstring(L"in.csv"), std::wstring(L".\\in.csv"), std::wstring(L"IN.CSV"),
                                      W(dir.Path() / "in.csv"), std::wstring(L"hard.csv")}) {
        const Result r = RunCli(dir, {L"in.csv", other});
        EXPECT_EQ(r.status, 1u) << r.err;
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(ReadBytes(dir.Path() / "in.csv"), kCliInput);
    }
    // Directory order is not fixed, hence the sort; a temporary file left by a refused run would
    // appear as a third name.
    std::vector<std::string> names = dir.Entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hard.csv", "in.csv"}));
}

// An output another program holds open without sharing (a spreadsheet's
// way): the code, then the words the README gives it.
TEST(CliWin32, AnOutputHeldOpenGivesTheCodeAndItsWords) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", kCliInput);
    WriteBytes(dir.Path() / "out.csv", "former");
    // The share mode 0 makes another opening of the file fail with ERROR_SHARING_VIOLATION, which
    // is the 32 in the expected message.
    const HANDLE held = ::CreateFileW(W(dir.Path() / "out.csv").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Result r = RunCli(dir, {L"in.csv", L"out.csv"});
    ::CloseHandle(held);
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.err, "Erreur E/S 32.\nFichier pour QUILDO : " + dir.Path().string() +
                         "\\out.csv\nUn autre programme tient le fichier ouvert (un tableur, par exemple) : le fermer, "
                         "puis convertir de nouveau.\n");
    // Read once the handle is closed, as the exclusive opening would have shut out this read too.
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "former");
}

TEST(CliWin32, HelpAndVersionAreUtf8WithTheSameLineEndsAsOnLinux) {
    TempDir dir;
    const Result r = RunCli(dir, {L"--help"});
    EXPECT_EQ(r.status, 0u);
    EXPECT_EQ(r.out.find(kUsage + "\n"), 0u);
    EXPECT_NE(r.out.find("r\xC3\xA9ussit"), std::string::npos);
    EXPECT_NE(r.out.find("LISEZMOI.txt"), std::string::npos);  // where the rest is
    // A stdout left in text mode would turn each line feed into a carriage return and a line feed.
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
    for (const wchar_t* option : {L"--version", L"-V"}) {
        const Result v = RunCli(dir, {option});
        EXPECT_EQ(v.status, 0u);
        EXPECT_EQ(v.out, "rivo2quildo-cli " R2Q_VERSION "\n");
    }
}

TEST(CliWin32, DoubleDashEndsTheOptionsAndRecordsAreNamedByLine) {
    TempDir dir;
    WriteBytes(dir.Path() / "-in.csv", kCliInput);
    EXPECT_EQ(RunCli(dir, {L"--", L"-in.csv", L"-out.csv"}).status, 0u);
    EXPECT_EQ(ReadBytes(dir.Path() / "-out.csv"), kCliOutput);
    // The same existing file, now without the double dash: its leading dash makes it an unknown
    // option, with status 2.
    const Result option = RunCli(dir, {L"-in.csv", L"out.csv"});
    EXPECT_EQ(option.status, 2u);
    EXPECT_EQ(option.err, "Option inconnue : -in.csv. " + kUsage + "\n");

    WriteBytes(dir.Path() / "extraction.csv", "heading\n" + Record("\"CP\"") + "\r" + Record("\"CP\"", 15) + "\r\n");
    const Result record = RunCli(dir, {L"extraction.csv", L"out.csv"});
    EXPECT_EQ(record.status, 1u);
    EXPECT_EQ(record.err.find("extraction.csv, ligne 3 :\nIndice de liste hors limites (15)\nCe fichier n'est sans "
                              "doute pas une extraction RIVO : la ligne 3 n'a que 15 champs"),
              0u) << record.err;
    EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
}

// Windows names cannot hold control characters, but a name given can.
TEST(CliWin32, ControlCharactersInNamesAreEscaped) {
    TempDir dir;
    // Line feed and tab are shown by their letters, the other two by their hexadecimal codes.
    // U+0081 gets past the Windows-1252 check, since the status is 1 and not 2.
    const Result r = RunCli(dir, {L"C:\\x\ny\t\x01\u0081.csv", L"out.csv"});
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.err.find("Impossible d'ouvrir le fichier C:\\x\\ny\\t\\x01\\x81.csv.\nCe fichier n'existe pas"), 0u)
        << r.err;
}

// The root of a drive: school computers refuse it; here a folder of the
// output's name is refused the same way, and the words say it plainly.
TEST(CliWin32, AnOutputRefusedAtTheRootOfADriveIsSaidPlainly) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", kCliInput);
    // The process number keeps two test runs at the same time from meeting on one folder.
    const std::wstring root = L"C:\\r2q-racine-" + std::to_wstring(::GetCurrentProcessId()) + L".csv";
    // This needs the right to create folders at the root of C:; without it the test stops here.
    ASSERT_TRUE(::CreateDirectoryW(root.c_str(), nullptr));
    const Result r = RunCli(dir, {L"in.csv", root});
    ::RemoveDirectoryW(root.c_str());
    EXPECT_EQ(r.status, 1u);
    EXPECT_EQ(r.err, "Acc\xC3\xA8s au fichier refus\xC3\xA9.\nFichier pour QUILDO : " + WideToUtf8(root) +
                         "\nSur la plupart des ordinateurs d'\xC3\xA9" "cole, on n'a pas le droit d'\xC3\xA9" "crire directement "
                         "\xC3\xA0 la racine C:\\ : ce n'est pas une panne.\nDonner un nom de sortie dans un dossier \xC3\xA0 "
                         "vous (Documents, par exemple).\n");
}

TEST(CliWin32, AFailedWriteOfHelpVersionOrMessageGivesStatus1) {
    TempDir dir;
    EXPECT_EQ(RunCli(dir, {L"--help"}, Unwritable::Stdout).status, 1u);
    EXPECT_EQ(RunCli(dir, {L"-V"}, Unwritable::Stdout).status, 1u);
    EXPECT_EQ(RunCli(dir, {L""}, Unwritable::Stderr).status, 1u);  // the notice, 2 when written
    // The status would be 1 even with the message written; the failed write must leave it so.
    EXPECT_EQ(RunCli(dir, {L"absent.csv", L"out.csv"}, Unwritable::Stderr).status, 1u);
}

}  // namespace

#endif
