// Pages read and written on Windows. A page is known by its volume and file index, and a
// state of it by those, its size, its last write time and its change time (which no
// program can set back); the new text goes to a hidden file beside the page, which then
// replaces it with the page's attributes, security and streams. A page with several hard
// links is rewritten in its own file instead, through a copy of its old text beside it.

#include "site/Messages.h"
#include "site/PageFile.h"
#include "site/PageRun.h"
#include "site/PageSteps.h"
#include "site/PageText.h"
#include "site/Reporter.h"
#include "site/WindowsFiles.h"

#include <algorithm>
#include <cerrno>
#include <cwchar>
#include <memory>
#include <string>

namespace linkveil {

namespace {

using messages::kReadFailed;

using page::Content;
using page::kMaxPageSize;
using page::Notify;
using page::Skipped;

using windows::FileFacts;
using windows::FileId;
using windows::Handle;

// The attributes a rewritten page keeps. Archive is set as well: the page changed, and
// backup programs must see that it did, as after any other program's write.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM
    | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE;

// The reason for a system error, never empty.
std::string Reason(DWORD error)
{
    return SystemReason(windows::ErrnoOf(error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE));
}

std::string LastReason()
{
    return Reason(::GetLastError());
}

// A page opened for reading: its path as given (long form), the path the system resolved
// it to (links followed), its handle and what the system says of it.
struct OpenPage
{
    using Id = FileId;
    using Stamp = FileFacts;

    std::wstring given;
    std::wstring place;
    bool resolved = false; // place is what the system resolved the page to
    Handle file;
    FileFacts facts;
};

// Read in pieces of this size: any size is one call to the system, but Wine copies large
// pieces at half the speed.
constexpr std::size_t kReadPiece = std::size_t(1) << 24;

// Opens the page for reading. "" or the reason it failed.
std::string OpenForReading(OpenPage& page)
{
    page.file = windows::OpenShared(page.given, GENERIC_READ);
    if (!page.file.valid())
        return LastReason();
    // Device names ("con.htm" on older systems) open too, and would block or never end.
    if (::GetFileType(page.file.get()) != FILE_TYPE_DISK)
        return messages::kNotRegularFile;
    if (!windows::FactsOf(page.file.get(), page.facts))
        return LastReason();
    if (page.facts.isFolder())
        return SystemReason(EISDIR);
    page.resolved = windows::FinalPath(page.file.get(), page.place);
    if (!page.resolved)
        page.place = page.given;
    return {};
}

// Reads the open page whole. "" or the reason it failed.
std::string ReadOpenPage(const OpenPage& page, std::string& bytes)
{
    // The system may give less than asked for.
    const auto readSome = [&](char* into, std::size_t room, std::size_t& got) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(room, kReadPiece));
        DWORD read = 0;
        if (!::ReadFile(page.file.get(), into, want, &read, nullptr))
            return LastReason();
        got = read;
        return std::string();
    };
    const std::string reason = page::ReadToEnd(page.facts.size, bytes, readSome);
    if (!reason.empty())
        return reason;
    // Written to while we read: what we hold may be half old, half new.
    FileFacts after;
    if (!windows::FactsOf(page.file.get(), after))
        return LastReason();
    if (!after.sameState(page.facts))
        return messages::kPageChanged;
    return {};
}

// What the file at `path` is now, if anything.
bool FactsAt(const std::wstring& path, FileFacts& facts)
{
    const Handle file = windows::OpenShared(path, FILE_READ_ATTRIBUTES);
    return file.valid() && windows::FactsOf(file.get(), facts);
}

// Whether the page at `place` is still as it was read.
bool Unchanged(const std::wstring& place, const FileFacts& expected)
{
    FileFacts now;
    return FactsAt(place, now) && now.sameState(expected);
}

// What would stop a write of `size` bytes over the page, found without writing: the same
// checks for a dry run and a real one, so both fail alike. "" when nothing does.
std::string WriteBlocker(const OpenPage& page, bool exists, std::uint64_t size)
{
    if (size > kMaxPageSize)
        return messages::kResultTooLarge;
    if (exists) {
        if (page.facts.attributes & FILE_ATTRIBUTE_READONLY)
            return SystemReason(EACCES);
        // Denied by its security, or held by a program that shares no writing.
        if (!windows::OpenShared(page.place, GENERIC_WRITE).valid())
            return LastReason();
    }
    return {};
}

// A new hidden file of ours beside the page, named after it with `tag`; its path goes to
// `path`. Invalid, with the system's error set, when it cannot be made.
Handle CreateBeside(const std::wstring& place, const wchar_t* tag, std::wstring& path)
{
    const std::wstring folder = windows::FolderOf(place);
    const std::wstring name = windows::NameOf(place);
    std::size_t limit = windows::kNameLimit;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring random = windows::RandomSuffix();
        path = folder + windows::BesideName(name, tag, random, limit);
        Handle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_HIDDEN, nullptr));
        const DWORD error = ::GetLastError();
        if (file.valid())
            return file;
        // File systems that count a name's limit in bytes (a share served from another
        // system; Wine's host, which then says the file is not found) can refuse a name of
        // 255 characters: shorter ones until it fits.
        const std::size_t fixed = 1 + std::wcslen(tag) + random.size();
        const bool tooLong = error == ERROR_FILENAME_EXCED_RANGE || error == ERROR_FILE_NOT_FOUND;
        if (tooLong && limit > fixed + 1) {
            limit = fixed + (std::min(limit, fixed + name.size()) - fixed) / 2;
            continue;
        }
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return file;
    }
    return Handle();
}

