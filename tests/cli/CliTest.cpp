// rivo2quildo-cli as a process: exit status, its stderr lines, UTF-8 names, options.
#ifndef _WIN32

#include "CliSupport.h"

#include <gtest/gtest.h>

#include "faults/DiskSupport.h"
#include "faults/ProcessSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The temporary folders and the shared extraction.
using namespace test;

using Result = CliResult;

// In a child: becomes the program with these arguments (127 if it cannot).
[[noreturn]] void ExecCli(const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(R2Q_CLI)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(R2Q_CLI, argv.data());
    ::_exit(127);
}

// Runs the program in dir; stdout and stderr go to files read back, or to
// the devices given.
Result RunCli(const TempDir& dir, const std::vector<std::string>& args, const char* outDevice = nullptr,
              const char* errDevice = nullptr, rlim_t memoryKiB = 0) {
    const std::string outPath = outDevice ? outDevice : (dir.Path() / ".stdout").string();
    const std::string errPath = errDevice ? errDevice : (dir.Path() / ".stderr").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        ::dup2(::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        if (::chdir(dir.Path().c_str()) != 0)
            ::_exit(126);
        const rlimit memory{memoryKiB * 1024, memoryKiB * 1024};
        if (memoryKiB && ::setrlimit(RLIMIT_AS, &memory) != 0)
            ::_exit(126);
        ExecCli(args);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, outDevice ? "" : ReadBytes(outPath),
             errDevice ? "" : ReadBytes(errPath)};
    if (!outDevice)
        fs::remove(outPath);
    if (!errDevice)
        fs::remove(errPath);
    return r;
}

TEST(Cli, SuccessPrintsNothingAndNamesAreUtf8WithSpacesAndAccents) {
    TempDir dir;
    // On disk the names are UTF-8; the converter sees them as Windows-1252.
    WriteBytes(dir.Path() / "\xC3\xA9l\xC3\xA8ves RIVO.csv", kCliInput);
    const Result r = RunCli(dir, {(dir.Path() / "\xC3\xA9l\xC3\xA8ves RIVO.csv").string(),
                               (dir.Path() / "import QUILDO \xC3\xA9t\xC3\xA9.csv").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(dir.Path() / "import QUILDO \xC3\xA9t\xC3\xA9.csv"), kCliOutput);
}

// The box's text, its first line alone, then the full name concerned and
// what to do, in the command line's words.
TEST(Cli, FailureIsTheErrorBoxTextInUtf8ThenWhatToDo) {
    TempDir dir;
    WriteBytes(dir.Path() / "good.csv", kCliInput);
    const std::string missing = (dir.Path() / "absent \xC3\xA9.csv").string();
    const std::string absente =
        "Ce fichier n'existe pas, vous n'avez pas le droit de le lire, ou un autre programme est en train de "
        "l'\xC3\xA9" "crire.\nV\xC3\xA9rifier le nom et le dossier de l'extraction ; si un autre programme "
        "l'\xC3\xA9" "crit, attendre qu'il ait fini, puis convertir de nouveau.\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{missing, dir.Name("out.csv")}, "Impossible d'ouvrir le fichier " + missing + ".\n" + absente},
        // A relative name: the full name looked up.
        {{"absent.csv", "out.csv"},
         "Impossible d'ouvrir le fichier absent.csv.\nFichier cherch\xC3\xA9 : " + dir.Name("absent.csv") + "\n" + absente},
        {{dir.Name("good.csv"), dir.Path().string()},
         "Acc\xC3\xA8s au fichier refus\xC3\xA9.\nFichier pour QUILDO : " + dir.Path().string() +
             "\nCe fichier est en lecture seule, c'est un dossier, ou vous n'avez pas le droit d'\xC3\xA9" "crire dans son "
             "dossier.\nDonner un nom de sortie dans un dossier \xC3\xA0 vous (Documents, par exemple).\n"},
        {{dir.Name("good.csv"), "/dev/full"},
         "Disque plein.\nFichier pour QUILDO : /dev/full\nLib\xC3\xA9rer de la place sur ce disque, ou donner un nom "
         "de sortie sur un autre disque.\n"},
        {{dir.Name("good.csv"), dir.Name("nulle-part/out.csv")},
         "Nom de fichier incorrect.\nFichier pour QUILDO : " + dir.Name("nulle-part/out.csv") +
             "\nLe dossier de ce fichier n'existe pas.\nDonner un nom de sortie dans un dossier existant.\n"},
    };
    for (const auto& [args, err] : cases) {
        const Result r = RunCli(dir, args);
        EXPECT_EQ(r.status, 1) << args[0];
        EXPECT_EQ(r.err, err) << args[0];
        EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
    }
}

