#pragma once
// The files and folders below a selected page's folder (the site root), listed by a
// depth-first walk and sorted by relative path without regard to letter case.

#include <functional>
#include <memory>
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
    File, // a regular file, or a link to one
    Folder, // a real folder, never a link to one
    Other, // links to folders, dangling links, FIFOs, sockets, devices: never listed
};

struct FoundItem
{
    std::string name;
    FoundKind kind = FoundKind::File;
};

// What the walk reads a folder tree through. The walk asks for the folders depth first,
// each after the folder that holds it.
class FolderLister
{
public:
    virtual ~FolderLister() = default;
    // Starts at the site root (ending in a separator, or "" for the current folder).
    virtual void Start(const std::string& siteRoot) = 0;
    // The items of the folder `relative` below the site root ("" for the root), in any
    // order, "." and ".." among them or not. 0, or the errno value of the failure.
    virtual int List(const std::string& relative, std::vector<FoundItem>& items) = 0;
    // Whether anything is at `relative` below the site root (a last link not followed).
    virtual bool Exists(const std::string& relative) = 0;
};

// The entry order: bytes compared unsigned after mapping A-Z to a-z, the separator compared
// as a backslash, so every platform sorts a site alike. Paths equal in that order fall back
// to their raw bytes, so case-sensitive file systems still get one fixed order.
bool SiteEntryLess(const std::string& a, const std::string& b);

class SiteFileList
{
public:
    // At most maxEntries items are listed; one more ends the scan with "There are too many
    // files ...". The folders are read through `lister`, by default the file system's.
    explicit SiteFileList(Reporter& reporter, int maxEntries = kMaxSiteEntries,
                          std::unique_ptr<FolderLister> lister = nullptr);
    ~SiteFileList();

    // A folder of this name directly in the site folder is passed over with everything in
    // it (Linkveil's redirect folder, whose pages are its own). "" for none.
    void PassOverRootFolder(const std::string& name) { m_passOver = name; }

    // A folder NAME anywhere in the site is left out, with everything in it, when NAME/NAME
    // exists in the site folder. `report` hears of each one: the folder's path and the twin's
    // (both with the site root in front), and how many pages the folder holds at any depth.
    using LeftOutReport = std::function<void(const std::string& folder, int pages, const std::string& twin)>;
    void ReportLeftOutFolders(LeftOutReport report) { m_leftOut = std::move(report); }

    // Lists the folder that holds filePath. False after "Unable to scan folder ..." or
    // "There are too many files ..."; the list is then incomplete and unsorted.
    bool ScanSite(const std::string& filePath);

    int count() const { return static_cast<int>(m_entries.size()); }
    const std::vector<SiteFileEntry>& entries() const { return m_entries; }
    // Ends in a separator, or is empty when the selected path has none.
    const std::string& siteRoot() const { return m_siteRoot; }

private:
    void Reset(const std::string& siteRoot);
    // Adds the items of the folder `relative` below the site root and, depth first, those of its subfolders.
    bool ScanFolder(const std::string& relative);
    // Filters one item found in the folder `relative`, adds it, and descends into it when it is a folder.
    bool AddFoundEntry(const std::string& relative, const FoundItem& item);
    void SortEntries();
    // The pages in the folder `relative` and below it, as far as they can be listed.
    int CountPages(const std::string& relative);

    Reporter& m_reporter;
    int m_maxEntries;
    std::unique_ptr<FolderLister> m_lister;
    std::vector<SiteFileEntry> m_entries;
    std::string m_siteRoot;
    std::string m_passOver;
    LeftOutReport m_leftOut;
};

} // namespace linkveil
