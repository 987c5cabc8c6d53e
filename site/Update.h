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
    // The link modes, all off by default: the output then stays what the plain pass makes.
    bool shortLinks = false; // the href shows the short address; the full one comes back on use
    bool sponsored = false; // "sponsored" joins the rel of every rewritten link
    std::string redirectFolder; // redirect pages in this folder of the site folder; empty: off
    bool redirectRules = false; // also rules for the host's own redirects beside the redirect pages
    bool undo = false; // takes out what earlier runs inserted (their map in redirectFolder)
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
