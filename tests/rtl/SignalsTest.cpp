// The signal clean-up at its own level: any number of registered
// temporaries, of any name length, removed by a cleaning signal, which then
// ends the process as it would have.
#ifndef _WIN32

#include "rtl/Signals.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace test;

// A name relative to the folder, through enough subfolders to be `length` bytes.
std::string NestedName(const fs::path& folder, std::size_t length) {
    std::string name;
    while (name.size() + 60 < length) {
        name += std::string(50, 'd') + "/";
        fs::create_directory(folder / name);
    }
    return name + std::string(length - name.size(), 'f');
}

TEST(OutputSignals, ANinthOutputAndALongNameAreRemovedBySigterm) {
    TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 9; ++i)
        names.push_back(".out" + std::to_string(i) + ".tmp");
    names.push_back(NestedName(dir.Path(), 300));
    ASSERT_EQ(names.back().size(), 300u);
    for (const std::string& name : names)
        WriteBytes(dir.Path() / name, "temporary");

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int folder = ::open(dir.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::vector<std::unique_ptr<TOutputSignals>> outputs;
        for (const std::string& name : names) {
            outputs.push_back(std::make_unique<TOutputSignals>());
            outputs.back()->Register(folder, name.c_str());
        }
        outputs[3]->Forget();  // one taken out of the middle of the list
        ::raise(SIGTERM);
        ::_exit(3);  // not reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(fs::exists(dir.Path() / names[i]), i == 3) << names[i];
}

}  // namespace

#endif
