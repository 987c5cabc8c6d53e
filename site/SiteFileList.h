#pragma once
// The files and folders below a selected page's folder (the site root), listed by a
// depth-first walk and sorted by relative path without regard to letter case.

#include <string>
#include <vector>

namespace linkveil {

class Reporter;

constexpr int kMaxSiteEntries = 2000;

struct SiteFileEntry
{
    std::string relativePath; // below the site root, native separators, no leading separator
    bool isFolder = false;
};

// What a folder search delivers for one item.
enum class FoundKind {
    File,   // a regular file, or a link to one
    Folder, // a real folder, never a link to one
    Other,  // links to folders, dangling links, FIFOs, sockets, devices: never listed
};

struct FoundItem
{
    std::string name;
    FoundKind kind = FoundKind::File;
};

// The entry order: bytes compared unsigned after mapping A-Z to a-z, the separator compared
// as a backslash, so every platform sorts a site alike. Paths equal in that order fall back
// to their raw bytes, so case-sensitive file systems still get one fixed order.
bool SiteEntryLess(const std::string& a, const std::string& b);

class SiteFileList
{
public:
    // At most maxEntries items are listed; one more ends the scan with "There are too many files ...".
    explicit SiteFileList(Reporter& reporter, int maxEntries = kMaxSiteEntries);

    // Lists the folder that holds filePath. False after "Unable to scan folder ..." or
    // "There are too many files ..."; the list is then incomplete and unsorted.
    bool ScanSite(const std::string& filePath);

    // The steps of ScanSite, public so that a walk can be fed items in any order.
    void Reset(const std::string& siteRoot);
    // Adds a folder's items and, depth first, those of its subfolders.
    bool ScanFolder(std::string folder);
    // Filters one item found in `folder` (which ends in a separator), adds it, and
    // descends into it when it is a folder.
    bool AddFoundEntry(const std::string& folder, const FoundItem& item);
    void SortEntries();

    int count() const { return static_cast<int>(m_entries.size()); }
    const std::vector<SiteFileEntry>& entries() const { return m_entries; }
    // Ends in a separator, or is empty when the selected path has none.
    const std::string& siteRoot() const { return m_siteRoot; }

private:
    Reporter& m_reporter;
    int m_maxEntries;
    std::vector<SiteFileEntry> m_entries;
    std::string m_siteRoot;
};

} // namespace linkveil
