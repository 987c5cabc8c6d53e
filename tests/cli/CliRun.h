#pragma once
// Runs the real linkveil-cli with its arguments passed as raw bytes (no decoding on the way,
// so a name that is not valid UTF-8 arrives as it is) and gives back its exit status and
// everything it wrote to standard output and standard error. Standard output can also be
// closed, full, or a pipe nobody reads.
//
// On Windows the arguments are bytes in the system's code page, as the program takes them,
// and its output comes in text mode, each line ended by CR LF: `out` and `err` give the
// lines with LF alone, as on other systems, and `rawOut` as they came.

#include <string>
#include <vector>

#ifdef _WIN32
#include <functional>
#include <thread>
#include <windows.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace linkveil::testing {

struct CliRun
{
    int exitCode = -1; // -1: the program did not end by itself
    int signal = 0; // the signal that ended it, if one did
    std::string out;
    std::string err;
    std::string rawOut; // standard output as written, line ends and all
};

enum class CliStderr { Pipe, Terminal };

enum class CliStdout {
    Pipe, // read by the test
    Closed, // as after >&-
    Full, // /dev/full: every write fails with ENOSPC
    BrokenPipe, // a pipe whose reader has gone; SIGPIPE as the shell leaves it
    BrokenPipeIgnored, // the same with SIGPIPE ignored, so writes fail with EPIPE
};

// Text with every "/" as the system's separator and every "{}" replaced by a folder (a test
// tree's root), for arguments and expected output.
inline std::string FillFolder(std::string text, const std::string& folder)
{
#ifdef _WIN32
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }
#endif
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;)
        text.replace(at, 2, folder);
    return text;
}

#ifdef _WIN32

// One argument as the C run-time of the child splits its command line: in quotes, with
// every quote and the backslashes before it escaped.
inline std::string QuotedArgument(const std::string& argument)
{
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

// CR LF as LF.
inline std::string LineFeeds(std::string text)
{
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.erase(at, 1);
    return text;
}

inline CliRun RunCli(const std::vector<std::string>& arguments,
                     const std::string& workingFolder = std::string(), CliStderr stderrKind = CliStderr::Pipe,
                     CliStdout stdoutKind = CliStdout::Pipe)
{
    CliRun run;
    // No console and no device that is always full here; SIGPIPE does not exist.
    if (stderrKind == CliStderr::Terminal || stdoutKind == CliStdout::Full
        || stdoutKind == CliStdout::BrokenPipe)
        return run;
    SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
    HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
    if (!::CreatePipe(&outRead, &outWrite, &inherit, 0) || !::CreatePipe(&errRead, &errWrite, &inherit, 0))
        return run;
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
    if (stdoutKind == CliStdout::BrokenPipeIgnored) { // the reader goes before the program starts
        ::CloseHandle(outRead);
        outRead = nullptr;
    }
    const HANDLE nothing = ::CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                         OPEN_EXISTING, 0, nullptr);
    std::string command = QuotedArgument(LINKVEIL_CLI);
    for (const std::string& argument : arguments)
        command += " " + QuotedArgument(argument);
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nothing;
    // No standard output at all, as a program started without one has.
    startup.hStdOutput = stdoutKind == CliStdout::Closed ? INVALID_HANDLE_VALUE : outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION child {};
    const bool started
        = ::CreateProcessA(LINKVEIL_CLI, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                           workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &child);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    ::CloseHandle(nothing);
    const auto drain = [](HANDLE pipe, std::string& text) {
        char buffer[4096];
        DWORD got = 0;
        while (pipe && ::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
    };
    std::thread output(drain, outRead, std::ref(run.rawOut));
    std::thread errors(drain, errRead, std::ref(run.err));
    if (started) {
        // A minute without an end: a hang, ended here and not counted as an exit.
        if (::WaitForSingleObject(child.hProcess, 60000) != WAIT_OBJECT_0) {
            ::TerminateProcess(child.hProcess, 255);
            ::WaitForSingleObject(child.hProcess, INFINITE);
        } else {
            DWORD code = 0;
            if (::GetExitCodeProcess(child.hProcess, &code))
                run.exitCode = static_cast<int>(code);
        }
        ::CloseHandle(child.hProcess);
        ::CloseHandle(child.hThread);
    }
    output.join();
    errors.join();
    if (outRead)
        ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    run.out = LineFeeds(run.rawOut);
    run.err = LineFeeds(run.err);
    return run;
}

#else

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
    run.rawOut = run.out;
    return run;
}

#endif

} // namespace linkveil::testing
