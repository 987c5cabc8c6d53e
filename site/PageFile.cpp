// Pages read and written on POSIX systems, relative to open folders.

#include "site/PageFile.h"

#include "site/Messages.h"
#include "site/PageRun.h"
#include "site/PageSteps.h"
#include "site/PageText.h"
#include "site/PosixFiles.h"
#include "site/Reporter.h"
#include "site/WriteGuard.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace linkveil {

namespace {

using messages::kReadFailed;

using page::Content;
using page::kMaxPageSize;
using page::Notify;
using page::Skipped;

using posix::Fd;
using posix::FileId;
using posix::Place;

// What tells one state of a file from another: a page changed by another program between
// our read and our write must not be overwritten with what we read. The change time is
// in it because no program can set it back, as `touch -r` does with the modification time.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    static FileStamp Of(const struct stat& st)
    {
        return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    }
    bool operator==(const FileStamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size
            && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec
            && changed.tv_sec == o.changed.tv_sec && changed.tv_nsec == o.changed.tv_nsec;
    }
    bool operator!=(const FileStamp& o) const { return !(*this == o); }
};

// An open page as read: its place, its descriptor and status, and its bytes.
struct OpenPage
{
    using Id = FileId;
    using Stamp = FileStamp;

    Place place;
    Fd fd;
    struct stat status
    {
    };
};

// The reason for an errno value, never empty.
std::string Reason(int error)
{
    return SystemReason(error != 0 ? error : EIO);
}

