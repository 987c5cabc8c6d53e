#include "site/SiteFileList.h"

#include "rewrite/Ascii.h"
#include "site/Messages.h"
#include "site/Paths.h"
#include "site/Reporter.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#include "site/WindowsFiles.h"
#else
#include "site/PosixFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace linkveil {

namespace {

// An item of this name is never listed, whether file or folder. The odd name is kept
// letter for letter: sites set up for this program already hide items from the walk with it.
constexpr char kIgnoredName[] = "ziuwguywvrgsad.dat";

unsigned char SortKey(char c)
{
    if (c == kSeparator)
        return '\\';
    return static_cast<unsigned char>(LowerAscii(c));
}

// Folder names as the file system compares them: Windows ignores the case of A-Z.
bool SameFolderName(const std::string& a, const std::string& b)
{
#ifdef _WIN32
    return EqualIgnoringAsciiCase(a, b);
#else
    return a == b;
#endif
}

bool IsIgnoredName(const std::string& name)
{
    return EqualIgnoringAsciiCase(name, kIgnoredName);
}

#ifdef _WIN32

// The folders are read by their long paths, so that no path length limit applies; names
// come back in the system's code page, as the program holds every path.
class FileSystemLister : public FolderLister
{
public:
    void Start(const std::string& siteRoot) override { m_root = siteRoot; }

    int List(const std::string& relative, std::vector<FoundItem>& items) override
    {
        std::wstring folder = windows::LongPath(m_root + relative);
        if (folder.back() != L'\\')
            folder += L'\\';
        WIN32_FIND_DATAW found {};
        const HANDLE search = ::FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &found,
                                                 FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            // Nothing at all, not even "." and "..": an empty drive's root folder.
            if (error == ERROR_FILE_NOT_FOUND && IsFolder(folder))
                return 0;
            return windows::ErrnoOf(error);
        }
        DWORD error = ERROR_SUCCESS;
        for (;;) {
            items.push_back(FoundItem {windows::Narrow(found.cFileName), KindOf(folder, found)});
            if (!::FindNextFileW(search, &found)) {
                error = ::GetLastError();
                break;
            }
        }
        ::FindClose(search);
        return error == ERROR_NO_MORE_FILES ? 0 : windows::ErrnoOf(error);
    }

