#pragma once
// Runs a piece of a test in a forked child, for what must not touch the test process:
// resource limits, being killed part-way.

#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace linkveil::testing {

struct ChildResult
{
    bool exited = false;
    int exitCode = -1;
    int signal = 0;
};

// Waits for a child process to end and tells how it ended.
inline ChildResult WaitForChild(pid_t child)
{
    ChildResult result;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) { }
    if (WIFEXITED(status)) {
        result.exited = true;
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

inline ChildResult RunInChild(const std::function<int()>& body)
{
    const pid_t child = ::fork();
    if (child < 0)
        return ChildResult();
    if (child == 0)
        ::_exit(body());
    return WaitForChild(child);
}

} // namespace linkveil::testing
