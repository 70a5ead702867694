// rivo2quildo-cli as a process: exit status, its one stderr line, UTF-8 names.
#ifndef _WIN32

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using test::ReadBytes;
using test::Record;
using test::TempDir;
using test::WriteBytes;

struct Result {
    int status;
    std::string out;
    std::string err;
};

Result RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    const std::string outPath = (dir.Path() / ".stdout").string();
    const std::string errPath = (dir.Path() / ".stderr").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        std::vector<char*> argv{const_cast<char*>(R2Q_CLI)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(R2Q_CLI, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes(outPath), ReadBytes(errPath)};
    test::fs::remove(outPath);
    test::fs::remove(errPath);
    return r;
}

const std::string kInput = "heading\r\n" + Record("\"CE1\"") + "\r\n";
const std::string kOutput = "f0,f2,\"Cours \xE9l\xE9mentaire 1\xE8re ann\xE9""e\",f13,f15\r\n";

TEST(Cli, SuccessPrintsNothingAndNamesAreUtf8WithSpacesAndAccents) {
    TempDir dir;
    // On disk the names are UTF-8; the converter sees them as Windows-1252.
    WriteBytes(dir.Path() / "\xC3\xA9l\xC3\xA8ves RIVO.csv", kInput);
    const Result r = RunCli(dir, {(dir.Path() / "\xC3\xA9l\xC3\xA8ves RIVO.csv").string(),
                               (dir.Path() / "import QUILDO \xC3\xA9t\xC3\xA9.csv").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(dir.Path() / "import QUILDO \xC3\xA9t\xC3\xA9.csv"), kOutput);
}

TEST(Cli, FailureIsTheErrorBoxTextInUtf8OnOneLine) {
    TempDir dir;
    WriteBytes(dir.Path() / "short.csv", "heading\r\na;b\r\n");
    const std::string missing = (dir.Path() / "absent \xC3\xA9.csv").string();
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{missing, dir.Name("out.csv")}, "Impossible d'ouvrir le fichier " + missing + ".\n"},
        {{dir.Name("short.csv"), dir.Name("out.csv")}, "Indice de liste hors limites (2)\n"},
        {{dir.Name("short.csv"), "/dev/full"}, "Indice de liste hors limites (2)\n"},
        {{(dir.Path() / "short.csv").string(), dir.Path().string()}, "Acc\xC3\xA8s au fichier refus\xC3\xA9.\n"},
    };
    for (const auto& [args, err] : cases) {
        const Result r = RunCli(dir, args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, err) << args[0];
        EXPECT_FALSE(test::fs::exists(dir.Path() / "out.csv"));
    }
    WriteBytes(dir.Path() / "good.csv", kInput);
    const Result full = RunCli(dir, {dir.Name("good.csv"), "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "Disque plein.\n");
}

TEST(Cli, MissingNamesGiveTheWindowsNoticeAndStatus2) {
    TempDir dir;
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, "Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO \n"},
        {{"in.csv"}, "Indiquer un nom de fichier QUILDO \n"},
        {{"", "out.csv"}, "Indiquer un nom de fichier RV \n"},
        {{"", ""}, "Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO \n"},
    };
    for (const auto& [args, err] : cases) {
        const Result r = RunCli(dir, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, err);
    }
    EXPECT_EQ(RunCli(dir, {"a", "b", "c"}).status, 2);
}

TEST(Cli, NamesWindows1252CannotHoldAreRefused) {
    TempDir dir;
    for (const std::string bad : {"\xE2\x98\x83.csv", "\xFF\xFE.csv"}) {
        const Result r = RunCli(dir, {bad, dir.Name("out.csv")});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("Windows-1252"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    }
}

TEST(Cli, HelpIsFrenchOnStandardOutput) {
    TempDir dir;
    const Result r = RunCli(dir, {"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("Usage : rivo2quildo-cli ENTREE SORTIE"), std::string::npos);
    EXPECT_NE(r.out.find("r\xC3\xA9ussit"), std::string::npos);  // UTF-8
    EXPECT_EQ(r.err, "");
}

}  // namespace

#endif
