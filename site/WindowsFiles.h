#pragma once
// File system steps of the site layer on Windows. Paths come and go in the system's code
// page, as the rest of the program holds them, and are handed to the system as UTF-16 in
// their long form (\\?\), so that no path length limit applies. Functions that can fail
// return false, or an invalid handle, with the system's error in GetLastError().

#include <windows.h>
// The system's macro of that name would stand for its own function in place of ours.
#undef FormatMessage

#include <cstdint>
#include <string>

namespace linkveil::windows {

// Owns one handle.
class Handle
{
public:
    Handle() = default;
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Handle() { reset(); }
    Handle(Handle&& other) noexcept
        : m_handle(other.release())
    {
    }
    Handle& operator=(Handle&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_handle = other.release();
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
    HANDLE release()
    {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return handle;
    }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE);

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// Text in the system's code page as UTF-16, and back. A character the code page lacks
// comes back as '?' (never a look-alike, which could name another file), and `exact`
// is then false.
std::wstring Wide(const std::string& text);
std::string Narrow(const std::wstring& text, bool* exact = nullptr);

// The full path of `path` (relative to the current folder, "" for the folder itself) in
// the long form the system takes at any length: \\?\C:\... or \\?\UNC\server\share\...
std::wstring LongPath(const std::string& path);
std::wstring LongPath(const std::wstring& path);

// The folder of a long path, ending in a backslash, and its last name.
std::wstring FolderOf(const std::wstring& path);
std::wstring NameOf(const std::wstring& path);

// The errno value closest to a system error, so reasons read as on other systems.
int ErrnoOf(DWORD error);

// Which file a name leads to: its volume and its index there.
struct FileId
{
    std::uint32_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileId& o) const { return volume == o.volume && index == o.index; }
    bool operator!=(const FileId& o) const { return !(*this == o); }
    bool operator<(const FileId& o) const { return volume != o.volume ? volume < o.volume : index < o.index; }
};

// What the system says of an open file. The change time is the one no program can set
// back (the creation time is what other systems' ctime becomes here).
struct FileFacts
{
    FileId id;
    std::uint64_t size = 0;
    DWORD attributes = 0;
    DWORD links = 0;
    std::int64_t created = 0;
    std::int64_t modified = 0;
    std::int64_t changed = 0;

    bool isFolder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    // Equal in every fact that tells one state of a file from another.
    bool sameState(const FileFacts& o) const
    {
        return id == o.id && size == o.size && modified == o.modified && changed == o.changed;
    }
};
bool FactsOf(HANDLE file, FileFacts& facts);

// Opens a file or folder by its long path, following links, for `access`; shared with
// every other reader and writer, as a file on other systems is.
Handle OpenShared(const std::wstring& path, DWORD access);

// The path the system resolved an open file to, links followed, in long form.
bool FinalPath(HANDLE file, std::wstring& path);

// Whether `path` is `folder` or lies below it; both final paths, letter case ignored.
bool PathInside(const std::wstring& path, const std::wstring& folder);

// The longest name the file systems Windows uses take, in UTF-16 units.
constexpr std::size_t kNameLimit = 255;

// A name beside `name` for a file of our own: `name` shortened as far as `limit` (in UTF-16
// units) needs, never inside a character, then `tag` and `random`, after a dot.
std::wstring BesideName(const std::wstring& name, const std::wstring& tag, const std::wstring& random,
                        std::size_t limit = kNameLimit);

// Six random letters and digits.
std::wstring RandomSuffix();

// Whether the program runs under Wine, whose system calls differ from Windows' in places.
bool RunsOnWine();

// Writes all bytes at `offset`.
bool WriteAll(HANDLE file, const char* data, std::size_t size, std::uint64_t offset);

// Copies the first `size` bytes of `from` to the start of `to`.
bool CopyBytes(HANDLE from, HANDLE to, std::uint64_t size);

} // namespace linkveil::windows
