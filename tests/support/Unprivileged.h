#pragma once
// Runs a piece of a test in a child process that permission bits apply to. Tests run as
// root in CI, and root reads and writes anything; the child then hands the test's tree to
// "nobody" and becomes that user before it runs the piece. Unix only.

#include <cerrno>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace linkveil::testing {

// The text that `piece` returns, or nothing when the child could not drop its privileges
// or did not finish. `tree` (with everything in it) is handed to the unprivileged user so
// that the piece may write there; pass "" to hand over nothing.
inline std::optional<std::string> RunWithoutPrivileges(const std::string& tree,
                                                       const std::function<std::string()>& piece)
{
    int channel[2];
    if (pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        return std::nullopt;
    }
    if (child == 0) {
        close(channel[0]);
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody)
                _exit(3);
            if (!tree.empty()) {
                namespace fs = std::filesystem;
                std::error_code ec;
                if (lchown(tree.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                    _exit(3);
                for (auto it = fs::recursive_directory_iterator(tree, ec);
                     !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                    if (lchown(it->path().c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
                        _exit(3);
            }
            if (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)
                _exit(3);
            if (setuid(0) == 0) // must not be able to come back
                _exit(3);
        }
        const std::string text = piece();
        std::size_t sent = 0;
        while (sent < text.size()) {
            const ssize_t n = write(channel[1], text.data() + sent, text.size() - sent);
            if (n <= 0)
                _exit(4);
            sent += static_cast<std::size_t>(n);
        }
        close(channel[1]);
        _exit(0);
    }
    close(channel[1]);
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(channel[0], buffer, sizeof buffer);
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(channel[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return text;
}

} // namespace linkveil::testing
