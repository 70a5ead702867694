// Written in place on a file system that cannot reserve space: a small ext2
// image (no fallocate there), mounted in a namespace of the child's own,
// whose output folder refuses the converter's new files. A full disk and a
// file-size limit are found before a byte is written: "Disque plein" and the
// former bytes whole; with room enough, the output is written in place.
#include "DiskSupport.h"
#include "ProcessSupport.h"
#include "faults/FaultSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

using namespace test;

const SampleExtraction& Sample() {
    static const auto sample = MakeSample(3000, "x", std::string(40, '-'), {{"\"CP\"", "\"Cours pr\xE9paratoire\""}});
    return sample;
}

// Shorter than the limit below and than the new output.
const std::string& Former() {
    static const std::string former = [] {
        std::string s;
        while (s.size() < 100 * 1024)
            s += "ancienne ligne du fichier de sortie\r\n";
        return s;
    }();
    return former;
}

// Whether fallocate is refused as unsupported on the file system of `folder`.
bool CannotReserve(const fs::path& folder) {
    const fs::path probe = folder / "probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT, 0600);
    const bool refused = fd >= 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, 4096) != 0 && errno == EOPNOTSUPP;
    ::close(fd);
    fs::remove(probe);
    return refused;
}

enum class TCase { FullDisk, FileSizeLimit, RoomEnough };

TEST(InPlaceWithoutReservation, AFullDiskAndAFileSizeLimitLeaveTheFormerBytesWhole) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting an ext2 image needs root (CI runs as root); skipped";
    TempDir dir;
    ::chmod(dir.Path().c_str(), 0755);
    const fs::path image = dir.Path() / "ext2.img", mount = dir.Path() / "mnt", in = dir.Path() / "in.csv";
    WriteBytes(in, Sample().input);
    ::chmod(in.c_str(), 0644);
    fs::create_directory(mount);
    {
        std::ofstream(image, std::ios::binary).put('\0');
        fs::resize_file(image, 8 << 20);
    }
    // 1 KiB blocks, none kept for root: the free space is the converter's.
    if (std::system(("mkfs.ext2 -q -F -b 1024 -m 0 " + image.string() + " >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "mkfs.ext2 failed or is missing (scripts/install-deps.sh installs e2fsprogs); skipped";

    for (TCase c : {TCase::FullDisk, TCase::FileSizeLimit, TCase::RoomEnough}) {
        SCOPED_TRACE(c == TCase::FullDisk ? "full disk" : c == TCase::FileSizeLimit ? "ulimit -f" : "room enough");
        const pid_t pid = StartChild([&] {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                std::system(("mount -o loop " + image.string() + " " + mount.string() + " 2>/dev/null").c_str()) != 0)
                return 20;
            if (!CannotReserve(mount))
                return 21;
            const fs::path folder = mount / ("out" + std::to_string(static_cast<int>(c)));
            const fs::path out = folder / "out.csv";
            fs::remove(mount / "filler");  // the case before's
            fs::create_directory(folder);
            WriteBytes(out, Former());
            ::chown(out.c_str(), kConverterUser, kConverterUser);
            ::chmod(out.c_str(), 0644);
            // The converter's own folder, taking no new file from it.
            ::chown(folder.c_str(), kConverterUser, kConverterUser);
            ::chmod(folder.c_str(), 0555);
            if (!FillLeaving(mount, c == TCase::FullDisk ? 64 * 1024 : 2 << 20))
                return 22;
            const pid_t run = StartChild(
                [&] {
                    const rlimit limit{256 * 1024, 256 * 1024};
                    if (c == TCase::FileSizeLimit && ::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                        return 23;
                    const auto message = Convertir(in.string(), out.string());
                    if (c == TCase::RoomEnough)
                        return message ? 10 : 0;
                    return message == std::optional<std::string>("Disque plein") ? 0 : 11;
                },
                kConverterUser);
            const int status = WaitChild(run);
            if (status != 0)
                return status;
            if (ReadBytes(out) != (c == TCase::RoomEnough ? Sample().output : Former()))
                return 12;
            if (StrayNames(folder, {"out.csv"}) != std::vector<std::string>{})
                return 13;
            return 0;
        });
        const int status = WaitChild(pid);
        if (status == 20 || status == 21)
            GTEST_SKIP() << (status == 20 ? "the ext2 image cannot be mounted here (loop devices?); skipped"
                                          : "this kernel reserves space on ext2; skipped");
        EXPECT_EQ(status, 0) << "10: the run failed; 11: another message; 12: the output changed or is not whole; "
                                "13: a stray file; 22, 23: set-up";
    }
}

}  // namespace