// Opens the file at `place` (no link) for reading. "" or the reason it failed.
std::string OpenForReading(OpenPage& page)
{
    // O_NONBLOCK: opening a FIFO named like a page must not wait for a writer.
    page.fd = Fd(::openat(page.place.folder.get(), page.place.name.c_str(),
                          O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!page.fd.valid() || ::fstat(page.fd.get(), &page.status) != 0)
        return Reason(errno);
    if (S_ISDIR(page.status.st_mode))
        return Reason(EISDIR);
    if (!S_ISREG(page.status.st_mode))
        return messages::kNotRegularFile;
    return {};
}

// Reads the open page whole. "" or the reason it failed.
std::string ReadOpenPage(const OpenPage& page, std::string& bytes)
{
    const struct stat& st = page.status;
    // A read cut short by a signal is tried again.
    const auto readSome = [&](char* into, std::size_t room, std::size_t& got) {
        for (;;) {
            const ssize_t n = ::read(page.fd.get(), into, room);
            if (n >= 0) {
                got = static_cast<std::size_t>(n);
                return std::string();
            }
            if (errno != EINTR)
                return Reason(errno);
        }
    };
    const std::string reason = page::ReadToEnd(static_cast<std::uint64_t>(st.st_size), bytes, readSome);
    if (!reason.empty())
        return reason;
    // Written to while we read: what we hold may be half old, half new.
    struct stat after
    {
    };
    if (::fstat(page.fd.get(), &after) != 0)
        return Reason(errno);
    if (FileStamp::Of(after) != FileStamp::Of(st))
        return messages::kPageChanged;
    return {};
}

// Whether the page at `place` is still as it was read.
bool Unchanged(const Place& place, const FileStamp& expected)
{
    struct stat now
    {
    };
    return ::fstatat(place.folder.get(), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0
        && FileStamp::Of(now) == expected;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// What would stop a write of `size` bytes over the page, found without writing: the same
// checks for a dry run and a real one, so both fail alike. "" when nothing does.
std::string WriteBlocker(const OpenPage& page, bool exists, std::uint64_t size)
{
    if (size > kMaxPageSize)
        return messages::kResultTooLarge;
    const int folder = page.place.folder.get();
    if (exists) {
        // A page without its owner's write bit is read-only, for root too; access()
        // covers pages of other users.
        if ((page.status.st_mode & S_IWUSR) == 0)
            return Reason(EACCES);
        if (::faccessat(folder, page.place.name.c_str(), W_OK, AT_EACCESS) != 0)
            return Reason(errno);
    }
    // Both ways of writing put a file of ours beside the page.
    if (::faccessat(folder, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return Reason(errno);
    return {};
}

// Whether a new file made by us can become the page in every respect: owner, group, mode,
// extended attributes, and the one name (a page with several hard links keeps its file).
bool ReplacementCanCarry(const struct stat& st)
{
    if (st.st_nlink > 1)
        return false;
    if (::geteuid() == 0)
        return true;
    return st.st_uid == ::geteuid() && posix::InOurGroups(st.st_gid);
}

// Gives the new file the page's owner and group first (changing the owner clears the
// setuid and setgid bits), then its attributes and ACLs, then its mode. False when any of
// it does not hold.
bool CarryIdentity(int fd, const struct stat& page, const std::vector<posix::Attribute>& attributes)
{
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return false;
    if ((st.st_uid != page.st_uid || st.st_gid != page.st_gid) && ::fchown(fd, page.st_uid, page.st_gid) != 0)
        return false;
    if (!posix::SetAttributes(fd, attributes))
        return false;
    if (::fchmod(fd, page.st_mode & 07777) != 0)
        return false;
    // The system may drop a bit silently (setgid for a group we are not in).
    if (::fstat(fd, &st) != 0)
        return false;
    return st.st_uid == page.st_uid && st.st_gid == page.st_gid
        && (st.st_mode & 07777) == (page.st_mode & 07777);
}

enum class Way { Done, Failed, InPlace };

// A new file of ours beside the page, named after it with `tag` and removed on a stop; its
// name goes to `name`. Invalid with errno set when it cannot be made.
Fd CreateBeside(posix::WriteGuard& guard, const Place& place, const char* tag, std::string& name)
{
    const int folder = place.folder.get();
    const long limit = posix::NameLimit(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = posix::BesideName(place.name, tag, posix::RandomSuffix(), limit);
        Fd fd(guard.CreateRemovedOnStop(folder, name.c_str()));
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    return Fd();
}

// Writes the new text to a temporary file beside the page, gives it the page's identity,
// flushes it and renames it over the page. InPlace when the identity cannot be carried.
Way ReplaceBeside(const Place& place, const Content& content, const OpenPage* page, const FileStamp* expected,
                  const PageFileOptions& options, const std::string& path, FileId& written,
                  std::string& reason)
{
    std::vector<posix::Attribute> attributes;
    if (page && !posix::ListAttributes(page->fd.get(), attributes))
        return Way::InPlace;

    posix::WriteGuard guard;
    const int folder = place.folder.get();
    std::string temp;
    Fd fd = CreateBeside(guard, place, ".lvtmp-", temp);
    if (!fd.valid()) {
        reason = Reason(errno);
        return Way::Failed;
    }
    const auto drop = [&](Way way, const std::string& why) {
        ::unlinkat(folder, temp.c_str(), 0);
        guard.Clear();
        reason = why;
        return way;
    };

    if (!posix::WriteAll(fd.get(), content.text.data(), content.text.size())
        || !posix::WriteAll(fd.get(), content.tail.data(), content.tail.size()))
        return drop(Way::Failed, Reason(errno));
    Notify(options, WriteStep::TemporaryWritten, path);
    if (page) {
        if (!CarryIdentity(fd.get(), page->status, attributes))
            return drop(Way::InPlace, {});
    } else if (::fchmod(fd.get(), NewFileMode()) != 0) {
        return drop(Way::Failed, Reason(errno));
    }
    if (::fsync(fd.get()) != 0)
        return drop(Way::Failed, Reason(errno));
    Notify(options, WriteStep::BeforeReplace, path);
    // Last look before the page is replaced: another program may have changed it meanwhile.
    if (expected && !Unchanged(place, *expected))
        return drop(Way::Failed, messages::kPageChanged);
    if (::renameat(folder, temp.c_str(), folder, place.name.c_str()) != 0)
        return drop(Way::Failed, Reason(errno));
    guard.Clear();
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) == 0)
        written = FileId::Of(st);
    Notify(options, WriteStep::Written, path);
    return Way::Done;
}

// Rewrites the page in its own file, as editors do, for pages whose identity a new file
// cannot carry: the old text first goes to a flushed copy beside the page, then the new
// text (never shorter) over the old; any failure or stop in between puts the old text
// back from the copy, and the copy goes.
Way RewriteInPlace(const Place& place, const Content& content, const OpenPage& page,
                   const FileStamp& expected, const PageFileOptions& options, const std::string& path,
                   FileId& written, std::string& reason)
{
    const int folder = place.folder.get();
    Fd target(::openat(folder, place.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st
    {
    };
    if (!target.valid() || ::fstat(target.get(), &st) != 0) {
        reason = Reason(errno);
        return Way::Failed;
    }
    if (FileStamp::Of(st) != expected) {
        reason = messages::kPageChanged;
        return Way::Failed;
    }

    posix::WriteGuard guard;
    std::string copy;
    Fd backup = CreateBeside(guard, place, ".lvbak-", copy);
    if (!backup.valid()) {
        reason = Reason(errno);
        return Way::Failed;
    }
    // The copy and its name must be on the disk before the page is touched.
    bool saved = posix::CopyBytes(page.fd.get(), backup.get(), st.st_size) && ::fsync(backup.get()) == 0;
    if (saved) {
        const Fd listing = posix::OpenFolderForListing(folder, ".");
        saved = listing.valid() && ::fsync(listing.get()) == 0;
    }
    if (!saved || !Unchanged(place, expected)) {
        reason = saved ? std::string(messages::kPageChanged) : Reason(errno);
        ::unlinkat(folder, copy.c_str(), 0);
        guard.Clear();
        return Way::Failed;
    }
    guard.RestoreOnStop(target.get(), backup.get(), st.st_size, folder, copy.c_str());
    Notify(options, WriteStep::BackupMade, path);

    const auto writeAt = [&](const char* data, std::size_t size, std::uint64_t at) {
        return posix::WriteAll(target.get(), data, size, static_cast<off_t>(at));
    };
    bool ok = page::WriteOver(content, options, path, writeAt);
    if (ok && static_cast<off_t>(content.size()) < st.st_size)
        ok = ::ftruncate(target.get(), static_cast<off_t>(content.size())) == 0;
    ok = ok && ::fsync(target.get()) == 0;
    if (!ok) {
        reason = Reason(errno);
        guard.RestoreNow();
        return Way::Failed;
    }
    guard.Clear();
    ::unlinkat(folder, copy.c_str(), 0);
    // A write by someone other than the owner clears the setuid and setgid bits; put
    // them back where we may.
    struct stat after
    {
    };
    if (::fstat(target.get(), &after) == 0 && (after.st_mode & 07777) != (st.st_mode & 07777))
        ::fchmod(target.get(), st.st_mode & 07777);
    written = FileId::Of(st);
    Notify(options, WriteStep::Written, path);
    return Way::Done;
}

// Writes the new content of the page at its place; unless the file is new, `page` is the
// page as read. "" or the reason it failed.
std::string WriteAt(const OpenPage& page, bool exists, const Content& content, const FileStamp* expected,
                    const PageFileOptions& options, const std::string& path, FileId& written)
{
    const OpenPage* read = exists ? &page : nullptr;
    std::string reason;
    Way way = Way::InPlace;
    if (!read || ReplacementCanCarry(read->status))
        way = ReplaceBeside(page.place, content, read, expected, options, path, written, reason);
    if (way == Way::InPlace) {
        const FileStamp stamp = expected ? *expected : FileStamp::Of(read->status);
        way = RewriteInPlace(page.place, content, *read, stamp, options, path, written, reason);
    }
    return way == Way::Done ? std::string() : reason;
}

// The place of a path, its folder open and links followed. 0 or the errno value of the failure.
int PlaceOf(const std::string& path, Place& place)
{
    const posix::SplitPath split = posix::Split(path);
    place.folder = posix::OpenFolder(split.folder);
    place.name = split.name;
    if (!place.folder.valid() || !posix::ResolveLinks(place))
        return errno != 0 ? errno : EIO;
    return 0;
}

FileId IdOf(const OpenPage& page)
{
    return FileId::Of(page.status);
}

std::string OpenNamed(OpenPage& page, const std::string& path)
{
    const int error = PlaceOf(path, page.place);
    return error != 0 ? Reason(error) : OpenForReading(page);
}

// A name missing from a folder that is there is a new file.
std::string OpenToReplace(OpenPage& page, const std::string& path, bool& exists)
{
    const int error = PlaceOf(path, page.place);
    exists = error == 0;
    if (exists)
        return OpenForReading(page);
    if (error != ENOENT || !page.place.folder.valid())
        return Reason(error);
    return {};
}

// The page stays open: the write copies its attributes, or its old text, from it.
FileStamp DoneReading(OpenPage& page)
{
    return FileStamp::Of(page.status);
}

} // namespace

// ---------------------------------------------------------------------------------------

struct PageRun::State : page::RunState<OpenPage>
{
    using RunState::RunState;

    // The site folder of a whole-site run, and the folder of its last page.
    std::string siteRoot;
    Fd root;
    FileId rootId;
    bool rootOpen = false;
    std::string lastFolder;
    Fd lastFolderFd;
};

PageRun::PageRun(Reporter& reporter, PageFileOptions options)
    : m_state(std::make_unique<State>(reporter, std::move(options)))
{
}

PageRun::~PageRun() = default;

PageRun::Outcome PageRun::Process(const std::string& path)
{
    return page::ProcessNamed(*m_state, path);
}

PageRun::Outcome PageRun::ProcessInSite(const std::string& siteRoot, const std::string& relative)
{
    State& s = *m_state;
    const std::string path = siteRoot + relative;
    const auto readFailed = [&](int error) {
        ShowErrorFormatted(s.reporter, kReadFailed, path, Reason(error));
        return Outcome();
    };
    if (!s.rootOpen || s.siteRoot != siteRoot) {
        s.root = posix::OpenFolder(siteRoot);
        struct stat st
        {
        };
        if (!s.root.valid() || ::fstat(s.root.get(), &st) != 0)
            return readFailed(errno);
        s.rootId = FileId::Of(st);
        s.siteRoot = siteRoot;
        s.rootOpen = true;
        s.lastFolderFd.reset();
    }

    // The page's folder, reached from the site folder one folder at a time and never
    // through a link, so no path length limit applies and no folder swapped for a link
    // since the walk leads out of the site.
    OpenPage page;
    const posix::SplitPath split = posix::Split(relative);
    page.place.name = split.name;
    if (!s.lastFolderFd.valid() || s.lastFolder != split.folder) {
        Fd folder = posix::OpenFolderBelow(s.root.get(), split.folder);
        if (!folder.valid())
            return readFailed(errno);
        s.lastFolderFd = std::move(folder);
        s.lastFolder = split.folder;
    }
    page.place.folder = Fd(::fcntl(s.lastFolderFd.get(), F_DUPFD_CLOEXEC, 0));
    if (!page.place.folder.valid())
        return readFailed(errno);

    struct stat own
    {
    };
    if (::fstatat(page.place.folder.get(), page.place.name.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0)
        return readFailed(errno);
    if (S_ISLNK(own.st_mode)) {
        if (!posix::ResolveLinks(page.place))
            return readFailed(errno);
        if (!posix::FolderInside(page.place.folder.get(), s.rootId))
            return Skipped(messages::kSkippedOutsideLink);
    }
    std::string reason = OpenForReading(page);
    return page::ProcessOpened(s, page, std::move(reason), path);
}

std::optional<std::string> ReadWholeFile(const std::string& path, Reporter& reporter)
{
    return page::ReadWhole<OpenPage>(path, reporter);
}

// Folders are opened one at a time, so these work past the system's path length limit too.
bool PathExists(const std::string& path)
{
    const posix::SplitPath split = posix::Split(path);
    const Fd folder = posix::OpenFolder(split.folder);
    struct stat st
    {
    };
    return folder.valid() && ::fstatat(folder.get(), split.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::string MakeFolder(const std::string& path)
{
    const posix::SplitPath split = posix::Split(path);
    const Fd folder = posix::OpenFolder(split.folder);
    if (!folder.valid())
        return Reason(errno);
    if (::mkdirat(folder.get(), split.name.c_str(), 0777) == 0)
        return {};
    const int error = errno;
    struct stat st
    {
    };
    if (error == EEXIST && ::fstatat(folder.get(), split.name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode))
        return {};
    return Reason(error == EEXIST ? ENOTDIR : error);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, Reporter& reporter)
{
    return page::WriteWhole<OpenPage>(path, bytes, reporter);
}

} // namespace linkveil