// Gives an open file its attributes and, unless 0, its creation time.
bool SetAttributes(HANDLE file, DWORD attributes, std::int64_t created)
{
    FILE_BASIC_INFO basic {};
    if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
        return false;
    basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (created != 0)
        basic.CreationTime.QuadPart = created;
    return ::SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Whether the system's replace can be used for these paths. Wine's (8.0) takes paths of
// MAX_PATH and more into a buffer of that size on its stack, and overruns it.
bool CanReplace(const std::wstring& place, const std::wstring& temp)
{
    return !windows::RunsOnWine() || (place.size() < MAX_PATH && temp.size() < MAX_PATH);
}

// Writes the new text to a hidden file beside the page, flushes it and puts it in the
// page's place; the page's attributes go with it. "" or the reason it failed.
std::string ReplaceBeside(const std::wstring& place, const Content& content, const OpenPage* page,
                          const FileFacts* expected, const PageFileOptions& options, const std::string& path,
                          FileId& written)
{
    std::wstring temp;
    Handle file = CreateBeside(place, L".lvtmp-", temp);
    if (!file.valid())
        return LastReason();
    const auto drop = [&](const std::string& why) {
        file.reset();
        ::DeleteFileW(temp.c_str());
        return why;
    };

    if (!windows::WriteAll(file.get(), content.text.data(), content.text.size(), 0)
        || !windows::WriteAll(file.get(), content.tail.data(), content.tail.size(), content.text.size()))
        return drop(LastReason());
    Notify(options, WriteStep::TemporaryWritten, path);
    const DWORD wanted
        = page ? (page->facts.attributes & kKeptAttributes) | FILE_ATTRIBUTE_ARCHIVE : FILE_ATTRIBUTE_ARCHIVE;
    // Where the page is not replaced by the system's replace, which keeps it, the new file
    // takes the page's creation time itself.
    const bool replace = page && CanReplace(place, temp);
    const std::int64_t created = page && !replace ? page->facts.created : 0;
    if (!::FlushFileBuffers(file.get()) || !SetAttributes(file.get(), wanted, created))
        return drop(LastReason());
    // The replace opens the new file itself, which must then be closed by us.
    file.reset();
    Notify(options, WriteStep::BeforeReplace, path);
    // Last look before the page is replaced: another program may have changed it meanwhile.
    if (expected && !Unchanged(place, *expected))
        return drop(messages::kPageChanged);
    // The replace keeps the page's creation time, security and other streams; a new file
    // must never take the place of one made meanwhile.
    const bool replaced = replace
        ? ::ReplaceFileW(place.c_str(), temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                         nullptr)
        : ::MoveFileExW(temp.c_str(), place.c_str(),
                        (page ? MOVEFILE_REPLACE_EXISTING : 0) | MOVEFILE_WRITE_THROUGH);
    if (!replaced)
        return drop(LastReason());
    FileFacts now;
    if (FactsAt(place, now)) {
        written = now.id;
        // Where the replace did not carry them over.
        if ((now.attributes & kKeptAttributes) != wanted)
            ::SetFileAttributesW(place.c_str(), wanted);
    }
    Notify(options, WriteStep::Written, path);
    return {};
}

// Rewrites the page in its own file, as editors do, for pages with several hard links,
// which a new file would split: the old text first goes to a flushed copy beside the page,
// then the new text (never shorter) over the old; a failure in between puts the old text
// back from the copy, and the copy goes. "" or the reason it failed.
std::string RewriteInPlace(const std::wstring& place, const Content& content, const FileFacts& expected,
                           const PageFileOptions& options, const std::string& path, FileId& written)
{
    const Handle target = windows::OpenShared(place, GENERIC_READ | GENERIC_WRITE);
    FileFacts facts;
    if (!target.valid() || !windows::FactsOf(target.get(), facts))
        return LastReason();
    if (!facts.sameState(expected))
        return messages::kPageChanged;

    std::wstring copy;
    Handle backup = CreateBeside(place, L".lvbak-", copy);
    if (!backup.valid())
        return LastReason();
    const bool saved
        = windows::CopyBytes(target.get(), backup.get(), facts.size) && ::FlushFileBuffers(backup.get());
    if (!saved || !Unchanged(place, expected)) {
        const std::string reason = saved ? std::string(messages::kPageChanged) : LastReason();
        backup.reset();
        ::DeleteFileW(copy.c_str());
        return reason;
    }
    Notify(options, WriteStep::BackupMade, path);

    const auto writeAt = [&](const char* data, std::size_t size, std::uint64_t at) {
        return windows::WriteAll(target.get(), data, size, at);
    };
    bool ok = page::WriteOver(content, options, path, writeAt);
    if (ok && content.size() < facts.size) {
        FILE_END_OF_FILE_INFO end {};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(content.size());
        ok = ::SetFileInformationByHandle(target.get(), FileEndOfFileInfo, &end, sizeof end) != 0;
    }
    ok = ok && ::FlushFileBuffers(target.get());
    if (!ok) {
        const std::string reason = LastReason();
        FILE_END_OF_FILE_INFO end {};
        end.EndOfFile.QuadPart = static_cast<LONGLONG>(facts.size);
        // A copy that could not be put back stays, so the old text is never lost.
        const bool restored = windows::CopyBytes(backup.get(), target.get(), facts.size)
            && ::SetFileInformationByHandle(target.get(), FileEndOfFileInfo, &end, sizeof end)
            && ::FlushFileBuffers(target.get());
        backup.reset();
        if (restored)
            ::DeleteFileW(copy.c_str());
        return reason;
    }
    backup.reset();
    ::DeleteFileW(copy.c_str());
    written = facts.id;
    Notify(options, WriteStep::Written, path);
    return {};
}

// Writes the new content of the page at its place; unless the file is new, `page` is the
// page as read. "" or the reason it failed.
std::string WriteAt(const OpenPage& page, bool exists, const Content& content, const FileFacts* expected,
                    const PageFileOptions& options, const std::string& path, FileId& written)
{
    if (exists && page.facts.links > 1)
        return RewriteInPlace(page.place, content, expected ? *expected : page.facts, options, path, written);
    return ReplaceBeside(page.place, content, exists ? &page : nullptr, expected, options, path, written);
}

FileId IdOf(const OpenPage& page)
{
    return page.facts.id;
}

std::string OpenNamed(OpenPage& page, const std::string& path)
{
    page.given = windows::LongPath(path);
    return OpenForReading(page);
}

// A file not found is a new file. The page is closed before anything is written.
std::string OpenToReplace(OpenPage& page, const std::string& path, bool& exists)
{
    std::string reason = OpenNamed(page, path);
    const DWORD error = ::GetLastError();
    exists = reason.empty();
    if (!exists && !page.file.valid() && (error == ERROR_FILE_NOT_FOUND)) {
        reason.clear(); // a new file
        page.place = page.given;
    }
    page.file.reset();
    return reason;
}

// Closed before anything is written, so nothing of ours holds the page's name.
FileFacts DoneReading(OpenPage& page)
{
    page.file.reset();
    return page.facts;
}

} // namespace

