/*
 * POSIX file steps for replacing a page in place. They cover an owning descriptor, folders opened
 * relative to other open folders, and link chains followed while the folder of each target stays
 * open. They also test whether a folder lies under a root by climbing "..", name hidden side
 * files, write and copy at fixed offsets, and copy extended attributes between descriptors.
 * Nothing is kept between calls. On failure errno mostly comes from the failing system call, and a
 * few cases set ELOOP, ENOENT or EIO here.
 */
#include "site/PosixFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <grp.h>
#include <random>
#include <sys/xattr.h>
#include <unistd.h>

namespace linkveil::posix {

namespace {

// A folder opened only as the base of later steps needs no read access to it (a folder
// with search access alone still takes a page's replacement).
#ifdef O_PATH
constexpr int kBaseFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kBaseFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// More links than this in a row count as a loop, as for the system's own lookups.
constexpr int kMaxLinkHops = 40;

bool ReadLink(int folder, const std::string& name, std::string& target)
{
    // readlinkat writes no terminating zero, and a result that fills the buffer may be cut short.
    // So the buffer doubles until the target fits with room to spare: a 300-byte target fills 256
    // bytes, then reads whole into 512.
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(folder, name.c_str(), &buffer[0], buffer.size());
        if (got < 0)
            return false;
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            target = std::move(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The attribute names of a file, or false; a file system without them has none.
bool ListNames(int fd, std::vector<std::string>& names)
{
    names.clear();
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        // A file system without attribute support counts as success with an empty list.
        if (size < 0)
            return errno == ENOTSUP;
        if (size == 0)
            return true;
        std::string buffer(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::flistxattr(fd, &buffer[0], buffer.size());
        if (got < 0) {
            if (errno == ERANGE)
                continue; // grew meanwhile
            return false;
        }
        // The list is a run of zero-terminated names; an empty name or a missing terminator ends
        // the parse.
        for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
            const std::size_t end = buffer.find('\0', at);
            if (end == std::string::npos || end == at)
                break;
            names.push_back(buffer.substr(at, end - at));
            at = end + 1;
        }
        return true;
    }
}

} // namespace

void Fd::reset(int fd)
{
    if (m_fd >= 0) {
        // close may change errno. Keeping it means that assigning a failed openat result over an
        // open Fd still leaves the openat error for the caller to read.
        const int saved = errno;
        ::close(m_fd);
        errno = saved;
    }
    m_fd = fd;
}

namespace {

// Opens the folders of `path` one after the other from `start`, with `flags` for each.
Fd WalkFolders(Fd start, const std::string& path, int flags)
{
    std::size_t from = 0;
    while (start.valid() && from < path.size()) {
        std::size_t end = path.find('/', from);
        if (end == std::string::npos)
            end = path.size();
        // Empty components, from a leading slash or doubled slashes, are skipped. A failed openat
        // makes start invalid and ends the loop, and the assignment closes the previous
        // descriptor.
        if (end > from)
            start = Fd(::openat(start.get(), path.substr(from, end - from).c_str(), flags));
        from = end + 1;
    }
    return start;
}

} // namespace

Fd OpenFolder(const std::string& folder, int at)
{
    Fd fd(::openat(at, folder.empty() ? "." : folder.c_str(), kBaseFlags));
    // Any failure other than ENAMETOOLONG is returned as it is. For an absolute path the walk
    // starts at "/" and then skips the leading empty component.
    if (fd.valid() || errno != ENAMETOOLONG)
        return fd;
    // Too long for one lookup: one folder at a time.
    return WalkFolders(Fd(::openat(at, folder[0] == '/' ? "/" : ".", kBaseFlags)), folder, kBaseFlags);
}

Fd OpenFolderBelow(int at, const std::string& relative)
{
    // The caller's descriptor is duplicated, so it stays open and owned by the caller. O_NOFOLLOW
    // makes a link at any step fail the walk, and an empty relative returns the duplicate itself.
    return WalkFolders(Fd(::fcntl(at, F_DUPFD_CLOEXEC, 0)), relative, kBaseFlags | O_NOFOLLOW);
}

Fd OpenFolderForListing(int at, const std::string& name)
{
    return Fd(::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

SplitPath Split(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {std::string(), path};
    // For example "a/b" gives {"a", "b"}, "/b" gives {"/", "b"} and "b" gives {"", "b"}.
    SplitPath split {slash == 0 ? std::string("/") : path.substr(0, slash), path.substr(slash + 1)};
    // "folder/" names the folder itself.
    if (split.name.empty()) {
        split.folder = path;
        split.name = ".";
    }
    return split;
}

bool ResolveLinks(Place& place)
{
    for (int hops = 0;; ++hops) {
        struct stat st
        {
        };
        if (::fstatat(place.folder.get(), place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return false;
        if (!S_ISLNK(st.st_mode))
            return true;
        // Forty links are followed; still finding a link after the fortieth fails.
        if (hops == kMaxLinkHops) {
            errno = ELOOP;
            return false;
        }
        std::string target;
        if (!ReadLink(place.folder.get(), place.name, target))
            return false;
        if (target.empty()) {
            errno = ENOENT;
            return false;
        }
        SplitPath next = Split(target);
        // A target without a slash stays in the current folder. An absolute target folder is
        // opened from the root, since openat ignores the base for absolute paths.
        if (!next.folder.empty()) {
            // A relative target is taken from the link's own folder.
            Fd folder = OpenFolder(next.folder, place.folder.get());
            if (!folder.valid())
                return false;
            place.folder = std::move(folder);
        }
        place.name = std::move(next.name);
    }
}

bool FolderInside(int folder, const FileId& root)
{
    Fd current(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
    struct stat st
    {
    };
    if (!current.valid() || ::fstat(current.get(), &st) != 0)
        return false;
    for (;;) {
        if (FileId::Of(st) == root)
            return true;
        Fd parent(::openat(current.get(), "..", kBaseFlags));
        struct stat above
        {
        };
        if (!parent.valid() || ::fstat(parent.get(), &above) != 0)
            return false;
        if (FileId::Of(above) == FileId::Of(st))
            return false; // the file system's root
        current = std::move(parent);
        st = above;
    }
}

long NameLimit(int folder)
{
    const long limit = ::fpathconf(folder, _PC_NAME_MAX);
    // fpathconf returns -1 when there is no limit or on error; NAME_MAX is used then.
    return limit > 0 ? limit : NAME_MAX;
}

std::string BesideName(const std::string& name, const std::string& tag, const std::string& random, long limit)
{
    // The fixed part is the leading dot, the tag and the random suffix. With limit 255, a 3-byte
    // tag and 6 random letters it is 10, leaving 245 bytes of name.
    const long fixed = 1 + static_cast<long>(tag.size() + random.size());
    std::size_t keep = limit > fixed ? static_cast<std::size_t>(limit - fixed) : 0;
    if (keep >= name.size()) {
        keep = name.size();
    } else {
        // Cut before a whole character, never inside a UTF-8 sequence.
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
    }
    return "." + name.substr(0, keep) + tag + random;
}

std::string RandomSuffix()
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    // sizeof counts the terminating zero, so the top index is sizeof - 2, the last of the 62
    // letters and digits.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
    std::string suffix(6, 'X');
    for (char& c : suffix)
        c = kLetters[pick(device)];
    return suffix;
}

bool WriteAll(int fd, const char* data, std::size_t size, off_t offset)
{
    std::size_t done = 0;
    while (done < size) {
        // With an offset, pwrite leaves the file position alone, and each retry continues at
        // offset plus what is done.
        const ssize_t put = offset < 0
            ? ::write(fd, data + done, size - done)
            : ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write of zero bytes would repeat forever, so it is turned into an EIO failure.
        if (put == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool CopyBytes(int from, int to, off_t size)
{
    std::array<char, 1 << 16> buffer;
    off_t done = 0;
    while (done < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size - done, buffer.size()));
        const ssize_t got = ::pread(from, buffer.data(), want, done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0) {
            errno = EIO; // shorter than it was: changed under us
            return false;
        }
        if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(got), done))
            return false;
        done += got;
    }
    return true;
}

bool ListAttributes(int fd, std::vector<Attribute>& attributes)
{
    attributes.clear();
    std::vector<std::string> names;
    if (!ListNames(fd, names))
        return false;
    for (std::string& name : names) {
        std::string value;
        for (;;) {
            // Each value is sized first, then read. ERANGE means it grew between the two calls,
            // and the pair is repeated. On failure the vector may already hold the attributes read
            // before.
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0)
                return false;
            value.assign(static_cast<std::size_t>(size), '\0');
            const ssize_t got = ::fgetxattr(fd, name.c_str(), size > 0 ? &value[0] : nullptr, value.size());
            if (got >= 0) {
                value.resize(static_cast<std::size_t>(got));
                break;
            }
            if (errno != ERANGE)
                return false;
        }
        attributes.push_back({std::move(name), std::move(value)});
    }
    return true;
}

bool SetAttributes(int fd, const std::vector<Attribute>& attributes)
{
    // First away with what the new file got by itself (a folder's default ACL), so it
    // cannot widen or narrow access; then each of the page's own.
    std::vector<std::string> present;
    if (!ListNames(fd, present))
        return false;
    for (const std::string& name : present) {
        bool wanted = false;
        for (const Attribute& attribute : attributes)
            wanted = wanted || attribute.name == name;
        if (!wanted && ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    }
    for (const Attribute& attribute : attributes) {
        if (::fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0) != 0)
            return false;
    }
    return true;
}

bool InOurGroups(gid_t gid)
{
    if (::getegid() == gid)
        return true;
    // A count of 0 only asks how many supplementary groups there are. If the list changes before
    // the second call, got may be smaller or -1, and the loop checks only what was returned.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == gid)
            return true;
    }
    return false;
}

} // namespace linkveil::posix
