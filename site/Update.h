#pragma once
// The Update run shared by the dialog and the command line: one page, or every page of the
// selected file's site, with the summary or failure reported through the reporter.
// The caller checks that a file is selected, stores its settings and shows a wait cursor.

#include "site/SiteFileList.h"

#include <functional>
#include <string>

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
    // Called as a whole-site run goes: pages done of pages to do, first with done 0.
    std::function<void(int done, int total)> progress;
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
    // Takes out what earlier runs inserted instead (the redirect map read from redirectFolder).
    bool undo = false;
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

// True for ".htm", ".html" and ".php" exactly (ExtensionOfPath has lower-cased it).
bool IsPageExtension(const std::string& extension);

// The text of the information box that ends a completed run.
std::string UpdateSummary(bool wholeSite, int pagesChecked, int updatesMade, bool dryRun = false);

} // namespace linkveil
