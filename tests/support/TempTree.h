#pragma once
// A folder tree in a fresh temporary folder, removed with everything in it at the end.
// Relative paths are written with "/" and mapped to the platform's separator. Paths are
// native 8-bit strings as the program takes them: on Windows in the system's code page,
// and handed to the system in their long form, so names outside ASCII and paths of any
// length work there as well.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// The system's macro of that name would stand for its own function in place of the
// program's (linkveil::FormatMessage).
#undef FormatMessage
#else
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
#ifdef _WIN32
        const std::string base = Narrow(fs::temp_directory_path().wstring());
        for (int i = 0;; ++i) {
            const std::string candidate = base + (base.back() == '\\' ? "" : "\\") + "linkveil-test-"
                + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(i);
            if (::CreateDirectoryW(Long(candidate).c_str(), nullptr)) {
                m_root = candidate;
                break;
            }
            if (::GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot create a temporary folder");
        }
#else
        std::string pattern = (fs::temp_directory_path() / "linkveil-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_root = pattern;
        // Readable by others, so a test can run a child process under another user.
        fs::permissions(m_root, fs::perms(0755));
#endif
    }
    ~TempTree()
    {
#ifdef _WIN32
        RemoveAll(Long(m_root));
#else
        namespace fs = std::filesystem;
        std::error_code ec;
        // Give back access that a test took away, or the removal would stop at that folder.
        fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(m_root, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(m_root, ec);
#endif
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    // The tree's folder, without a trailing separator.
    const std::string& root() const
    {
        return m_root;
    }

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
        const std::size_t last = relative.rfind('/');
        if (last != std::string::npos)
            folder(relative.substr(0, last));
        std::ofstream out(Fs(path(relative)), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out)
            throw std::runtime_error("cannot write " + path(relative));
    }

    void folder(const std::string& relative) const
    {
#ifdef _WIN32
        for (std::size_t at = 0; at != std::string::npos;) {
            at = relative.find('/', at + 1);
            const std::string full = path(relative.substr(0, at));
            if (!::CreateDirectoryW(Long(full).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
                throw std::runtime_error("cannot make the folder " + full);
        }
#else
        std::filesystem::create_directories(path(relative));
#endif
    }

    // A symbolic link at `relative` that points to `target` (taken as it is). On Windows,
    // where making one may take a privilege, tests first ask CanMakeLinks().
    void symlink(const std::string& target, const std::string& relative) const
    {
#ifdef _WIN32
        const std::string native = Native(target);
        const bool absolute = native.size() > 1 && native[1] == ':';
        const std::string link = path(relative);
        const std::string resolved = absolute ? native : link.substr(0, link.rfind('\\') + 1) + native;
        const DWORD kind = ::GetFileAttributesW(Wide(resolved).c_str());
        const DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
            | (kind != INVALID_FILE_ATTRIBUTES && (kind & FILE_ATTRIBUTE_DIRECTORY)
                   ? SYMBOLIC_LINK_FLAG_DIRECTORY
                   : 0);
        if (!::CreateSymbolicLinkW(Long(link).c_str(), Wide(native).c_str(), flags) || !exists(relative))
            throw std::runtime_error("cannot make the link " + path(relative));
#else
        std::filesystem::create_symlink(target, path(relative));
#endif
    }

    // Whether symbolic links can be made here. Always on POSIX systems; on Windows it takes
    // a privilege or the developer mode, and Wine says it made one but makes none.
    static bool CanMakeLinks()
    {
#ifdef _WIN32
        static const bool can = [] {
            try {
                TempTree probe;
                probe.file("target.htm");
                probe.symlink("target.htm", "link.htm");
                return true;
            } catch (const std::exception&) {
                return false;
            }
        }();
        return can;
#else
        return true;
#endif
    }

    std::string read(const std::string& relative) const
    {
        return ReadFile(path(relative));
    }

    // The bytes of a file named by its full path.
    static std::string ReadFile(const std::string& fullPath)
    {
        std::ifstream in(Fs(fullPath), std::ios::binary);
        if (!in)
            throw std::runtime_error("cannot read " + fullPath);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Every file and folder below the root with its bytes ("/" for a folder), to compare trees.
    std::map<std::string, std::string> snapshot() const
    {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(m_root)) {
            const std::string relative = fs::relative(entry.path(), m_root).generic_string();
            files[relative] = entry.is_directory() ? std::string("/") : ReadFile(entry.path().string());
        }
        return files;
    }

    // The names in a folder of the tree, sorted: shows any file left behind.
    std::vector<std::string> names(const std::string& relative = std::string()) const
    {
        std::vector<std::string> found;
#ifdef _WIN32
        WIN32_FIND_DATAW item {};
        const HANDLE search = ::FindFirstFileW((Long(path(relative)) + L"\\*").c_str(), &item);
        if (search == INVALID_HANDLE_VALUE)
            throw std::runtime_error("cannot list " + path(relative));
        do {
            const std::wstring name = item.cFileName;
            if (name != L"." && name != L"..")
                found.push_back(Narrow(name));
        } while (::FindNextFileW(search, &item));
        ::FindClose(search);
#else
        for (const auto& entry : std::filesystem::directory_iterator(path(relative)))
            found.push_back(entry.path().filename().string());
#endif
        std::sort(found.begin(), found.end());
        return found;
    }

    bool exists(const std::string& relative) const
    {
#ifdef _WIN32
        return ::GetFileAttributesW(Long(path(relative)).c_str()) != INVALID_FILE_ATTRIBUTES;
#else
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(path(relative), ec));
#endif
    }

    // On Windows only the owner's write bit counts: without it the file is read-only.
    void permissions(const std::string& relative, std::filesystem::perms perms) const
    {
#ifdef _WIN32
        const std::wstring full = Long(path(relative));
        const DWORD attributes = ::GetFileAttributesW(full.c_str());
        const bool readOnly = (perms & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
        if (attributes == INVALID_FILE_ATTRIBUTES
            || !::SetFileAttributesW(full.c_str(),
                                     readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                              : attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)))
            throw std::runtime_error("cannot change " + path(relative));
#else
        std::filesystem::permissions(path(relative), perms);
#endif
    }

    static char Separator()
    {
        return static_cast<char>(std::filesystem::path::preferred_separator);
    }

    // "/" replaced by the platform's separator.
    static std::string Native(std::string relative)
    {
        for (char& c : relative) {
            if (c == '/')
                c = Separator();
        }
        return relative;
    }

    // A native path as the standard library's file functions take it.
    static std::filesystem::path Fs(const std::string& nativePath)
    {
#ifdef _WIN32
        return std::filesystem::path(Long(nativePath));
#else
        return std::filesystem::path(nativePath);
#endif
    }

#ifdef _WIN32
    // Text in the system's code page as UTF-16, and back.
    static std::wstring Wide(const std::string& text)
    {
        std::wstring wide(text.size(), L'\0');
        const int got = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                              wide.data(), static_cast<int>(wide.size()));
        wide.resize(static_cast<std::size_t>(std::max(got, 0)));
        return wide;
    }
    static std::string Narrow(const std::wstring& text)
    {
        std::string narrow(text.size() * 2, '\0');
        const int got
            = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                    narrow.data(), static_cast<int>(narrow.size()), nullptr, nullptr);
        narrow.resize(static_cast<std::size_t>(std::max(got, 0)));
        return narrow;
    }
    // A full path in the long form the system takes at any length; others as they are.
    static std::wstring Long(const std::string& nativePath)
    {
        const std::wstring wide = Wide(nativePath);
        if (nativePath.size() > 2 && nativePath[1] == ':' && nativePath[2] == '\\')
            return L"\\\\?\\" + wide;
        return wide;
    }
#endif

private:
#ifdef _WIN32
    // Everything below `folder` (a long path), read-only files and links included; links
    // are removed, never followed.
    static void RemoveAll(const std::wstring& folder)
    {
        WIN32_FIND_DATAW item {};
        const HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &item);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = item.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring full = folder + L"\\" + name;
                ::SetFileAttributesW(full.c_str(), FILE_ATTRIBUTE_NORMAL);
                const bool isFolder = item.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
                if (isFolder && !(item.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    RemoveAll(full);
                else if (isFolder)
                    ::RemoveDirectoryW(full.c_str());
                else
                    ::DeleteFileW(full.c_str());
            } while (::FindNextFileW(search, &item));
            ::FindClose(search);
        }
        ::RemoveDirectoryW(folder.c_str());
    }
#endif

    std::string m_root;
};

} // namespace linkveil::testing
