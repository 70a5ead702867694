// Whatever file a user picks by mistake: a clear message or a sound result,
// never a crash, a hang or a damaged file.
#include "BadInputSupport.h"

#include "core/UConversion.h"
#include "rtl/SysUtils.h"
#include "TestSupport.h"
#include "reference/Reference.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::RunInChild;
using test::TempDir;
using test::WriteBytes;

const std::string kOpen = "Impossible d'ouvrir le fichier ";

std::string Utf16Le(const std::string& ascii, bool bom) {
    std::string out = bom ? "\xFF\xFE" : "";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string Extraction(const std::string& eol, bool finalEol) {
    std::string s = "Identifiant;Civilite;Nom" + eol + test::Record("\"CP\"", 16, "a") + eol +
                    test::Record("\"CM1\"", 17, "b");
    return finalEol ? s + eol : s;
}

// Checks a run against the rules: the same output, or the same index error
// with nothing written.
void ExpectAsTheRulesSay(const std::string& input, const char* what) {
    SCOPED_TRACE(what);
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", input);
    const reference::TFileResult ref = reference::ConvertFile(input);
    const test::TChildRun run = RunInChild(dir.Name("in.csv"), dir.Name("out.csv"));
    ASSERT_FALSE(run.hung || run.crashed);
    if (ref.missingField >= 0) {
        EXPECT_EQ(run.message, reference::IndexMessage(ref.missingField));
        EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
    } else {
        ASSERT_TRUE(run.succeeded) << run.message;
        if (ref.output) {
            EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), *ref.output);
        } else {
            EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
        }
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "in.csv"), input);
    EXPECT_EQ(dir.Entries().size(), ref.output && ref.missingField < 0 ? 2u : 1u);
}

TEST(BadInput, BinaryFilesConvertOrFailAsTheRulesSay) {
    std::mt19937 rng(6);
    std::string noise(256 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(rng());
    ExpectAsTheRulesSay(noise, "random bytes");

    // Records of 16 fields whose bytes are anything but ';', CR and LF.
    std::string records = "heading\r\n";
    const char* const codes[] = {"\"CP\"", "\"GS\"", "\"cp\"", ""};
    for (int r = 0; r < 2000; ++r) {
        for (int f = 0; f < 16; ++f) {
            if (f)
                records += ';';
            if (f == 14 && r % 5 != 4) {
                records += codes[r % 4];
                continue;
            }
            for (int k = 0; k < 1 + static_cast<int>(rng() % 12); ++k) {
                char c = static_cast<char>(rng());
                records += (c == ';' || c == '\r' || c == '\n') ? '\0' : c;
            }
        }
        records += r % 2 ? "\n" : "\r\n";
    }
    ExpectAsTheRulesSay(records, "binary fields");
    EXPECT_EQ(reference::ConvertFile(records).missingField, -1);  // these convert
}

// A UTF-16 file with its mark converts as the same text in Windows-1252
// would. Without a mark it is bytes like any other: its line ends (0A 00,
// 0D 00 0A 00) leave a line of a lone NUL byte.
TEST(BadInput, Utf16WithByteOrderMarkIsTranscodedAndWithoutIsTakenAsBytes) {
    for (const char* eol : {"\r\n", "\n"})
        for (bool finalEol : {true, false}) {
            SCOPED_TRACE(std::string(eol[0] == '\r' ? "CR LF" : "LF") + (finalEol ? "" : ", no final line end"));
            TempDir dir;
            const std::string text = Extraction(eol, finalEol);
            WriteBytes(dir.Path() / "in.csv", Utf16Le(text, true));
            const test::TChildRun run = RunInChild(dir.Name("in.csv"), dir.Name("out.csv"));
            ASSERT_TRUE(run.succeeded) << run.message;
            EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), *reference::ConvertFile(text).output);
        }
    const std::string unmarked = Utf16Le(Extraction("\r\n", true), false).substr(1);
    ExpectAsTheRulesSay(unmarked, "UTF-16 BE, no mark");
    EXPECT_EQ(reference::ConvertFile(unmarked).missingField, 2);
}