// The line before the message names the input as given and the failing line,
// the heading being line 1, whatever the line ends; after it, how far the
// line is from a record and what to do.
TEST(Cli, AFailingRecordIsNamedByInputAndLineNumber) {
    TempDir dir;
    const std::string good = Record("\"CP\"");
    std::string many = "heading\r\n";
    for (int i = 0; i < 55; ++i)
        many += good + "\r\n";
    many += "a;b\r\n" + good + "\r\n";
    const std::string pasRivo = "Ce fichier n'est sans doute pas une extraction RIVO : la ligne ";
    const std::string ilEnFaut = "il en faut 16 s\xC3\xA9par\xC3\xA9s par \xC2\xAB ; \xC2\xBB.\n"
                                 "Donner le fichier extrait de RIVO, ou refaire l'extraction dans RIVO.\n";
    const struct {
        std::string input;
        std::string err;
    } cases[] = {
        {many, "extraction.csv, ligne 57 :\nIndice de liste hors limites (2)\n" + pasRivo + "57 n'a que 2 champs, " +
                   ilEnFaut},
        {"heading\r\na;b", "extraction.csv, ligne 2 :\nIndice de liste hors limites (2)\n" + pasRivo +
                               "2 n'a que 2 champs, " + ilEnFaut},
        {"heading\n" + good + "\r" + good + "\r\n" + Record("\"CP\"", 15),
         "extraction.csv, ligne 4 :\nIndice de liste hors limites (15)\n" + pasRivo + "4 n'a que 15 champs, " + ilEnFaut},
        // LF CR ends a line, then an empty one.
        {"heading\r\n" + good + "\n\r" + good,
         "extraction.csv, ligne 3 :\nIndice de liste hors limites (0)\n" + pasRivo + "3 est vide, " + ilEnFaut},
        {"heading\r\n" + good + "\r\n\r\n",
         "extraction.csv, ligne 3 :\nIndice de liste hors limites (0)\n" + pasRivo + "3 est vide, " + ilEnFaut},
    };
    for (const auto& c : cases) {
        WriteBytes(dir.Path() / "extraction.csv", c.input);
        const Result r = RunCli(dir, {"extraction.csv", "out.csv"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
    }
}

// Every message stays one line: control characters are escaped wherever the
// name appears, backslashes are not.
TEST(Cli, ControlCharactersInNamesAreEscaped) {
    TempDir dir;
    // Windows-1252 holds them all, U+0081 as the byte 0x81.
    const std::string name = "x\ny\r\t\x01\x1B[31m\x7F\xC2\x81\\z.csv";
    const std::string shown = "x\\ny\\r\\t\\x01\\x1B[31m\\x7F\\x81\\z.csv";
    const Result missing = RunCli(dir, {name, "out.csv"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.find("Impossible d'ouvrir le fichier " + shown + ".\nFichier cherch\xC3\xA9 : " +
                                   dir.Path().string() + "/" + shown + "\n"),
              0u) << missing.err;

    WriteBytes(dir.Path() / name, "heading\r\na;b\r\n");
    const Result record = RunCli(dir, {name, "out.csv"});
    EXPECT_EQ(record.status, 1);
    EXPECT_EQ(record.err.find(shown + ", ligne 2 :\nIndice de liste hors limites (2)\n"), 0u) << record.err;

    const Result refused = RunCli(dir, {"\xE2\x98\x83\n.csv", "out.csv"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("\xE2\x98\x83\\n.csv (caract\xC3\xA8re \xC2\xAB \xE2\x98\x83 \xC2\xBB, U+2603)\n"),
              std::string::npos) << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 2);

    const Result option = RunCli(dir, {"-\n"});
    EXPECT_EQ(option.status, 2);
    EXPECT_EQ(option.err.find("Option inconnue : -\\n."), 0u) << option.err;
    EXPECT_EQ(std::count(option.err.begin(), option.err.end(), '\n'), 1);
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

// The first character Windows-1252 lacks is named, itself and by its U+
// code, then what to do; a malformed argument's bytes reach the terminal
// escaped, C1 ones included.
TEST(Cli, NamesWindows1252CannotHoldAreRefused) {
    TempDir dir;
    const std::string refus = "Nom de fichier impossible \xC3\xA0 \xC3\xA9" "crire en Windows-1252 : ";
    const std::string renommer = "Renommer le fichier ou son dossier sans ce caract\xC3\xA8re (dans le gestionnaire de "
                                 "fichiers), ou choisir un autre nom, puis convertir de nouveau.\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"\xE2\x98\x83.csv", "out.csv"},
         refus + "\xE2\x98\x83.csv (caract\xC3\xA8re \xC2\xAB \xE2\x98\x83 \xC2\xBB, U+2603)\n" + renommer},
        {{"in.csv", "\xC5\x81\xC3\xB3" "d\xC5\xBA.csv"},
         refus + "\xC5\x81\xC3\xB3" "d\xC5\xBA.csv (caract\xC3\xA8re \xC2\xAB \xC5\x81 \xC2\xBB, U+0141)\n" + renommer},
        {{"\xF0\x9F\x98\x80.csv", "out.csv"},
         refus + "\xF0\x9F\x98\x80.csv (caract\xC3\xA8re \xC2\xAB \xF0\x9F\x98\x80 \xC2\xBB, U+1F600)\n" + renommer},
        {{"\xFF\xFE.csv", "out.csv"}, refus + "\\xFF\\xFE.csv\n" + renommer},
        {{"\x9B" "31m.csv", "out.csv"}, refus + "\\x9B31m.csv\n" + renommer},
        // U+009B, a C1 control, is no Windows-1252 character either: escaped.
        {{"a\xC2\x9B\xE2\x98\x83\x85.csv", "out.csv"},
         refus + "a\\x9B\xE2\x98\x83\\x85.csv (caract\xC3\xA8re \xC2\xAB \\x9B \xC2\xBB, U+009B)\n" + renommer},
        {{"-\x9B" "2J"}, "Option inconnue : -\\x9B2J. " + kUsage + "\n"},
    };
    for (const auto& [args, err] : cases) {
        const Result r = RunCli(dir, args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, err);
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
}

// Two names of one file: refused before anything is written, the
// extraction kept byte for byte, whichever name comes first.
TEST(Cli, TheExtractionItselfAsOutputIsRefused) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", kCliInput);
    fs::create_hard_link(dir.Path() / "in.csv", dir.Path() / "hard.csv");
    fs::create_symlink("in.csv", dir.Path() / "soft.csv");
    fs::create_directory(dir.Path() / "sub");
    fs::create_symlink("../in.csv", dir.Path() / "sub" / "up.csv");
    const std::string err = "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.\n";
    for (const std::string& other : {std::string("in.csv"), std::string("./in.csv"), dir.Name("in.csv"), std::string("hard.csv"),
                                     std::string("soft.csv"), std::string("sub/up.csv")}) {
        for (bool first : {true, false}) {
            SCOPED_TRACE(other + (first ? " as output" : " as input"));
            const Result r = RunCli(dir, first ? std::vector<std::string>{"in.csv", other}
                                               : std::vector<std::string>{other, "in.csv"});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, err);
            EXPECT_EQ(ReadBytes(dir.Path() / "in.csv"), kCliInput);
        }
    }
    std::vector<std::string> names = dir.Entries();
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"hard.csv", "in.csv", "soft.csv", "sub"}));
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "soft.csv"));
}

