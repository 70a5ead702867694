// The extraction is never converted into itself, whatever names reach it:
// the command line run by a shell on real files, each case a line of the
// table (`-` as a file, descriptors' names with leading zeros, `>> in.csv`,
// /proc's links as folders, another mount namespace's files), then a second
// user swapping a folder of the output's name, run after run, and another
// user's named pipe as the input.
#include "ProcessSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace test;

const SampleExtraction kCp = MakeSample(3, "c", "", {{"\"CP\"", "\"Cours pr\xE9paratoire\""}});
const SampleExtraction kMs = MakeSample(2, "m", "", {{"\"MS\"", "\"Moyenne section\""}});

const std::string kMemeFichier = "Le fichier pour QUILDO est le fichier extrait de RIVO : choisir un autre nom.\n";

struct TShellRun {
    int status;
    std::string err;
};

// The program where any user may run it: the build folder may be private
// (a clone in a temporary folder of mode 0700). Removed at the end.
class TCliForAnyUser {
public:
    const std::string& Path() {
        if (path_.empty()) {
            char folder[] = "/tmp/r2q-cli-XXXXXX";
            std::error_code ec;
            if (::mkdtemp(folder) && ::chmod(folder, 0755) == 0 &&
                fs::copy_file(R2Q_CLI, fs::path(folder) / "rivo2quildo-cli", ec)) {
                folder_ = folder;
                path_ = (folder_ / "rivo2quildo-cli").string();
                ::chmod(path_.c_str(), 0755);
            } else {
                path_ = R2Q_CLI;
            }
        }
        return path_;
    }
    ~TCliForAnyUser() {
        std::error_code ec;
        if (!folder_.empty())
            fs::remove_all(folder_, ec);
    }

private:
    fs::path folder_;
    std::string path_;
};
TCliForAnyUser gCliForAnyUser;

// `command` run by sh in `folder`, as `user` unless 0, with $CLI the
// program; its stderr goes to a file beside the folder.
TShellRun RunShell(const fs::path& folder, const std::string& command, uid_t user = 0) {
    const fs::path errFile = folder.parent_path() / ".stderr";
    WriteBytes(errFile, "");
    ::chmod(errFile.c_str(), 0666);  // for any user
    const std::string cli = user != 0 ? gCliForAnyUser.Path() : std::string(R2Q_CLI);
    const pid_t pid = StartChild([&] {
        if (::chdir(folder.c_str()) != 0 || ::setenv("CLI", cli.c_str(), 1) != 0)
            return 126;
        const int err = ::open(errFile.c_str(), O_WRONLY | O_TRUNC);
        if (err < 0 || ::dup2(err, 2) != 2)
            return 126;
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return 127;
    }, user);
    const int status = WaitChild(pid);
    TShellRun run{status, ReadBytes(errFile)};
    fs::remove(errFile);
    return run;
}

// A process in a mount namespace of its own, where `folder` is another file
// system holding another extraction, in.csv; its current folder is
// `folder`'s parent. Killed at the end.
class TOtherNamespace {
public:
    TOtherNamespace(const fs::path& folder, const std::string& extraction) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = StartChild([&] {
            ::close(ready[0]);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("r2q", folder.c_str(), "tmpfs", 0, "mode=0755") != 0 ||
                ::chdir(folder.parent_path().c_str()) != 0)
                return 1;
            WriteBytes(folder / "in.csv", extraction);
            if (::write(ready[1], "y", 1) != 1)
                return 2;
            for (;;)
                ::pause();
        });
        ::close(ready[1]);
        char c;
        ready_ = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~TOtherNamespace() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            WaitChild(pid_);
        }
    }
    bool Ready() const { return ready_; }
    std::string Proc() const { return "/proc/" + std::to_string(pid_); }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

struct TCase {
    const char* what;
    std::string command;  // $CLI the program; $NS the other namespace's /proc/PID, $NSDIR the folder in it
    int status;
    std::string err;
    std::map<std::string, std::string> after;  // a file of the folder ("ns:" the namespace's) and its bytes
    bool namespaced = false;
};

