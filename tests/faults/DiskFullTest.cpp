// A real full disk: a 2 MiB tmpfs in a mount namespace of the child's own,
// with the output a second name of another file (replaced: that name stays
// whole) and with an open file's name written in place (its space reserved
// first: the former bytes stay whole).
#include "ProcessSupport.h"
#include "faults/FaultSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

namespace {

using namespace test;

const SampleExtraction& Sample() {
    static const auto sample = MakeSample(1800, "d", std::string(40, '-'), {{"\"GS\"", "\"Grande section\""}});
    return sample;
}

// Leaves about `room` bytes free on the file system of `folder`.
bool FillLeaving(const fs::path& folder, std::size_t room) {
    struct statvfs st;
    if (::statvfs(folder.c_str(), &st) != 0)
        return false;
    const std::size_t free = static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
    if (free <= room)
        return true;
    WriteBytes(folder / "filler", std::string(free - room, 'z'));
    return true;
}

TEST(DiskFull, AHardLinkedOutputAndAnInPlaceOutputKeepTheirBytes) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a tmpfs of its own needs root (CI runs as root); skipped";
    const auto& sample = Sample();
    ASSERT_GT(sample.output.size(), 300u * 1024);
    for (const char* how : {"second name of another file", "open file's name"}) {
        SCOPED_TRACE(how);
        TempDir dir;
        const std::string what = how;
        const pid_t pid = StartChild([&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", dir.Path().c_str(), "tmpfs", 0, "size=2m") != 0)
                return 20;
            const fs::path in = dir.Path() / "in.csv", out = dir.Path() / "out.csv";
            WriteBytes(in, sample.input);
            AnsiString given = out.string();
            int held = -1;
            WriteBytes(out, "former\r\n");
            if (what[0] == 's') {
                fs::create_hard_link(out, dir.Path() / "other.csv");
            } else {
                held = ::open(out.c_str(), O_WRONLY);
                given = "/proc/self/fd/" + std::to_string(held);
            }
            if (!FillLeaving(dir.Path(), 64 * 1024))
                return 21;
            const auto message = Convertir(in.string(), given);
            if (message != std::optional<std::string>("Disque plein"))
                return 10;
            if (ReadBytes(in) != sample.input)
                return 11;
            if (ReadBytes(out) != "former\r\n" || (what[0] == 's' && ReadBytes(dir.Path() / "other.csv") != "former\r\n"))
                return 12;
            if (StrayNames(dir.Path(), {"in.csv", "out.csv", "other.csv", "filler"}) != std::vector<std::string>{})
                return 13;
            if (held >= 0)
                ::close(held);
            return 0;
        });
        EXPECT_EQ(WaitChild(pid), 0) << "10: another message; 11: the input changed; 12: the output changed; "
                                        "13: a stray file; 20: no tmpfs of its own";
    }
}

}  // namespace
