#pragma once
// The pages of one Update run: each file is processed once, whatever names lead to it, and
// a whole-site run follows no link out of its site folder.

#include "site/PageFile.h"

#include <memory>
#include <string>

namespace linkveil {

class Reporter;

class PageRun
{
public:
    PageRun(Reporter& reporter, PageFileOptions options);
    ~PageRun();
    PageRun(const PageRun&) = delete;
    PageRun& operator=(const PageRun&) = delete;

    struct Outcome
    {
        enum Kind { Checked, Skipped, Failed };
        Kind kind = Failed;
        int count = 0; // anchors rewritten, when checked
        std::string why; // when skipped
    };

    // One page named by its path, as ProcessPageFile takes it: a link is written through.
    Outcome Process(const std::string& path);

    // One page of the site below `siteRoot` (a folder ending in a separator, or "" for the
    // current folder), named by its path below it. Folders on the way are never links; a
    // page that is a link to a file outside the site folder is passed over. The site folder
    // is known by what it is, not by its path, so a site reached through a link still holds
    // its own pages. Messages name siteRoot + relative.
    Outcome ProcessInSite(const std::string& siteRoot, const std::string& relative);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace linkveil