// The folder: in.csv and a file named `-` (CP extractions), a link whose
// text is /dev/fd/00, one to /dev/fd/0, one to /proc/self/cwd; N, the
// folder the other namespace mounts over (holding an MS extraction there).
std::vector<TCase> Cases() {
    const std::string in = kCp.input, conv = kCp.output;
    return {
        {"the file - to ./-", "\"$CLI\" - ./-", 1, kMemeFichier, {{"-", in}}},
        {"the file - to ./- after --", "\"$CLI\" -- - ./-", 1, kMemeFichier, {{"-", in}}},
        {"the file - to the standard output", "\"$CLI\" - - > out.txt", 0, "", {{"-", in}, {"out.txt", conv}}},
        {"the file ./- to the standard output", "\"$CLI\" ./- - > out.txt", 0, "", {{"-", in}, {"out.txt", conv}}},
        {"the standard output redirected onto the file -", "\"$CLI\" - - 1<> -", 1, kMemeFichier, {{"-", in}}},
        {"/dev/fd/00 is no descriptor's name", "\"$CLI\" /dev/fd/00 in.csv < in.csv", 1,
         "Impossible d'ouvrir le fichier /dev/fd/00.\n", {{"in.csv", in}}},
        {"/proc/self/fd/00", "\"$CLI\" /proc/self/fd/00 in.csv < in.csv", 1,
         "Impossible d'ouvrir le fichier /proc/self/fd/00.\n", {{"in.csv", in}}},
        {"/proc/thread-self/fd/000", "\"$CLI\" /proc/thread-self/fd/000 in.csv < in.csv", 1,
         "Impossible d'ouvrir le fichier /proc/thread-self/fd/000.\n", {{"in.csv", in}}},
        {"a link whose text is /dev/fd/00", "\"$CLI\" zeros in.csv < in.csv", 1,
         "Impossible d'ouvrir le fichier zeros.\n", {{"in.csv", in}}},
        {"/dev/fd/01 as the output names nothing", "\"$CLI\" in.csv /dev/fd/01 > out.txt", 1,
         "Fichier introuvable.\n", {{"in.csv", in}, {"out.txt", ""}}},
        {"/dev/fd/0 is the input", "\"$CLI\" /dev/fd/0 in.csv < in.csv", 1, kMemeFichier, {{"in.csv", in}}},
        {"/proc/thread-self/fd/0", "\"$CLI\" /proc/thread-self/fd/0 in.csv < in.csv", 1, kMemeFichier,
         {{"in.csv", in}}},
        {"a link to /dev/fd/0", "\"$CLI\" stdin in.csv < in.csv", 1, kMemeFichier, {{"in.csv", in}}},
        {"- appended to the input", "\"$CLI\" in.csv - >> in.csv", 1, kMemeFichier, {{"in.csv", in}}},
        {"/dev/stdout appended to the input", "\"$CLI\" in.csv /dev/stdout >> in.csv", 1, kMemeFichier,
         {{"in.csv", in}}},
        {"a descriptor appending to the input", "\"$CLI\" in.csv /proc/self/fd/3 3>> in.csv", 1, kMemeFichier,
         {{"in.csv", in}}},
        {"- open on the input for writing", "\"$CLI\" in.csv - 1<> in.csv", 1, kMemeFichier, {{"in.csv", in}}},
        {"/proc/self/cwd as a folder", "\"$CLI\" /proc/self/cwd/in.csv in.csv", 1, kMemeFichier, {{"in.csv", in}}},
        {"/proc/self/root as a folder", "\"$CLI\" in.csv \"/proc/self/root$PWD/in.csv\"", 1, kMemeFichier,
         {{"in.csv", in}}},
        {"a folder's descriptor as a folder", "\"$CLI\" in.csv /dev/fd/3/in.csv 3< .", 1, kMemeFichier,
         {{"in.csv", in}}},
        {"a link whose text is /proc/self/cwd", "\"$CLI\" in.csv here/in.csv", 1, kMemeFichier, {{"in.csv", in}}},
        {"the namespace's file is another", "\"$CLI\" N/in.csv \"$NS/root$NSDIR/in.csv\"", 0, "",
         {{"N/in.csv", in}, {"ns:in.csv", conv}}, true},
        {"the namespace's file is read", "\"$CLI\" \"$NS/root$NSDIR/in.csv\" N/in.csv", 0, "",
         {{"N/in.csv", kMs.output}, {"ns:in.csv", kMs.input}}, true},
        {"the namespace's file by two of its names", "\"$CLI\" \"$NS/root$NSDIR/in.csv\" \"$NS/cwd/N/in.csv\"", 1,
         kMemeFichier, {{"N/in.csv", in}, {"ns:in.csv", kMs.input}}, true},
        {"the namespace's file through its folder's descriptor",
         "cd \"$NS/root$NSDIR\" && \"$CLI\" in.csv /dev/fd/3/in.csv 3< \"$NS/cwd/N\"", 1, kMemeFichier,
         {{"ns:in.csv", kMs.input}}, true},
    };
}

TEST(SameFile, EveryNameOfTheInputIsRefusedAndOnlyThose) {
    for (const TCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path d = dir.Path() / "d";
        fs::create_directories(d / "N");
        for (const char* name : {"in.csv", "-", "N/in.csv"})
            WriteBytes(d / name, kCp.input);
        fs::create_symlink("/dev/fd/00", d / "zeros");
        fs::create_symlink("/dev/fd/0", d / "stdin");
        fs::create_symlink("/proc/self/cwd", d / "here");
        std::string command = c.command;
        std::unique_ptr<TOtherNamespace> ns;
        if (c.namespaced) {
            if (::geteuid() != 0) {
                std::printf("%s: needs root for a mount namespace of its own; skipped\n", c.what);
                continue;
            }
            ns = std::make_unique<TOtherNamespace>(d / "N", kMs.input);
            ASSERT_TRUE(ns->Ready()) << "no mount namespace here";
            command = "NS=" + ns->Proc() + " NSDIR=" + (d / "N").string() + "; " + command;
        }
        const TShellRun run = RunShell(d, command);
        EXPECT_EQ(run.status, c.status) << command;
        // The message's line; what to do follows it (tests/cli, tests/core).
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err) << command << "\n" << run.err;
        for (const auto& [name, bytes] : c.after) {
            const bool inNs = name.rfind("ns:", 0) == 0;
            const fs::path file = inNs ? fs::path(ns->Proc() + "/root" + (d / "N").string()) / name.substr(3) : d / name;
            EXPECT_EQ(ReadBytes(file), bytes) << name;
        }
    }
}

