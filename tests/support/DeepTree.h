#pragma once
// A chain of folders deeper than the system's path length limit, made, read and removed
// one folder at a time (paths that long cannot be used whole). Unix only.

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace linkveil::testing {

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

} // namespace linkveil::testing