    bool Exists(const std::string& relative) override
    {
        return ::GetFileAttributesW(windows::LongPath(m_root + relative).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

private:
    static bool IsFolder(const std::wstring& path)
    {
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    static FoundKind KindOf(const std::wstring& folder, const WIN32_FIND_DATAW& found)
    {
        const bool link = found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            // A link to a folder (or a junction) could loop or lead out of the site.
            return link ? FoundKind::Other : FoundKind::Folder;
        if (!link)
            return FoundKind::File;
        // Only links to files count; a dangling link is no file.
        const windows::Handle target = windows::OpenShared(folder + found.cFileName, FILE_READ_ATTRIBUTES);
        windows::FileFacts facts;
        return target.valid() && windows::FactsOf(target.get(), facts) && !facts.isFolder()
            ? FoundKind::File
            : FoundKind::Other;
    }

    std::string m_root;
};

#else

using posix::Fd;

// The folders from the site root down to the one listed last, each open, so that every
// folder is opened from the one above it by name alone. A very deep tree keeps only the
// deepest few open and opens the others again when the walk climbs back to them.
class FileSystemLister : public FolderLister
{
public:
    void Start(const std::string& siteRoot) override
    {
        m_chain.clear();
        m_root = siteRoot;
    }

    int List(const std::string& relative, std::vector<FoundItem>& items) override
    {
        const int fd = Reach(relative);
        if (fd < 0)
            return errno != 0 ? errno : EIO;
        // Readable but not searchable: the names could be read, but nothing in it opened.
        if (::faccessat(fd, ".", X_OK, AT_EACCESS) != 0)
            return errno;
        DIR* dir = ::fdopendir(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!dir)
            return errno;
        ::rewinddir(dir);
        int error = 0;
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (!entry) {
                error = errno;
                break;
            }
            items.push_back(FoundItem {entry->d_name, KindOf(fd, *entry)});
        }
        ::closedir(dir);
        return error;
    }

    bool Exists(const std::string& relative) override
    {
        if (m_chain.empty() && Reach(std::string()) < 0)
            return false;
        struct stat st
        {
        };
        return ::fstatat(m_chain.front().fd.get(), relative.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

private:
    struct Link
    {
        std::string relative;
        Fd fd;
    };

    // Open folders beyond this many are closed, the site root's never.
    static constexpr std::size_t kKeepOpen = 64;

    static FoundKind KindOf(int folder, const dirent& entry)
    {
        unsigned char type = entry.d_type;
        struct stat st
        {
        };
        if (type == DT_UNKNOWN) {
            if (::fstatat(folder, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                return FoundKind::Other;
            type = S_ISDIR(st.st_mode) ? DT_DIR
                : S_ISREG(st.st_mode) ? DT_REG
                : S_ISLNK(st.st_mode) ? DT_LNK
                                      : DT_UNKNOWN;
        }
        switch (type) {
        case DT_DIR:
            return FoundKind::Folder;
        case DT_REG:
            return FoundKind::File;
        case DT_LNK:
            // A link to a folder could loop or lead out of the site, so only links to files count.
            return ::fstatat(folder, entry.d_name, &st, 0) == 0 && S_ISREG(st.st_mode) ? FoundKind::File
                                                                                       : FoundKind::Other;
        default:
            return FoundKind::Other;
        }
    }

    static bool Holds(const std::string& folder, const std::string& relative)
    {
        return folder.empty()
            || (relative.size() > folder.size() && relative.compare(0, folder.size(), folder) == 0
                && relative[folder.size()] == kSeparator);
    }

    // The open folder at chain index i, opened again from the nearest open one above if it
    // was closed.
    int Open(std::size_t i)
    {
        if (m_chain[i].fd.valid())
            return m_chain[i].fd.get();
        const std::size_t above = i - 1; // the root (index 0) is never closed
        const int parent = Open(above);
        if (parent < 0)
            return -1;
        const std::string& relative = m_chain[i].relative;
        const std::string name
            = relative.substr(m_chain[above].relative.empty() ? 0 : m_chain[above].relative.size() + 1);
        m_chain[i].fd = posix::OpenFolderForListing(parent, name);
        return m_chain[i].fd.get();
    }

    // The open folder at `relative`, reached from the deepest open folder above it.
    int Reach(const std::string& relative)
    {
        if (m_chain.empty()) {
            const Fd base = posix::OpenFolder(m_root);
            if (!base.valid())
                return -1;
            Fd root = posix::OpenFolderForListing(base.get(), ".");
            if (!root.valid())
                return -1;
            m_chain.push_back(Link {std::string(), std::move(root)});
        }
        if (relative.empty()) {
            m_chain.resize(1);
            return m_chain.front().fd.get();
        }
        while (m_chain.size() > 1 && !Holds(m_chain.back().relative, relative)
               && m_chain.back().relative != relative)
            m_chain.pop_back();
        if (m_chain.back().relative == relative)
            return Open(m_chain.size() - 1);
        // Down one folder at a time to `relative`.
        while (m_chain.back().relative != relative) {
            const std::string& above = m_chain.back().relative;
            const std::size_t start = above.empty() ? 0 : above.size() + 1;
            std::size_t end = relative.find(kSeparator, start);
            if (end == std::string::npos)
                end = relative.size();
            const int parent = Open(m_chain.size() - 1);
            if (parent < 0)
                return -1;
            Fd next = posix::OpenFolderForListing(parent, relative.substr(start, end - start));
            if (!next.valid())
                return -1;
            m_chain.push_back(Link {relative.substr(0, end), std::move(next)});
            if (m_chain.size() > kKeepOpen)
                m_chain[m_chain.size() - kKeepOpen].fd.reset();
        }
        return m_chain.back().fd.get();
    }

    std::string m_root;
    std::vector<Link> m_chain;
};

#endif

} // namespace

bool SiteEntryLess(const std::string& a, const std::string& b)
{
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char ka = SortKey(a[i]);
        const unsigned char kb = SortKey(b[i]);
        if (ka != kb)
            return ka < kb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

SiteFileList::SiteFileList(Reporter& reporter, int maxEntries, std::unique_ptr<FolderLister> lister)
    : m_reporter(reporter)
    , m_maxEntries(maxEntries)
    , m_lister(lister ? std::move(lister) : std::make_unique<FileSystemLister>())
{
}

SiteFileList::~SiteFileList() = default;

bool SiteFileList::ScanSite(const std::string& filePath)
{
    Reset(FolderOfPath(filePath));
    m_lister->Start(m_siteRoot);
    if (!ScanFolder(std::string()))
        return false;
    SortEntries();
    return true;
}

void SiteFileList::Reset(const std::string& siteRoot)
{
    m_entries.clear();
    m_entries.reserve(static_cast<std::size_t>(std::min(m_maxEntries, kMaxSiteEntries)));
    m_siteRoot = siteRoot;
}

bool SiteFileList::ScanFolder(const std::string& relative)
{
    std::vector<FoundItem> items;
    if (const int error = m_lister->List(relative, items)) {
        // Named as the user knows it, ending in a separator; an empty site root stands for
        // the current folder (a bare file name was selected).
        std::string folder = m_siteRoot + relative;
        if (folder.empty())
            folder = ".";
        if (folder.back() != kSeparator)
            folder += kSeparator;
        ShowErrorFormatted(m_reporter, messages::kScanFailed, folder, SystemReason(error));
        return false;
    }
    for (const FoundItem& item : items) {
        if (!AddFoundEntry(relative, item))
            return false;
    }
    return true;
}

bool SiteFileList::AddFoundEntry(const std::string& relative, const FoundItem& item)
{
    if (item.kind == FoundKind::Other)
        return true;
    const bool isFolder = item.kind == FoundKind::Folder;
    if (isFolder && (item.name == "." || item.name == ".."))
        return true;
    // Whatever its letter case, file or folder, with everything below it.
    if (IsIgnoredName(item.name))
        return true;
    if (isFolder && relative.empty() && !m_passOver.empty() && SameFolderName(item.name, m_passOver))
        return true;
    // Tested against the site root, not the folder being searched: a folder "b" anywhere
    // in the site is left out, with its contents, when <site root>b/b exists. Odd, but kept
    // as it is: existing sites rely on it, and a fairer test would make runs rewrite pages
    // they have always left alone.
    if (isFolder && m_lister->Exists(item.name + kSeparator + item.name)) {
        if (m_leftOut) {
            const std::string path = relative.empty() ? item.name : relative + kSeparator + item.name;
            m_leftOut(m_siteRoot + path + kSeparator, CountPages(path),
                      m_siteRoot + item.name + kSeparator + item.name);
        }
        return true;
    }

    if (count() >= m_maxEntries) {
        ShowErrorFormatted(m_reporter, messages::kTooManyFiles, {});
        return false;
    }

    std::string path = relative.empty() ? item.name : relative + kSeparator + item.name;
    m_entries.push_back(SiteFileEntry {path, isFolder});
    if (isFolder)
        return ScanFolder(path);
    return true;
}

int SiteFileList::CountPages(const std::string& relative)
{
    std::vector<FoundItem> items;
    if (m_lister->List(relative, items) != 0)
        return 0;
    int pages = 0;
    for (const FoundItem& item : items) {
        if (item.kind == FoundKind::Other || item.name == "." || item.name == ".."
            || IsIgnoredName(item.name))
            continue;
        const std::string path = relative + kSeparator + item.name;
        if (item.kind == FoundKind::Folder)
            pages += CountPages(path);
        else if (IsPageExtension(ExtensionOfPath(path)))
            ++pages;
    }
    return pages;
}

void SiteFileList::SortEntries()
{
    std::sort(m_entries.begin(), m_entries.end(), [](const SiteFileEntry& a, const SiteFileEntry& b) {
        return SiteEntryLess(a.relativePath, b.relativePath);
    });
}

} // namespace linkveil
