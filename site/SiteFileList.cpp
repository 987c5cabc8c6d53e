#include "site/SiteFileList.h"

#include "site/Messages.h"
#include "site/Paths.h"
#include "site/Reporter.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace linkveil {

namespace {

// An item of this name is never listed, whether file or folder.
constexpr char kIgnoredName[] = "ziuwguywvrgsad.dat";

unsigned char SortKey(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z')
        return static_cast<unsigned char>(byte - 'A' + 'a');
    if (c == kSeparator)
        return '\\';
    return byte;
}

bool IsIgnoredName(const std::string& name)
{
    if (name.size() != sizeof(kIgnoredName) - 1)
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != kIgnoredName[i])
            return false;
    }
    return true;
}

FoundKind KindOf(const fs::directory_entry& entry)
{
    std::error_code ec;
    const fs::file_status own = entry.symlink_status(ec);
    if (ec)
        return FoundKind::Other;
    if (fs::is_directory(own))
        return FoundKind::Folder;
    if (fs::is_regular_file(own))
        return FoundKind::File;
    if (fs::is_symlink(own)) {
        // A link to a folder could loop or lead out of the site, so only links to files count.
        const fs::file_status target = entry.status(ec);
        if (!ec && fs::is_regular_file(target))
            return FoundKind::File;
    }
    return FoundKind::Other;
}

bool PathExists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(fs::path(path), ec));
}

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

SiteFileList::SiteFileList(Reporter& reporter, int maxEntries)
    : m_reporter(reporter)
    , m_maxEntries(maxEntries)
{
}

bool SiteFileList::ScanSite(const std::string& filePath)
{
    Reset(FolderOfPath(filePath));
    if (!ScanFolder(m_siteRoot))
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

bool SiteFileList::ScanFolder(std::string folder)
{
    // An empty folder text stands for the current folder (a bare file name was selected);
    // appending a separator would turn it into the file system's root.
    if (!folder.empty() && folder.back() != kSeparator)
        folder += kSeparator;
    const fs::path searched = folder.empty() ? fs::path(".") : fs::path(folder);
    const auto fail = [&] {
        ShowErrorFormatted(m_reporter, messages::kScanFailed,
                           folder.empty() ? std::string(".") + kSeparator : folder);
        return false;
    };

    std::error_code ec;
    fs::directory_iterator it(searched, ec);
    if (ec)
        return fail();
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (!AddFoundEntry(folder, FoundItem{it->path().filename().string(), KindOf(*it)}))
            return false;
    }
    // A search cut short by a read error would silently drop pages from the run.
    if (ec)
        return fail();
    return true;
}

bool SiteFileList::AddFoundEntry(const std::string& folder, const FoundItem& item)
{
    if (item.kind == FoundKind::Other)
        return true;
    const bool isFolder = item.kind == FoundKind::Folder;
    if (isFolder && (item.name == "." || item.name == ".."))
        return true;
    if (IsIgnoredName(item.name))
        return true;
    // Tested against the site root, not the folder being searched: a folder "b" anywhere
    // in the site is left out, with its contents, when <site root>b/b exists.
    if (isFolder && PathExists(m_siteRoot + item.name + kSeparator + item.name))
        return true;

    if (count() >= m_maxEntries) {
        ShowErrorFormatted(m_reporter, messages::kTooManyFiles, {});
        return false;
    }

    const std::string fullPath = folder + item.name;
    const std::size_t rootLength = std::min(m_siteRoot.size(), fullPath.size());
    m_entries.push_back(SiteFileEntry{fullPath.substr(rootLength), isFolder});

    if (isFolder)
        return ScanFolder(fullPath);
    return true;
}

void SiteFileList::SortEntries()
{
    std::sort(m_entries.begin(), m_entries.end(), [](const SiteFileEntry& a, const SiteFileEntry& b) {
        return SiteEntryLess(a.relativePath, b.relativePath);
    });
}

} // namespace linkveil
