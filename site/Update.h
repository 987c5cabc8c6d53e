#pragma once
// The Update run shared by the dialog and the command line: one page, or every page of the
// selected file's site, with the summary or failure reported through the reporter.

#include <functional>
#include <string>

namespace linkveil {

class Reporter;

struct UpdateOptions
{
    bool dryRun = false;
    // Called after each page that was handled, with its full path and rewrite count.
    std::function<void(const std::string& path, int count)> pageDone;
    // Called as a whole-site run goes: pages done of pages to do.
    std::function<void(int done, int total)> progress;
};

struct UpdateResult
{
    bool completed = false; // false: the run ended on a reported failure (or a silent empty page)
    int pagesChecked = 0;
    int updatesMade = 0;
};

// Runs Update for a selected file (not empty). The summary goes to reporter.information,
// failures to reporter.error, each once.
UpdateResult RunUpdateCore(const std::string& fileName, bool wholeSite, Reporter& reporter,
                           const UpdateOptions& options = {});

} // namespace linkveil
