// A replacement gives nobody access to the output who had none: a folder's
// default ACL does not reach a file that had no ACL, and a group the
// converter cannot give back takes its bits with it. Checked as it happens,
// by another user trying to read the new file.
#include "ProcessSupport.h"
#include "faults/FaultSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace test;

constexpr gid_t kOtherGroup = 61004;  // no member among the users here

const SampleExtraction kSample = MakeSample(20, "a", "", {{"\"CP\"", "\"Cours pr\xE9paratoire\""}});

// Whether `user`, in its own group and the `groups` given, can open the file
// for reading.
bool CanRead(const fs::path& file, uid_t user, const std::vector<gid_t>& groups) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(user, user, user) != 0 ||
            ::setresuid(user, user, user) != 0)
            ::_exit(99);
        const int fd = ::open(file.c_str(), O_RDONLY);
        ::_exit(fd >= 0 ? 0 : errno == EACCES ? 1 : 2);
    }
    return WaitChild(pid) == 0;
}

enum class TSetup { DefaultAclOnTheFolder, GroupNotTheConverters };

TEST(Access, AReplacementGivesNobodyAccessWhoHadNone) {
    if (::geteuid() != 0)
        GTEST_SKIP() << kNeedsRoot;
    for (TSetup setup : {TSetup::DefaultAclOnTheFolder, TSetup::GroupNotTheConverters}) {
        const bool acl = setup == TSetup::DefaultAclOnTheFolder;
        SCOPED_TRACE(acl ? "a default ACL on the folder" : "a group the converter is not in");
        TempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const fs::path folder = dir.Path() / "folder", in = dir.Path() / "in.csv", out = folder / "out.csv";
        fs::create_directory(folder);
        ::chown(folder.c_str(), kConverterUser, kConverterUser);
        ::chmod(folder.c_str(), 0755);
        WriteBytes(in, kSample.input);
        ::chmod(in.c_str(), 0644);
        WriteBytes(out, "former\r\n");
        ::chown(out.c_str(), kConverterUser, acl ? kConverterUser : kOtherGroup);
        ::chmod(out.c_str(), 0640);
        // The reader: another user, in the converter's group.
        const std::vector<gid_t> readerGroups{kConverterUser};
        if (acl && std::system(("setfacl -d -m u:" + std::to_string(kOtherUser) + ":rw " + folder.string() +
                                " 2>/dev/null")
                                   .c_str()) != 0)
            GTEST_SKIP() << "setfacl missing or no ACL here (scripts/install-deps.sh installs acl); skipped";
        ASSERT_EQ(CanRead(out, kOtherUser, acl ? std::vector<gid_t>{} : readerGroups), false) << "set-up";

        const pid_t pid = StartChild([&] { return Convertir(in.string(), out.string()) ? 1 : 0; }, kConverterUser);
        ASSERT_EQ(WaitChild(pid), 0) << "the conversion failed";
        EXPECT_EQ(ReadBytes(out), kSample.output);
        EXPECT_FALSE(CanRead(out, kOtherUser, acl ? std::vector<gid_t>{} : readerGroups))
            << "another user reads the new file";
        EXPECT_TRUE(CanRead(out, kConverterUser, {})) << "the owner lost the file";
        if (acl) {
            // The folder's own entries still reach files it gives life to.
            WriteBytes(folder / "new.csv", "");
            EXPECT_TRUE(CanRead(folder / "new.csv", kOtherUser, {})) << "the default ACL did not hold";
        }
    }
}

}  // namespace