TEST(BadInput, ADirectoryAsInputGivesTheOpenMessage) {
    TempDir dir;
    fs::create_directory(dir.Path() / "dossier.csv");
    const test::TChildRun run = RunInChild(dir.Name("dossier.csv"), dir.Name("out.csv"));
    EXPECT_EQ(run.message, kOpen + dir.Name("dossier.csv"));
    EXPECT_FALSE(fs::exists(dir.Path() / "out.csv"));
}

TEST(BadInput, AFifoWithoutWriterNeverHangs) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.Path() / "fifo").c_str(), 0600), 0);
    WriteBytes(dir.Path() / "out.csv", "former");
    const test::TChildRun run = RunInChild(dir.Name("fifo"), dir.Name("out.csv"), 10);
    ASSERT_FALSE(run.hung) << "the run waited for a writer";
    ASSERT_FALSE(run.crashed);
    // An empty input, or the open message: either way the output is untouched.
    if (!run.succeeded) {
        EXPECT_EQ(run.message, kOpen + dir.Name("fifo"));
    }
    EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), "former");
}

// Writes the bytes into a descriptor from another thread, as a shell's
// process substitution does, and closes it.
std::thread Feeder(int fd, std::string bytes) {
    return std::thread([fd, bytes = std::move(bytes)] {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
}

TEST(BadInput, PipesWithAWriterAreReadWhole) {
    // Larger than a pipe's buffer, so the reader must wait for the rest.
    std::string input = "heading\n";
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        input += test::Record("\"PS\"", 16, "p" + std::to_string(i)) + "\n";
        const std::string p = "p" + std::to_string(i);
        expected += p + "f0," + p + "f2,\"Petite section\"," + p + "f13," + p + "f15\r\n";
    }

    {  // process substitution: /dev/fd/N of a pipe
        TempDir dir;
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        std::thread feeder = Feeder(fds[1], input);
        const AnsiString name = "/dev/fd/" + std::to_string(fds[0]);
        std::string message;
        try {
            ConvertirFichier(name, dir.Name("out.csv"));
        } catch (const Exception& e) {
            message = e.Message;
        }
        feeder.join();
        ::close(fds[0]);
        EXPECT_EQ(message, "");
        EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), expected);
    }
    {  // a named FIFO whose writer is there before the run opens it
        TempDir dir;
        const fs::path fifo = dir.Path() / "fifo";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int holder = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const int writer = ::open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        std::thread feeder = Feeder(writer, input);
        std::string message;
        try {
            ConvertirFichier(fifo.string(), dir.Name("out.csv"));
        } catch (const Exception& e) {
            message = e.Message;
        }
        ::close(holder);
        feeder.join();
        EXPECT_EQ(message, "");
        EXPECT_EQ(ReadBytes(dir.Path() / "out.csv"), expected);
    }
}

