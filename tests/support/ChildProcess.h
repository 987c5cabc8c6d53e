#pragma once
// Runs a piece of a test in a forked child, for what must not touch the test process:
// resource limits, another user's permissions, being killed part-way.

#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace linkveil::test {

struct ChildResult
{
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
};

inline ChildResult RunInChild(const std::function<int()>& body)
{
    ChildResult result;
    const pid_t child = ::fork();
    if (child < 0)
        return result;
    if (child == 0)
        ::_exit(body());
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Exit code a child uses when it could not become the unprivileged user.
constexpr int kNoPrivilegeDrop = 77;

// Drops to nobody (uid/gid 65534) when running as root, so permission bits count.
inline bool DropToNobodyIfRoot()
{
    if (::geteuid() != 0)
        return true;
    return ::setgid(65534) == 0 && ::setuid(65534) == 0;
}

} // namespace linkveil::test
