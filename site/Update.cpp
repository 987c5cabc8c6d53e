#include "site/Update.h"

#include "site/Messages.h"
#include "site/PageFile.h"
#include "site/PageRun.h"
#include "site/Paths.h"
#include "site/RedirectFolder.h"
#include "site/RedirectText.h"
#include "site/Reporter.h"
#include "site/SiteFileList.h"

#include <memory>
#include <vector>

namespace linkveil {

namespace {

// The pages of the site in list order, as paths below the site root.
std::vector<std::string> SitePages(const SiteFileList& list)
{
    std::vector<std::string> pages;
    for (const SiteFileEntry& entry : list.entries()) {
        if (!entry.isFolder && IsPageExtension(ExtensionOfPath(entry.relativePath)))
            pages.push_back(entry.relativePath);
    }
    return pages;
}

// The folder named when a site holds no page: without its trailing separator, except for
// the file system's root, which would otherwise be named by an empty text.
std::string FolderForMessage(const std::string& fileName)
{
    std::string folder = FolderOfPathNoSlash(fileName);
    if (folder.empty())
        folder = FolderOfPath(fileName);
    return folder;
}

// The number of folders between the site folder and a page below it.
std::size_t FolderDepth(const std::string& relative)
{
    std::size_t depth = 0;
    for (std::string folder = FolderOfPathNoSlash(relative); !folder.empty();
         folder = FolderOfPathNoSlash(folder))
        ++depth;
    return depth;
}

} // namespace

bool IsPageExtension(const std::string& extension)
{
    return extension == ".htm" || extension == ".html" || extension == ".php";
}

std::string UpdateSummary(bool wholeSite, int pagesChecked, int updatesMade, bool dryRun)
{
    std::string text;
    if (wholeSite) {
        text = pagesChecked == 1 ? std::string("1 web page checked\n\n")
                                 : std::to_string(pagesChecked) + " web pages checked\n\n";
    }
    if (dryRun) {
        if (updatesMade == 0)
            text += "No updates would be made";
        else if (updatesMade == 1)
            text += "1 update would be made";
        else
            text += std::to_string(updatesMade) + " updates would be made";
    } else {
        if (updatesMade == 0)
            text += "No updates made";
        else if (updatesMade == 1)
            text += "1 update made";
        else
            text += std::to_string(updatesMade) + " updates made";
    }
    return text;
}

UpdateResult RunUpdateCore(const std::string& fileName, bool wholeSite, Reporter& reporter,
                           const UpdateOptions& options)
{
    UpdateResult result;
    // The dialog and the command line refuse an empty name first; an empty name here would
    // otherwise list the current folder.
    if (fileName.empty()) {
        reporter.error("No page file was given");
        return result;
    }
    if (!options.redirectFolder.empty() && !IsRedirectFolderName(options.redirectFolder)) {
        reporter.error("The redirect folder must be one folder name, not \"" + options.redirectFolder + "\"");
        return result;
    }

    // The site folder: the selected page's.
    std::string siteRoot = FolderOfPath(fileName);
    std::unique_ptr<RedirectFolder> redirects;
    std::size_t depth = 0; // of the page being processed, below the site folder
    PageFileOptions pageOptions;
    pageOptions.dryRun = options.dryRun;
    pageOptions.shortLinks = options.shortLinks;
    pageOptions.sponsored = options.sponsored;
    if (!options.redirectFolder.empty()) {
        RedirectFolderOptions folderOptions;
        folderOptions.rules = options.redirectRules;
        folderOptions.dryRun = options.dryRun;
        folderOptions.written = options.fileWritten;
        redirects
            = std::make_unique<RedirectFolder>(siteRoot, options.redirectFolder, reporter, folderOptions);
        if (!redirects->Load())
            return result;
        pageOptions.redirect = [&](std::string_view fullAddress) {
            return redirects->Href(depth, fullAddress);
        };
        pageOptions.beforeWrite = [&](const std::string&) { return redirects->Flush(); };
    }
    PageRun run(reporter, pageOptions);
    const auto handle = [&](const std::string& path, const PageRun::Outcome& outcome) {
        if (outcome.kind == PageRun::Outcome::Failed)
            return false;
        if (outcome.kind == PageRun::Outcome::Skipped) {
            if (options.pageSkipped)
                options.pageSkipped(path, outcome.why);
            return true;
        }
        const int count = outcome.count;
        result.pagesChecked += 1;
        result.updatesMade += count;
        if (count > 0)
            result.pagesChanged += 1;
        if (options.pageDone)
            options.pageDone(path, count);
        return true;
    };

    if (!wholeSite) {
        // The selected file is processed whatever its extension.
        if (!handle(fileName, run.Process(fileName)))
            return result;
    } else {
        std::vector<std::string> pages;
        {
            SiteFileList list(reporter, options.maxItems);
            list.PassOverRootFolder(options.redirectFolder);
            if (!list.ScanSite(fileName))
                return result;
            pages = SitePages(list);
            siteRoot = list.siteRoot();
        }
        if (pages.empty()) {
            ShowErrorFormatted(reporter, messages::kNoPages, FolderForMessage(fileName));
            return result;
        }
        const int total = static_cast<int>(pages.size());
        if (options.progress)
            options.progress(0, total);
        for (int i = 0; i < total; ++i) {
            depth = FolderDepth(pages[i]);
            if (!handle(siteRoot + pages[i], run.ProcessInSite(siteRoot, pages[i])))
                return result;
            if (options.progress)
                options.progress(i + 1, total);
        }
    }

    if (redirects && !redirects->Finish())
        return result;
    result.completed = true;
    reporter.information(UpdateSummary(wholeSite, result.pagesChecked, result.updatesMade, options.dryRun));
    return result;
}

} // namespace linkveil