// What the run noticed goes to stderr after a success; a clean run says
// nothing. Codes as frequent as each other come in byte order. Bare table
// codes in a file that is no spreadsheet's get the plain line (core_tests
// has the other sentences).
TEST(Cli, WarnsOfEmptyLevelsAndBareCodesAndReportsOnRequest) {
    TempDir dir;
    std::string stripped = "heading\r\n";
    for (const char* code : {"CP", "CP", "CP", "CE1", "\"CP\"", "ULIS", "cp", "UPE2A", "\"CE1-CE2\"", "\"CM2 \""})
        stripped += Record(code) + "\r\n";
    WriteBytes(dir.Path() / "stripped.csv", stripped);
    WriteBytes(dir.Path() / "clean.csv", kCliInput);
    const std::string warning =
        "Attention : le fichier pour QUILDO a \xC3\xA9t\xC3\xA9 \xC3\xA9" "crit, mais 9 \xC3\xA9l\xC3\xA8ve(s) sur 10 "
        "n'y ont pas de niveau.\n"
        "Codes de niveau sans leurs guillemets (CP au lieu de \"CP\") : CP (3), CE1 (1)\n"
        "Codes inconnus : \"CE1-CE2\" (1), \"CM2 \" (1), ULIS (1), UPE2A (1), cp (1)\n"
        "\xC3\x80 faire : compl\xC3\xA9ter leur niveau dans QUILDO apr\xC3\xA8s l'import (ce programme ne "
        "conna\xC3\xAEt que les codes TPS, PS, MS, GS, CP, CE1, CE2, CM1 et CM2, entre guillemets).\n";
    const std::string summary = "Enregistrements convertis : 10\n"
                                "  TPS \"Toute petite section\" : 0\n"
                                "  PS \"Petite section\" : 0\n"
                                "  MS \"Moyenne section\" : 0\n"
                                "  GS \"Grande section\" : 0\n"
                                "  CP \"Cours pr\xC3\xA9paratoire\" : 1\n"
                                "  CE1 \"Cours \xC3\xA9l\xC3\xA9mentaire 1\xC3\xA8re ann\xC3\xA9" "e\" : 0\n"
                                "  CE2 \"Cours \xC3\xA9l\xC3\xA9mentaire 2\xC3\xA8me ann\xC3\xA9" "e\" : 0\n"
                                "  CM1 \"Cours moyen 1\xC3\xA8re ann\xC3\xA9" "e\" : 0\n"
                                "  CM2 \"Cours moyen 2\xC3\xA8me ann\xC3\xA9" "e\" : 0\n"
                                "  sans niveau : 9\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"stripped.csv", "out.csv"}, warning},
        {{"--rapport", "stripped.csv", "out.csv"}, warning + summary},
        {{"clean.csv", "out.csv"}, ""},
        {{"-v", "clean.csv", "out.csv"},
         "Enregistrements convertis : 1\n  TPS \"Toute petite section\" : 0\n  PS \"Petite section\" : 0\n"
         "  MS \"Moyenne section\" : 0\n  GS \"Grande section\" : 0\n  CP \"Cours pr\xC3\xA9paratoire\" : 0\n"
         "  CE1 \"Cours \xC3\xA9l\xC3\xA9mentaire 1\xC3\xA8re ann\xC3\xA9" "e\" : 1\n"
         "  CE2 \"Cours \xC3\xA9l\xC3\xA9mentaire 2\xC3\xA8me ann\xC3\xA9" "e\" : 0\n"
         "  CM1 \"Cours moyen 1\xC3\xA8re ann\xC3\xA9" "e\" : 0\n"
         "  CM2 \"Cours moyen 2\xC3\xA8me ann\xC3\xA9" "e\" : 0\n  sans niveau : 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Result r = RunCli(dir, c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
}

// A transcoded input is noted; one Windows-1252 cannot hold is refused with
// its line and its character, the output untouched.
TEST(Cli, TellsOfATranscodedInputAndRefusesACharacterWindows1252Lacks) {
    TempDir dir;
    WriteBytes(dir.Path() / "utf8.csv", "\xEF\xBB\xBF" + kCliInput);
    Result r = RunCli(dir, {"utf8.csv", "out.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Note : l'extraction \xC3\xA9tait en UTF-8, elle a \xC3\xA9t\xC3\xA9 lue apr\xC3\xA8s transcodage en "
                     "Windows-1252.\n");
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), kCliOutput);

    WriteBytes(dir.Path() / "lodz.csv", "heading\n" + Record("\"CP\"", 16, "\xC5\x81\xC3\xB3") + "\n");
    r = RunCli(dir, {"lodz.csv", "out.csv"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "lodz.csv, ligne 2 : \xC2\xAB \xC5\x81 \xC2\xBB\n"
                     "Fichier en UTF-8, ligne 2 : caract\xC3\xA8re U+0141 impossible \xC3\xA0 \xC3\xA9" "crire en "
                     "Windows-1252.\n"
                     "Remplacer ce caract\xC3\xA8re dans l'extraction (un \xC3\xA9" "diteur de texte suffit), ou refaire "
                     "l'extraction dans RIVO, puis convertir de nouveau.\n");
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), kCliOutput);
}

