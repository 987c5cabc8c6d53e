#pragma once
// A folder tree in a fresh temporary folder, removed with everything in it at the end.
// Relative paths are written with "/" and mapped to the platform's separator.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <stdlib.h>
#include <unistd.h>
#endif

namespace linkveil::testing {

class TempTree
{
public:
    TempTree()
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "linkveil-test-XXXXXX").string();
#ifdef _WIN32
        for (int i = 0;; ++i) {
            fs::path candidate = fs::temp_directory_path() / ("linkveil-test-" + std::to_string(i));
            if (fs::create_directory(candidate)) {
                m_root = candidate.string();
                break;
            }
        }
#else
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_root = pattern;
        // Readable by others, so a test can run a child process under another user.
        fs::permissions(m_root, fs::perms(0755));
#endif
    }
    ~TempTree()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Give back access that a test took away, or the removal would stop at that folder.
        fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(m_root, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(m_root, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The tree's folder, without a trailing separator.
    const std::string& root() const { return m_root; }

    // The full native path of a relative path ("" gives the root itself).
    std::string path(const std::string& relative) const
    {
        if (relative.empty())
            return m_root;
        return m_root + Separator() + Native(relative);
    }

    // Creates the file with its bytes, and any folders above it.
    void file(const std::string& relative, const std::string& bytes = std::string()) const
    {
        const std::filesystem::path full(path(relative));
        std::filesystem::create_directories(full.parent_path());
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + full.string());
    }

    void folder(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }

    // A symbolic link at `relative` that points to `target` (taken as it is).
    void symlink(const std::string& target, const std::string& relative) const
    {
        std::filesystem::create_symlink(target, path(relative));
    }

    std::string read(const std::string& relative) const
    {
        std::ifstream in(path(relative), std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + path(relative));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The bytes of a file named by its full path.
    static std::string ReadFile(const std::string& fullPath)
    {
        std::ifstream in(fullPath, std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + fullPath);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The names in a folder of the tree, sorted: shows any file left behind.
    std::vector<std::string> names(const std::string& relative = std::string()) const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(path(relative)))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

    bool exists(const std::string& relative) const
    {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(path(relative), ec));
    }

    void permissions(const std::string& relative, std::filesystem::perms perms) const
    {
        std::filesystem::permissions(path(relative), perms);
    }

    static char Separator() { return static_cast<char>(std::filesystem::path::preferred_separator); }

    // "/" replaced by the platform's separator.
    static std::string Native(std::string relative)
    {
        for (char& c : relative) {
            if (c == '/')
                c = Separator();
        }
        return relative;
    }

private:
    std::string m_root;
};

} // namespace linkveil::testing
