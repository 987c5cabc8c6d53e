#pragma once
// The Update run shared by the dialog and the command line: one page, or every page of the
// selected file's site, with the summary or failure reported through the reporter.
// The caller checks that a file is selected, stores its settings and shows a wait cursor.

#include "rewrite/AnchorList.h"
#include "site/SiteFileList.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace linkveil {

class Reporter;

struct UpdateOptions
{
    // Runs everything but writes no page; the summary says what would have been made.
    bool dryRun = false;
    // The opt-in link modes: short links, and "sponsored" added to each link's rel.
    bool shortLinks = false;
    bool sponsored = false;
    // The most items a site may list (files and folders); the dialog keeps the default.
    int maxItems = kMaxSiteEntries;
    // Called after each page that was handled, with its full path and rewrite count.
    std::function<void(const std::string& path, int count)> pageDone;
    // Called for each page of a whole-site run that is passed over, with its full path and
    // why: a link to a file outside the site folder, or a file already checked under
    // another name. Such pages are not counted.
    std::function<void(const std::string& path, const std::string& why)> pageSkipped;
    // Called as a whole-site run goes: pages done of pages to do, first with done 0. A page
    // passed over lowers the total, so that it ends equal to the pages checked.
    std::function<void(int done, int total)> progress;
    // Called for each folder a whole-site run leaves out because a folder of its name holds
    // one of the same name in the site folder (see SiteFileList::ReportLeftOutFolders).
    SiteFileList::LeftOutReport folderLeftOut;
    // Redirect pages: absolute affiliate links lead to pages in the folder of this name in
    // the site folder (the selected page's folder, also for a single page), which a site
    // run never walks into. "" for none; else one folder name (IsRedirectFolderName).
    std::string redirectFolder;
    // With redirectFolder: also the redirects as rules in the site folder's _redirects and
    // .htaccess, between Linkveil's marker lines.
    bool redirectRules = false;
    // Called for each redirect page, map or rules file written (or that a dry run would
    // write), with its path and what it is ("redirect page", "redirect map", "redirect rules").
    std::function<void(const std::string& path, const char* what)> fileWritten;
    // Takes out what earlier runs inserted instead of inserting, in every mode; the modes
    // above are then not used. Redirect links get their address back from the map of
    // redirectFolder ("" for "go"); without a map they are left alone. A whole-site undo
    // then removes the redirect pages no page names any more, their map rows (the map when
    // none is left), Linkveil's rules of them and, once empty, the folder.
    bool undo = false;
    // Undo: called for each anchor that carries inserted text but is left as it is, with
    // the page's path, the anchor's line (1-based) and why.
    std::function<void(const std::string& path, std::size_t line, const std::string& why)> anchorLeftAlone;
    // Undo: called for each redirect page, map, rules file or the folder removed (or that a
    // dry run would remove), with its path and what it is ("redirect page", "redirect map",
    // "redirect rules", "redirect folder"). A map or rules file written anew goes to fileWritten.
    std::function<void(const std::string& path, const char* what)> fileRemoved;
};

struct UpdateResult
{
    bool completed = false; // false: the run ended on a failure that has been reported
    int pagesChecked = 0;
    int updatesMade = 0;
    int pagesChanged = 0; // pages with at least one rewrite (written unless a dry run)
};

// Runs Update for a selected file. The summary goes to reporter.information, a failure
// to reporter.error, each once; a failure ends the run at once, and pages written before
// it stay written.
UpdateResult RunUpdateCore(const std::string& fileName, bool wholeSite, Reporter& reporter,
                           const UpdateOptions& options = {});

// The text of the information box that ends a completed run.
std::string UpdateSummary(bool wholeSite, int pagesChecked, int updatesMade, bool dryRun = false);
// The same for an undo: "N links restored" in place of the updates.
std::string UndoSummary(bool wholeSite, int pagesChecked, int linksRestored, bool dryRun = false);

// The redirect folder an undo or a listing reads when none is named.
inline constexpr char kDefaultRedirectFolder[] = "go";

struct SiteListOptions
{
    // Where redirect links lead: their full address comes from this folder's map ("" for "go").
    std::string redirectFolder;
    int maxItems = kMaxSiteEntries;
    // As UpdateOptions::pageSkipped and folderLeftOut.
    std::function<void(const std::string& path, const std::string& why)> pageSkipped;
    SiteFileList::LeftOutReport folderLeftOut;
};

struct PageAnchors
{
    std::string path; // as a run names it
    // The page's affiliate links in page order; a redirect link's fullAddress is the address
    // the map gives it, or its href as written when the map does not know it.
    std::vector<AnchorRecord> anchors;
};

struct SiteListing
{
    bool completed = false; // false: ended on a failure that has been reported
    std::vector<PageAnchors> pages; // every page checked, in the order a run takes them
};

// The affiliate links of one page, or of every page of its site, walked as an Update run
// walks them; nothing is written. Failures go to the reporter; there is no summary.
SiteListing ListSite(const std::string& fileName, bool wholeSite, Reporter& reporter,
                     const SiteListOptions& options = {});

} // namespace linkveil