// `ulimit -v` through its low range: a conversion or the message, never an
// abort; below it, only the system's loader fails (before any of our code).
TEST(Cli, AnyMemoryLimitGivesTheConversionOrTheMessage) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit here; skipped";
#endif
    TempDir dir;
    std::string input = "heading\r\n";
    while (input.size() < (std::size_t{4} << 20))
        input += Record("\"CE1\"") + "\r\n";
    WriteBytes(dir.Path() / "in.csv", input);
    int converted = 0, refused = 0;
    for (rlim_t kib = 2000; kib <= 40000; kib += 250) {
        SCOPED_TRACE(std::to_string(kib) + " KiB");
        const Result r = RunCli(dir, {"in.csv", "out.csv"}, nullptr, nullptr, kib);
        if (r.status == 127 && r.err.find("error while loading shared libraries") != std::string::npos)
            continue;
        if (r.status == 0) {
            ++converted;
        } else {
            ++refused;
            EXPECT_EQ(r.status, 1);
            // What to do follows, unless even that could not be made.
            const std::string message = "M\xC3\xA9moire insuffisante.\n";
            if (r.err != message)
                EXPECT_EQ(r.err, message + "Fermer d'autres programmes pour lib\xC3\xA9rer de la m\xC3\xA9moire, puis "
                                           "convertir de nouveau.\n");
        }
    }
    std::cout << converted << " limits converted, " << refused << " said the memory lacked\n";
    EXPECT_GT(refused, 0);
}

