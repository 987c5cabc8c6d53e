#pragma once
// A chain of folders deeper than the system's path length limit, made, read and removed
// one folder at a time (paths that long cannot be used whole). On Windows the chain is made
// through long paths (\\?\), which take any length, and goes with the temporary tree it
// was made in.

#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#include "support/TempTree.h"

#include <fstream>
#include <iterator>
#include <windows.h>
#else
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace linkveil::testing {

// Levels of 200-byte names that take a path well past the limit. Under Wine a Windows path
// becomes a host path, which must stay within the host's own limit.
#ifdef _WIN32
constexpr int kDeepTreeLevels = 4;
#else
constexpr int kDeepTreeLevels = 24;
#endif

#ifdef _WIN32

class DeepTree
{
public:
    DeepTree(const std::string& root, int levels, std::size_t nameBytes)
    {
        m_bottom = root;
        for (int level = 0; level < levels; ++level) {
            std::string name = std::to_string(level) + "-";
            name.resize(nameBytes, 'd');
            m_relative += (m_relative.empty() ? "" : "/") + name;
            m_bottom += "\\" + name;
            if (!::CreateDirectoryW(TempTree::Long(m_bottom).c_str(), nullptr)
                && ::GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot make the deep tree");
        }
    }

    std::string relative() const { return m_relative; }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream out(TempTree::Fs(m_bottom + "\\" + name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write in the deep tree");
    }

    std::string read(const std::string& name) const { return TempTree::ReadFile(m_bottom + "\\" + name); }

private:
    std::string m_relative;
    std::string m_bottom;
};

#else

class DeepTree
{
public:
    // `levels` folders of `nameBytes` each (distinct names), below `root`.
    DeepTree(const std::string& root, int levels, std::size_t nameBytes)
        : m_root(root)
    {
        for (int level = 0; level < levels; ++level) {
            std::string name = std::to_string(level) + "-";
            name.resize(nameBytes, 'd');
            m_names.push_back(name);
        }
        int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& name : m_names) {
            if (fd < 0 || (::mkdirat(fd, name.c_str(), 0755) != 0 && errno != EEXIST))
                throw std::runtime_error("cannot make the deep tree");
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        ::close(fd);
    }
    ~DeepTree() { Remove(); }
    DeepTree(const DeepTree&) = delete;
    DeepTree& operator=(const DeepTree&) = delete;

    // The bottom folder's path below the root, "/" between the names.
    std::string relative() const
    {
        std::string path;
        for (const std::string& name : m_names)
            path += (path.empty() ? "" : "/") + name;
        return path;
    }

    void write(const std::string& name, const std::string& bytes) const
    {
        const int folder = bottom();
        const int fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ::close(folder);
        if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            throw std::runtime_error("cannot write in the deep tree");
        ::close(fd);
    }

    std::string read(const std::string& name) const
    {
        const int folder = bottom();
        const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC);
        ::close(folder);
        if (fd < 0)
            throw std::runtime_error("cannot read in the deep tree");
        std::string bytes;
        char buffer[4096];
        for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            bytes.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
        return bytes;
    }

private:
    int bottom() const
    {
        int fd = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        for (const std::string& name : m_names) {
            const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = next;
        }
        return fd;
    }

    // Empties a folder (files only, and the one next folder of the chain) from the bottom up.
    void Remove()
    {
        for (std::size_t depth = m_names.size(); depth > 0; --depth) {
            int fd = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            for (std::size_t i = 0; i + 1 < depth && fd >= 0; ++i) {
                const int next = ::openat(fd, m_names[i].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                ::close(fd);
                fd = next;
            }
            if (fd < 0)
                return;
            const int last = ::openat(fd, m_names[depth - 1].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (last >= 0) {
                std::vector<std::string> files;
                if (DIR* dir = ::fdopendir(::dup(last))) {
                    while (const dirent* entry = ::readdir(dir)) {
                        const std::string name = entry->d_name;
                        if (name != "." && name != "..")
                            files.push_back(name);
                    }
                    ::closedir(dir);
                }
                for (const std::string& name : files)
                    ::unlinkat(last, name.c_str(), 0);
                ::close(last);
            }
            ::unlinkat(fd, m_names[depth - 1].c_str(), AT_REMOVEDIR);
            ::close(fd);
        }
    }

    std::string m_root;
    std::vector<std::string> m_names;
};

#endif

} // namespace linkveil::testing
