#include "site/Update.h"

#include "site/Messages.h"
#include "site/PageFile.h"
#include "site/PageRun.h"
#include "site/Paths.h"
#include "site/RedirectFolder.h"
#include "site/RedirectLinks.h"
#include "site/RedirectText.h"
#include "site/Reporter.h"
#include "site/SiteFileList.h"

#include <memory>
#include <optional>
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

// How a site run lists its pages.
struct WalkOptions
{
    int maxItems = kMaxSiteEntries;
    std::string passOver; // a folder directly in the site folder that is not walked
    std::function<void(int done, int total)> progress;
    SiteFileList::LeftOutReport folderLeftOut;
};

// Walks the pages of a run through `run`: the selected file, or every page of its site.
// `starting` gets each page's folder below the site folder ("" for the site folder) before
// it is processed; `handle` gets its outcome and ends the walk by returning false. The site
// folder is set when the site has been listed. False when the walk did not complete.
bool WalkPages(const std::string& fileName, bool wholeSite, Reporter& reporter, const WalkOptions& walk,
               PageRun& run, std::string& siteRoot,
               const std::function<void(const std::string& folder)>& starting,
               const std::function<bool(const std::string& path, const PageRun::Outcome& outcome)>& handle)
{
    if (!wholeSite) {
        // The selected file is processed whatever its extension.
        starting(std::string());
        return handle(fileName, run.Process(fileName));
    }
    std::vector<std::string> pages;
    {
        SiteFileList list(reporter, walk.maxItems);
        list.PassOverRootFolder(walk.passOver);
        list.ReportLeftOutFolders(walk.folderLeftOut);
        if (!list.ScanSite(fileName))
            return false;
        pages = SitePages(list);
        siteRoot = list.siteRoot();
    }
    if (pages.empty()) {
        ShowErrorFormatted(reporter, messages::kNoPages, FolderForMessage(fileName));
        return false;
    }
    // A page passed over (a second name of a page checked, a link out of the site) is no
    // page checked: the total drops by one, so that it ends equal to the pages checked.
    int total = static_cast<int>(pages.size());
    if (walk.progress)
        walk.progress(0, total);
    for (std::size_t i = 0; i < pages.size(); ++i) {
        starting(FolderOfPathNoSlash(pages[i]));
        const PageRun::Outcome outcome = run.ProcessInSite(siteRoot, pages[i]);
        if (!handle(siteRoot + pages[i], outcome))
            return false;
        if (outcome.kind == PageRun::Outcome::Skipped)
            --total;
        if (walk.progress)
            walk.progress(static_cast<int>(i + 1) - (static_cast<int>(pages.size()) - total), total);
    }
    return true;
}

// The redirect folder an undo or a listing reads, after the name was checked.
std::string FolderToRead(const std::string& named)
{
    return named.empty() ? std::string(kDefaultRedirectFolder) : named;
}

bool CheckFolderName(const std::string& name, Reporter& reporter)
{
    if (name.empty() || IsRedirectFolderName(name))
        return true;
    reporter.error("The redirect folder must be one folder name, not \"" + name + "\"");
    return false;
}

} // namespace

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