// The open-file names reach what the shell opened: `> log`, and `-`.
TEST(Cli, StandardOutputByNameOrDash) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", kCliInput);
    for (const char* name : {"/dev/stdout", "-", "/proc/self/fd/1"}) {
        SCOPED_TRACE(name);
        const Result r = RunCli(dir, {"in.csv", name});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, kCliOutput);
    }
}

TEST(Cli, HelpAndVersionOnStandardOutput) {
    TempDir dir;
    for (const char* option : {"--help", "-h"}) {
        const Result r = RunCli(dir, {option, "in.csv", "out.csv"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.find(kUsage + "\n"), 0u);
        EXPECT_NE(r.out.find("r\xC3\xA9ussit"), std::string::npos);  // UTF-8
        EXPECT_NE(r.out.find("-V, --version"), std::string::npos);
        EXPECT_NE(r.out.find("man rivo2quildo-cli\n"), std::string::npos);  // where the rest is
        EXPECT_EQ(r.err, "");
    }
    for (const char* option : {"--version", "-V"}) {
        const Result r = RunCli(dir, {option});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, "rivo2quildo-cli " R2Q_VERSION "\n");
        EXPECT_EQ(r.err, "");
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
}

// The README shows the command as its help does.
TEST(Cli, TheReadmeShowsTheSynopsisOfTheHelp) {
    const std::string readme = ReadBytes(fs::path(R2Q_SOURCE_DIR) / "README.md");
    EXPECT_NE(readme.find(std::string("```sh\n") + kSynopsis + "\n```\n"), std::string::npos)
        << "README.md's command line differs from cli/Usage.h: " << kSynopsis;
}

// Before "--", what begins with '-' is an option; after it, a name.
TEST(Cli, DoubleDashEndsTheOptions) {
    TempDir dir;
    WriteBytes(dir.Path() / "-in.csv", kCliInput);
    const Result r = RunCli(dir, {"--", "-in.csv", "-out.csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(dir.Path() / "-out.csv"), kCliOutput);

    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-in.csv", "out.csv"}, "Option inconnue : -in.csv. " + kUsage + "\n"},
        {{"--", "--version", "out.csv"}, "Impossible d'ouvrir le fichier --version.\n"},
        {{"--", "--", "out.csv"}, "Impossible d'ouvrir le fichier --\n"},  // '-' is below '.'
        {{"-", "out.csv"}, "Impossible d'ouvrir le fichier -\n"},  // no standard input
        {{"--"}, "Indiquer un nom de fichier RV Indiquer un nom de fichier QUILDO \n"},
        {{"in.csv", "out.csv", "third.csv"}, "Trop d'arguments. " + kUsage + "\n"},
    };
    for (const auto& [args, err] : cases) {
        const Result c = RunCli(dir, args);
        EXPECT_EQ(c.status, err.find("Impossible") == 0 ? 1 : 2) << args[0];
        // The message's line; what to do follows (FailureIsTheErrorBoxTextInUtf8ThenWhatToDo).
        EXPECT_EQ(c.err.substr(0, c.err.find('\n') + 1), err);
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
}

// What cannot be said fails the run, whatever it would have said, unless
// the output is in place already.
TEST(Cli, AFailedWriteOfHelpVersionOrMessageGivesStatus1) {
    TempDir dir;
    WriteBytes(dir.Path() / "good.csv", kCliInput);
    const struct {
        std::vector<std::string> args;
        bool stdoutFull;
        int status;
    } cases[] = {
        {{"--help"}, true, 1},
        {{"-V"}, true, 1},
        {{}, false, 1},                         // the notice, 2 when written
        {{"-x"}, false, 1},                     // the unknown option, 2 when written
        {{"absent.csv", "out.csv"}, false, 1},  // the error
        {{"good.csv", "out.csv"}, true, 0},     // nothing to write
        {{"-v", "good.csv", "out.csv"}, false, 0},  // the output is in place: only the report is lost
    };
    for (const auto& c : cases) {
        const Result r = c.stdoutFull ? RunCli(dir, c.args, "/dev/full") : RunCli(dir, c.args, nullptr, "/dev/full");
        EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "" : c.args[0]);
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), kCliOutput);
}

// ---------------------------------------------------------------- closed pipes, limits, signals

// Runs the program in dir with stdout and stderr on the descriptors given
// (-1: /dev/null); `prepare` runs in the child first (limits, descriptors).
// The exit status, or 128 + the signal that ended it.
int RunCliOn(const TempDir& dir, const std::vector<std::string>& args, int out, int err,
             const std::function<void()>& prepare = {}) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(out >= 0 ? out : null, 1);
        ::dup2(err >= 0 ? err : null, 2);
        if (::chdir(dir.Path().c_str()) != 0)
            ::_exit(126);
        if (prepare)
            prepare();
        ExecCli(args);
    }
    return WaitChild(pid);
}

