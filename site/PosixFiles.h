#pragma once
// File system steps of the site layer on POSIX systems, done relative to open folders so
// that no path length limit applies and a folder cannot be swapped between two steps.
// Functions that can fail return false or -1 with errno set.

#include <cstdint>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace linkveil::posix {

// Owns one file descriptor.
class Fd
{
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept
        : m_fd(other.release())
    {
    }
    Fd& operator=(Fd&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = other.release();
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int m_fd = -1;
};

// Which file a name leads to.
struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    static FileId Of(const struct stat& st) { return {st.st_dev, st.st_ino}; }
    bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
    bool operator!=(const FileId& o) const { return !(*this == o); }
    bool operator<(const FileId& o) const { return device != o.device ? device < o.device : inode < o.inode; }
};

// Opens a folder for use as the base of later steps (not for listing), following links.
// "" is the current folder. Paths beyond the system's limit are opened one folder at a time.
Fd OpenFolder(const std::string& folder, int at = AT_FDCWD);

// Opens the folder `relative` below the open folder `at` ("" for `at` itself) for use as a
// base, one folder at a time and never through a link.
Fd OpenFolderBelow(int at, const std::string& relative);

// Opens a folder's contents for listing: `name` inside `at`, never through a link.
Fd OpenFolderForListing(int at, const std::string& name);

// A path split at its last separator: the folder ("" for none, "/" for the root) and the name.
struct SplitPath
{
    std::string folder;
    std::string name;
};
SplitPath Split(const std::string& path);

// A name's place after following links: the open folder that holds the file and its name
// there, which is no link. Fails with ELOOP after too many links.
struct Place
{
    Fd folder;
    std::string name;
};
bool ResolveLinks(Place& place);

// Whether the folder `folder` is `root` or lies below it, by the real folders above it.
bool FolderInside(int folder, const FileId& root);

// The longest name a folder allows.
long NameLimit(int folder);

// A name beside `name` for a file of our own: hidden, `name` shortened as far as the name
// limit needs (never inside a UTF-8 sequence), then `tag` and `random`.
std::string BesideName(const std::string& name, const std::string& tag, const std::string& random,
                       long limit);

// Six random letters and digits.
std::string RandomSuffix();

// Writes all bytes at `offset` (or at the file's position when offset is negative).
bool WriteAll(int fd, const char* data, std::size_t size, off_t offset = -1);

// Copies `size` bytes from the start of `from` to the start of `to`.
bool CopyBytes(int from, int to, off_t size);

// The extended attributes of a file (ACLs included), name and value.
struct Attribute
{
    std::string name;
    std::string value;
};
bool ListAttributes(int fd, std::vector<Attribute>& attributes);

// Gives `fd` exactly the attributes listed: copies each, removes any other.
bool SetAttributes(int fd, const std::vector<Attribute>& attributes);

// Whether the running user may set a file's group to `gid`.
bool InOurGroups(gid_t gid);

} // namespace linkveil::posix