// ---------------------------------------------------------------------------------------

struct PageRun::State : page::RunState<OpenPage>
{
    using RunState::RunState;

    // The site folder of a whole-site run, as given and as the system resolved it.
    std::string siteRoot;
    std::wstring rootPlace;
    bool rootKnown = false;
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
    const auto readFailed = [&](const std::string& reason) {
        ShowErrorFormatted(s.reporter, kReadFailed, path, reason);
        return Outcome();
    };
    if (!s.rootKnown || s.siteRoot != siteRoot) {
        const Handle root = windows::OpenShared(windows::LongPath(siteRoot), FILE_READ_ATTRIBUTES);
        if (!root.valid() || !windows::FinalPath(root.get(), s.rootPlace))
            return readFailed(LastReason());
        s.siteRoot = siteRoot;
        s.rootKnown = true;
    }

    OpenPage page;
    page.given = windows::LongPath(path);
    const DWORD own = ::GetFileAttributesW(page.given.c_str());
    if (own == INVALID_FILE_ATTRIBUTES)
        return readFailed(LastReason());
    std::string reason = OpenForReading(page);
    // Links (and folders on the way swapped for links since the walk) lead nowhere
    // outside the site folder. The site folder is known by where the system resolves it
    // to, so a site reached through a link still holds its own pages.
    if (reason.empty()) {
        const bool link = (own & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        if (page.resolved ? !windows::PathInside(page.place, s.rootPlace) : link)
            return Skipped(messages::kSkippedOutsideLink);
    }
    return page::ProcessOpened(s, page, std::move(reason), path);
}

std::optional<std::string> ReadWholeFile(const std::string& path, Reporter& reporter)
{
    return page::ReadWhole<OpenPage>(path, reporter);
}

// A link is a reparse point, whose own attributes the system gives without following it.
bool PathExists(const std::string& path)
{
    return ::GetFileAttributesW(windows::LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string MakeFolder(const std::string& path)
{
    const std::wstring place = windows::LongPath(path);
    if (::CreateDirectoryW(place.c_str(), nullptr))
        return {};
    const DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS)
        return Reason(error);
    // Something is there: a folder, or a link to one, will do.
    const Handle there = windows::OpenShared(place, FILE_READ_ATTRIBUTES);
    FileFacts facts;
    if (there.valid() && windows::FactsOf(there.get(), facts) && facts.isFolder())
        return {};
    return SystemReason(ENOTDIR);
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, Reporter& reporter)
{
    return page::WriteWhole<OpenPage>(path, bytes, reporter);
}

} // namespace linkveil