std::string UndoSummary(bool wholeSite, int pagesChecked, int linksRestored, bool dryRun)
{
    std::string text;
    if (wholeSite) {
        text = pagesChecked == 1 ? std::string("1 web page checked\n\n")
                                 : std::to_string(pagesChecked) + " web pages checked\n\n";
    }
    if (linksRestored == 0)
        text += "No links";
    else if (linksRestored == 1)
        text += "1 link";
    else
        text += std::to_string(linksRestored) + " links";
    return text + (dryRun ? " would be restored" : " restored");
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
    if (!CheckFolderName(options.redirectFolder, reporter))
        return result;

    // The site folder: the selected page's.
    std::string siteRoot = FolderOfPath(fileName);
    std::unique_ptr<RedirectFolder> redirects;
    std::unique_ptr<RedirectLinks> links;
    std::size_t depth = 0; // of the page being processed, below the site folder
    std::string pageFolder; // the same as a path
    std::string passOver = options.redirectFolder;
    PageFileOptions pageOptions;
    pageOptions.dryRun = options.dryRun;
    if (options.undo) {
        const std::string folder = FolderToRead(options.redirectFolder);
        links = std::make_unique<RedirectLinks>(siteRoot, folder, reporter);
        if (!links->Load())
            return result;
        // A folder "go" that Linkveil did not make may hold the user's own pages.
        if (links->HasMap())
            passOver = folder;
        pageOptions.undo = true;
        pageOptions.redirectTarget = [&](std::string_view href) { return links->Target(pageFolder, href); };
        if (options.anchorLeftAlone) {
            pageOptions.leftAlone = [&](const std::string& path, std::size_t line, std::string_view why) {
                options.anchorLeftAlone(path, line, std::string(why));
            };
        }
        // Only a whole-site run sees every page that may still name a redirect page.
        if (wholeSite)
            pageOptions.textDone = [&](const std::string&, std::string_view text) { links->NoteNames(text); };
    } else {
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
            pageOptions.redirect
                = [&](std::string_view fullAddress) { return redirects->Href(depth, fullAddress); };
            pageOptions.beforeWrite = [&](const std::string&) { return redirects->Flush(); };
        }
    }
    PageRun run(reporter, pageOptions);
    const auto starting = [&](const std::string& folder) {
        pageFolder = folder;
        depth = FolderDepth(folder.empty() ? folder : folder + kSeparator);
    };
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
    WalkOptions walk;
    walk.maxItems = options.maxItems;
    walk.passOver = passOver;
    walk.progress = options.progress;
    walk.folderLeftOut = options.folderLeftOut;
    if (!WalkPages(fileName, wholeSite, reporter, walk, run, siteRoot, starting, handle))
        return result;

    if (redirects && !redirects->Finish())
        return result;
    if (links && wholeSite) {
        RedirectLinks::CleanOptions clean;
        clean.dryRun = options.dryRun;
        clean.removed = options.fileRemoved;
        clean.written = options.fileWritten;
        if (!links->Clean(clean))
            return result;
    }
    result.completed = true;
    reporter.information(
        options.undo ? UndoSummary(wholeSite, result.pagesChecked, result.updatesMade, options.dryRun)
                     : UpdateSummary(wholeSite, result.pagesChecked, result.updatesMade, options.dryRun));
    return result;
}

SiteListing ListSite(const std::string& fileName, bool wholeSite, Reporter& reporter,
                     const SiteListOptions& options)
{
    SiteListing listing;
    if (fileName.empty()) {
        reporter.error("No page file was given");
        return listing;
    }
    if (!CheckFolderName(options.redirectFolder, reporter))
        return listing;
    std::string siteRoot = FolderOfPath(fileName);
    const std::string folder = FolderToRead(options.redirectFolder);
    RedirectLinks links(siteRoot, folder, reporter);
    if (!links.Load())
        return listing;
    const std::string passOver = links.HasMap() || !options.redirectFolder.empty() ? folder : std::string();

    std::string pageFolder;
    PageFileOptions pageOptions;
    pageOptions.readOnly = true;
    pageOptions.textDone = [&](const std::string& path, std::string_view text) {
        PageAnchors page;
        page.path = path;
        ListOptions list;
        list.php = ExtensionOfPath(path) == ".php";
        page.anchors = ListAnchors(text, list);
        for (AnchorRecord& anchor : page.anchors) {
            if (anchor.state != AnchorState::Redirect)
                continue;
            if (std::optional<std::string> address = links.Target(pageFolder, anchor.fullAddress))
                anchor.fullAddress = std::move(*address);
        }
        listing.pages.push_back(std::move(page));
    };
    PageRun run(reporter, pageOptions);
    const auto starting = [&](const std::string& folder) { pageFolder = folder; };
    const auto handle = [&](const std::string& path, const PageRun::Outcome& outcome) {
        if (outcome.kind == PageRun::Outcome::Failed)
            return false;
        // A page passed over is never read, so it is not listed.
        if (outcome.kind == PageRun::Outcome::Skipped && options.pageSkipped)
            options.pageSkipped(path, outcome.why);
        return true;
    };
    WalkOptions walk;
    walk.maxItems = options.maxItems;
    walk.passOver = passOver;
    walk.folderLeftOut = options.folderLeftOut;
    listing.completed = WalkPages(fileName, wholeSite, reporter, walk, run, siteRoot, starting, handle);
    return listing;
}

} // namespace linkveil
