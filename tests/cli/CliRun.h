#pragma once
// Runs the real linkveil-cli with its arguments passed as raw bytes (no decoding on the way,
// so a name that is not valid UTF-8 arrives as it is) and gives back its exit status and
// everything it wrote to standard output and standard error. Standard output can also be
// closed, full, or a pipe nobody reads.

#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace linkveil::testing {

struct CliRun
{
    int exitCode = -1; // -1: the program did not end by itself
    int signal = 0;    // the signal that ended it, if one did
    std::string out;
    std::string err;
};

enum class CliStderr { Pipe, Terminal };

enum class CliStdout {
    Pipe,              // read by the test
    Closed,            // as after >&-
    Full,              // /dev/full: every write fails with ENOSPC
    BrokenPipe,        // a pipe whose reader has gone; SIGPIPE as the shell leaves it
    BrokenPipeIgnored, // the same with SIGPIPE ignored, so writes fail with EPIPE
};

// Text with every "{}" replaced by a folder (a test tree's root), for arguments and expected output.
inline std::string FillFolder(std::string text, const std::string& folder)
{
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;)
        text.replace(at, 2, folder);
    return text;
}

inline CliRun RunCli(const std::vector<std::string>& arguments,
                     const std::string& workingFolder = std::string(), CliStderr stderrKind = CliStderr::Pipe,
                     CliStdout stdoutKind = CliStdout::Pipe)
{
    CliRun run;
    int output[2];
    int error[2]; // [0] read by us, [1] given to the program
    if (pipe(output) != 0)
        return run;
    const bool brokenPipe = stdoutKind == CliStdout::BrokenPipe || stdoutKind == CliStdout::BrokenPipeIgnored;
    if (brokenPipe) { // the reader goes before the program starts, so its first write finds it gone
        close(output[0]);
        output[0] = open("/dev/null", O_RDONLY);
    }
    if (stderrKind == CliStderr::Terminal ? openpty(&error[0], &error[1], nullptr, nullptr, nullptr) != 0
                                          : pipe(error) != 0)
        return run;
    const pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        dup2(error[1], STDERR_FILENO);
        if (stdoutKind == CliStdout::Closed) {
            close(STDOUT_FILENO);
        } else if (stdoutKind == CliStdout::Full) {
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, STDOUT_FILENO);
        }
        signal(SIGPIPE, stdoutKind == CliStdout::BrokenPipeIgnored ? SIG_IGN : SIG_DFL);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0)
            _exit(126);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(LINKVEIL_CLI));
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(LINKVEIL_CLI, argv.data());
        _exit(127);
    }
    close(output[1]);
    close(error[1]);
    pollfd fds[2] = {{error[0], POLLIN, 0}, {output[0], POLLIN, 0}};
    int open = 2;
    char buffer[4096];
    while (open > 0 && poll(fds, 2, 60000) > 0) {
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? run.err : run.out).append(buffer, static_cast<std::size_t>(n));
            } else {
                // End of a pipe, or EIO once a terminal's last writer has gone.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    if (child < 0)
        return run;
    if (open > 0) // a minute without output: a hang, ended here and not counted as an exit
        kill(child, SIGKILL);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return run;
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

} // namespace linkveil::testing