// A second user swaps a folder of the output's name between its own folder
// and a link to the converter's, where the input is: between the run's look
// and the output's own checks, the name may change. Whatever the moment,
// the extraction keeps its bytes and its inode.
TEST(SameFile, AFolderSwappedToTheInputsMeanwhileNeverReplacesIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const fs::path home = dir.Path() / "home", shared = dir.Path() / "shared";
    fs::create_directories(home);
    fs::create_directories(shared / "real");
    ASSERT_EQ(::chown(home.c_str(), kConverterUser, kConverterUser), 0);
    ASSERT_EQ(::chown(shared.c_str(), kAttackerUser, kAttackerUser), 0);
    ASSERT_EQ(::chown((shared / "real").c_str(), kAttackerUser, kAttackerUser), 0);
    ::chmod((shared / "real").c_str(), 0777);
    const fs::path input = home / "in.csv";
    WriteBytes(input, kCp.input);
    ASSERT_EQ(::chown(input.c_str(), kConverterUser, kConverterUser), 0);
    struct stat before;
    ASSERT_EQ(::stat(input.c_str(), &before), 0);

    // x: always a link, to "real" or to "../home", each put in place at once.
    const pid_t attacker = StartChild([&] {
        const std::string x = (shared / "x").string(), next = (shared / "x.next").string();
        for (bool home = false;; home = !home) {
            ::unlink(next.c_str());
            if (::symlink(home ? "../home" : "real", next.c_str()) == 0)
                std::rename(next.c_str(), x.c_str());
        }
        return 0;
    }, kAttackerUser);

    constexpr int kRuns = 300;
    std::map<std::string, int> outcomes;
    int runs = 0;
    for (; runs < kRuns; ++runs) {
        const TShellRun run = RunShell(home, "\"$CLI\" in.csv ../shared/x/in.csv", kConverterUser);
        ++outcomes[run.status == 0 ? std::string("written") : run.err.substr(0, run.err.size() - 1)];
        if (ReadBytes(input) != kCp.input) {
            ++runs;
            break;
        }
    }
    ::kill(attacker, SIGKILL);
    WaitChild(attacker);
    std::printf("%d runs:", runs);
    for (const auto& [what, count] : outcomes)
        std::printf(" %d %s;", count, what.c_str());
    std::printf("\n");

    struct stat after;
    ASSERT_EQ(::stat(input.c_str(), &after), 0);
    EXPECT_EQ(ReadBytes(input), kCp.input);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the extraction was replaced";
    for (const auto& [what, count] : outcomes)
        EXPECT_TRUE(what == "written" || what + "\n" == kMemeFichier) << what;
}

// Another user's named pipe as the input, held open without a byte written,
// is refused at once, as an output's is; one's own is read.
TEST(SameFile, AnotherUsersNamedPipeAsTheInputIsRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const fs::path d = dir.Path() / "d";
    fs::create_directories(d);
    ::chmod(d.c_str(), 01777);
    const fs::path fifo = d / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
    ASSERT_EQ(::chown(fifo.c_str(), kAttackerUser, kAttackerUser), 0);
    ::chmod(fifo.c_str(), 0666);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = StartChild([&] {
        const int fd = ::open(fifo.c_str(), O_RDWR);  // a writer that never writes
        if (fd < 0 || ::write(ready[1], "y", 1) != 1)
            return 1;
        for (;;)
            ::pause();
    }, kAttackerUser);
    ::close(ready[1]);
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    // Bounded: a wait is a failure of the test, not a hang of it.
    for (uid_t user : {uid_t{0}, kConverterUser}) {
        SCOPED_TRACE(user);
        const TShellRun run = RunShell(d, "timeout 20 \"$CLI\" fifo out.csv", user);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "Impossible d'ouvrir le fichier fifo.\n") << run.err;
        EXPECT_FALSE(fs::exists(d / "out.csv"));
    }
    ::kill(holder, SIGKILL);
    WaitChild(holder);

    const fs::path own = d / "own";
    ASSERT_EQ(::mkfifo(own.c_str(), 0600), 0);
    const pid_t writer = StartChild([&] {
        WriteBytes(own, kCp.input);
        return 0;
    });
    const TShellRun run = RunShell(d, "timeout 20 \"$CLI\" own out.csv");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadBytes(d / "out.csv"), kCp.output);
    EXPECT_EQ(WaitChild(writer), 0);
}

}  // namespace