// A pipe whose reader is gone.
struct TClosedPipe {
    int fds[2] = {-1, -1};
    TClosedPipe() {
        if (::pipe(fds) == 0)
            ::close(fds[0]);
    }
    ~TClosedPipe() { ::close(fds[1]); }
    int Writer() const { return fds[1]; }
};

// An extraction whose output is about 420 KB, more than the limits and the
// room below, and whose report has a warning.
const SampleExtraction& Large() {
    static const auto sample =
        MakeSample(3000, "e", std::string(40, '-'), {{"\"GS\"", "\"Grande section\""}, {"\"X\"", ""}});
    return sample;
}

// The program ignores SIGPIPE: each write into a closed pipe fails, the
// help's and the conversion's with status 1 and the message where stderr
// can take it; the report's after the output is in place keeps status 0.
TEST(Cli, AClosedPipeIsAFailureWithItsMessageNeverASignal) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", Large().input);
    {
        TClosedPipe pipe;
        EXPECT_EQ(RunCliOn(dir, {"--help"}, pipe.Writer(), -1), 1) << "128+13: ended by SIGPIPE";
    }
    {
        TClosedPipe pipe;
        const int err = ::open((dir.Path() / "err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_EQ(RunCliOn(dir, {"in.csv", "-"}, pipe.Writer(), err), 1) << "128+13: ended by SIGPIPE";
        ::close(err);
        EXPECT_EQ(ReadBytes(dir.Path() / "err.txt"),
                  "Erreur E/S 29.\nFichier pour QUILDO : -\nL'\xC3\xA9" "criture s'est arr\xC3\xAAt\xC3\xA9" "e en route "
                  "(cl\xC3\xA9 USB retir\xC3\xA9" "e, tube ferm\xC3\xA9\xE2\x80\xA6) : v\xC3\xA9rifier la destination, puis "
                  "convertir de nouveau.\n");
    }
    for (const char* out : {"out.csv", "/dev/null"}) {
        SCOPED_TRACE(out);
        TClosedPipe pipe;
        EXPECT_EQ(RunCliOn(dir, {"-v", "in.csv", out}, -1, pipe.Writer()), 0) << "128+13: ended by SIGPIPE";
    }
    EXPECT_TRUE(ReadBytes(dir.Path() / "out.csv") == Large().output) << "not the whole new output";
}

// `>> log` (as `-`, /dev/stdout or /dev/fd/1) on a full disk or beyond
// `ulimit -f`: refused before a byte is appended, or cut back to where the
// log ended; "Disque plein." and status 1, never SIGXFSZ.
TEST(Cli, AnAppendThatCannotBeWholeLeavesTheLogByteForByte) {
    const std::string former = "journal d'avant\r\n";
    for (const char* name : {"-", "/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        WriteBytes(dir.Path() / "in.csv", Large().input);
        const fs::path log = dir.Path() / "log.csv", err = dir.Path() / "err.txt";
        WriteBytes(log, former);
        const int out = ::open(log.c_str(), O_WRONLY | O_APPEND);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int status = RunCliOn(dir, {"in.csv", name}, out, errFd, [] {
            const rlimit limit{256 * 1024, 256 * 1024};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        ::close(out);
        ::close(errFd);
        EXPECT_EQ(status, 1) << "128+25: ended by SIGXFSZ";
        EXPECT_EQ(ReadBytes(err).find("Disque plein.\nFichier pour QUILDO : " + std::string(name) + "\n"), 0u)
            << ReadBytes(err);
        const std::string kept = ReadBytes(log);
        EXPECT_TRUE(kept == former) << "the log holds " << kept.size() << " bytes, not its " << former.size();
    }
    if (::geteuid() != 0) {
        std::cout << "[  SKIPPED ] a full tmpfs of its own needs root (CI runs as root)\n";
        return;
    }
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", Large().input);
    const fs::path disk = dir.Path() / "disk";
    fs::create_directory(disk);
    // Mounted in a namespace of the child's own: gone with it.
    const pid_t pid = StartChild([&] {
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=2m") != 0)
            return 20;
        const fs::path log = disk / "log.csv", err = dir.Path() / "err.txt";
        WriteBytes(log, former);
        if (!FillLeaving(disk, 64 * 1024))
            return 21;
        const int out = ::open(log.c_str(), O_WRONLY | O_APPEND);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int status = RunCliOn(dir, {"in.csv", "-"}, out, errFd);
        ::close(out);
        ::close(errFd);
        if (status != 1)
            return 10;
        if (ReadBytes(err).find("Disque plein.\nFichier pour QUILDO : -\n") != 0)
            return 11;
        if (ReadBytes(log) != former)
            return 12;
        return 0;
    });
    EXPECT_EQ(WaitChild(pid), 0) << "10: another status; 11: another message; 12: the log changed; "
                                    "20: no tmpfs of its own";
}

// What a process is doing: "1 0x2 ..." while it writes to stderr
// (x86-64's write), from /proc/PID/syscall; empty when it cannot be read.
std::string SystemCallOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string line;
    std::getline(in, line);
    return line;
}

// The report written after the commit into a pipe nobody reads: SIGINT,
// SIGTERM or SIGHUP then end the run as the finished conversion it is.
TEST(Cli, ASignalWhileTheReportBlocksAfterTheCommitEndsWithStatus0) {
#if !defined(__x86_64__)
    GTEST_SKIP() << "reads x86-64's system-call numbers from /proc; skipped";
#endif
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", Large().input);
    for (const char* out : {"out.csv", "/dev/null"}) {
        for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(std::string(out) + ", " + strsignal(sig));
            fs::remove(dir.Path() / "out.csv");
            int fds[2];
            ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
            // Full before the program starts: its first report line blocks.
            const std::string block(4096, 'p');
            while (::write(fds[1], block.data(), block.size()) > 0) {
            }
            ::fcntl(fds[1], F_SETFL, 0);
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                ::dup2(fds[1], 2);
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, 1);
                if (::chdir(dir.Path().c_str()) != 0)
                    ::_exit(126);
                ::execl(R2Q_CLI, R2Q_CLI, "-v", "in.csv", out, static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::close(fds[1]);
            std::string seen;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while ((seen = SystemCallOf(pid)).rfind("1 0x2 ", 0) != 0 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (seen.empty()) {
                ::kill(pid, SIGKILL);
                WaitChild(pid);
                ::close(fds[0]);
                GTEST_SKIP() << "/proc/PID/syscall unreadable here; skipped";
            }
            EXPECT_EQ(seen.rfind("1 0x2 ", 0), 0u) << "never blocked writing its report; last seen: " << seen;
            if (std::string(out) == "out.csv") {
                EXPECT_TRUE(ReadBytes(dir.Path() / "out.csv") == Large().output) << "not the whole new output";
            }
            ::kill(pid, sig);
            EXPECT_EQ(WaitChild(pid), 0) << "128+n: ended by signal n";
            ::close(fds[0]);
        }
    }
}

}  // namespace

#endif