TEST(BadInput, DevicesAsOutputAreWrittenAndStayDevices) {
    TempDir dir;
    WriteBytes(dir.Path() / "in.csv", Extraction("\r\n", true));
    ConvertirFichier(dir.Name("in.csv"), "/dev/null");
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    try {
        ConvertirFichier(dir.Name("in.csv"), "/dev/full");
        ADD_FAILURE() << "no error writing to /dev/full";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.Message, "Disque plein");
    }
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// Names reach the system as UTF-8; "é" is the byte 0xE9 in the program.
TEST(BadInput, NamesWithSpacesQuotesAndAccents) {
    struct TName {
        AnsiString program;   // Windows-1252
        std::string onDisk;   // UTF-8
    };
    const TName names[] = {
        {"avec des espaces .csv", "avec des espaces .csv"},
        {"guillemets \"doubles\" et 'simples'.csv", "guillemets \"doubles\" et 'simples'.csv"},
        {"\xE9l\xE8ves de l'\xE9""cole.csv", "\xC3\xA9l\xC3\xA8ves de l'\xC3\xA9""cole.csv"},
        {" -commence par un tiret;point-virgule,virgule.csv", " -commence par un tiret;point-virgule,virgule.csv"},
    };
    for (const TName& n : names) {
        SCOPED_TRACE(n.onDisk);
        TempDir dir;
        const fs::path sub = dir.Path() / ("dossier \xC3\xA9t\xC3\xA9 'x'");
        fs::create_directory(sub);
        const AnsiString folder = dir.Name("dossier \xE9t\xE9 'x'") + "/";
        WriteBytes(sub / n.onDisk, Extraction("\r\n", true));
        const AnsiString output = folder + "sortie " + n.program;
        ConvertirFichier(folder + n.program, output);
        EXPECT_EQ(ReadBytes(sub / ("sortie " + n.onDisk)), *reference::ConvertFile(Extraction("\r\n", true)).output);
        EXPECT_EQ(std::distance(fs::directory_iterator(sub), fs::directory_iterator()), 2);

        // The missing file is named in the message exactly as given.
        try {
            ConvertirFichier(folder + "absent " + n.program, output);
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message, kOpen + folder + "absent " + n.program);
        }
    }
}

TEST(BadInput, VeryLongNames) {
    TempDir dir;
    const std::string extraction = Extraction("\r\n", true);
    const std::string converted = *reference::ConvertFile(extraction).output;

    // Deep folders, a path of about 3 800 bytes: an ordinary name.
    fs::path deep = dir.Path();
    while (deep.string().size() < 3600)
        deep /= std::string(200, 'd');
    fs::create_directories(deep);
    WriteBytes(deep / "in.csv", extraction);
    ConvertirFichier((deep / "in.csv").string(), (deep / "out.csv").string());
    EXPECT_EQ(ReadBytes(deep / "out.csv"), converted);

    // A leaf of 255 bytes, the most a folder entry holds: its temporary name
    // must fit too. 255 bytes of UTF-8 "é" as 127 program bytes and an "x".
    WriteBytes(dir.Path() / "in.csv", extraction);
    const std::string longLeaf(255, 'l');
    ConvertirFichier(dir.Name("in.csv"), dir.Name(longLeaf));
    EXPECT_EQ(ReadBytes(dir.Path() / longLeaf), converted);
    std::string accented;
    for (int i = 0; i < 127; ++i)
        accented += "\xC3\xA9";
    accented += "x";
    ConvertirFichier(dir.Name("in.csv"), dir.Name("") + std::string(127, '\xE9') + "x");
    EXPECT_EQ(ReadBytes(dir.Path() / accented), converted);
    EXPECT_EQ(dir.Entries().size(), 4u);  // in.csv, the two outputs, the deep folder

    // Beyond what the system takes: a leaf of 256 bytes, a path over 4 096.
    std::string tooLong = dir.Name("");
    while (tooLong.size() <= 4200)
        tooLong += std::string(200, 'p') + "/";
    const AnsiString tooLongNames[] = {dir.Name(std::string(256, 'l')), tooLong + "x.csv"};
    for (const AnsiString& name : tooLongNames) {
        SCOPED_TRACE(name.size());
        try {
            ConvertirFichier(name, dir.Name("out.csv"));
            ADD_FAILURE() << "no error";
        } catch (const EFOpenError& e) {
            EXPECT_EQ(e.Message, kOpen + name);
        }
        try {
            ConvertirFichier(dir.Name("in.csv"), name);
            ADD_FAILURE() << "no error";
        } catch (const EInOutError& e) {
            EXPECT_EQ(e.Message, "Erreur E/S 206");
        }
    }
    EXPECT_EQ(dir.Entries().size(), 4u);
}

}  // namespace
