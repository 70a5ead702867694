// Children for the tests with real processes: one that runs a function,
// optionally as another, unprivileged user, and reports through its exit
// status.
#pragma once

#include <cstdio>
#include <functional>
#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test {

// Users of no account: only their numbers matter here.
constexpr uid_t kConverterUser = 61001;
constexpr uid_t kAttackerUser = 61002;
constexpr uid_t kOtherUser = 61003;

constexpr const char* kNeedsRoot =
    "needs root to act as unprivileged users (CI runs as root); skipped";

// Starts f in a child, as `user` (its own group, no others: what
// setpriv --reuid --regid --clear-groups gives) unless user is 0.
// The child's exit status is f's result; 99 if the user could not be taken.
inline pid_t StartChild(const std::function<int()>& f, uid_t user = 0) {
    std::fflush(stdout);  // or the child writes the parent's buffered lines again
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (user != 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 ||
                          ::setresuid(user, user, user) != 0))
            ::_exit(99);
        int status = 1;
        try {
            status = f();
        } catch (...) {
        }
        std::fflush(stdout);
        ::_exit(status);
    }
    return pid;
}

// The exit status, or 128 + the signal that ended the child.
inline int WaitChild(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace test
