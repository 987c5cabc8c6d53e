#pragma once
// A stand-in xdg-open, first on PATH for the life of the object: it records every argument
// it is given, one per line, and then succeeds, fails as xdg-open does when no browser is set
// up, or keeps running as xdg-open does on desktops where it stays with the browser.

#include "support/TempTree.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace linkveil::testing {

class StandInOpener
{
public:
    enum class Behaviour { Succeeds, Fails, KeepsRunning };

    explicit StandInOpener(Behaviour behaviour)
    {
        std::string ending;
        switch (behaviour) {
        case Behaviour::Succeeds:
            ending = "exit 0\n";
            break;
        case Behaviour::Fails:
            ending = "exit 1\n";
            break;
        case Behaviour::KeepsRunning:
            ending = "echo $$ >'" + m_tree.path("running.pid") + "'\nexec sleep 60\n";
            break;
        }
        m_tree.file("bin/xdg-open",
                    "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\" >>'" + log()
                        + "'; done\n" + ending);
        ::chmod(m_tree.path("bin/xdg-open").c_str(), 0755);

        if (const char* path = std::getenv("PATH"))
            m_oldPath = path;
        ::setenv("PATH", (m_tree.path("bin") + ":" + m_oldPath).c_str(), 1);
    }

    ~StandInOpener()
    {
        ::setenv("PATH", m_oldPath.c_str(), 1);
        std::ifstream pidFile(m_tree.path("running.pid"));
        long pid = 0;
        if (pidFile >> pid && pid > 0)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
    }

    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    // Every argument the stand-in was given, in order.
    std::vector<std::string> opened() const
    {
        std::vector<std::string> lines;
        std::ifstream in(log());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string log() const { return m_tree.path("opened.log"); }

    TempTree m_tree;
    std::string m_oldPath;
};

} // namespace linkveil::testing
