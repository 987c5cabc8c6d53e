#pragma once
// The redirect folder of one run: its map read at the start, a name for each absolute
// address the pages ask for, and the redirect pages, the map and the rules files written
// with the same safe replace as pages. Every failure is reported and ends the run.

#include "site/RedirectMap.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace linkveil {

class Reporter;

struct RedirectFolderOptions
{
    // Also keep Linkveil's block in the site folder's _redirects and .htaccess.
    bool rules = false;
    // Reads everything and says what would be written, but writes nothing.
    bool dryRun = false;
    // Called for each file written (or that a dry run would write), with its path and
    // what it is: "redirect page", "redirect map" or "redirect rules".
    std::function<void(const std::string& path, const char* what)> written;
};

class RedirectFolder
{
public:
    // `siteRoot` ends in a separator or is "" (the current folder); `name` is one folder name.
    RedirectFolder(std::string siteRoot, std::string name, Reporter& reporter, RedirectFolderOptions options);

    // Reads the map, and the rules files when they are kept. False after a reported
    // failure: a file that cannot be read, a damaged map, rules markers out of order.
    bool Load();

    // The href replacing the raw href value `fullAddress` in a page `depth` folders below
    // the site folder, or nothing (an address that is not absolute gets none).
    std::optional<std::string> Href(std::size_t depth, std::string_view fullAddress);

    // Writes the redirect pages of the names given out since the last call, then the map,
    // so no page written afterwards refers to a redirect page that is missing or unmapped.
    // False after a reported failure.
    bool Flush();

    // After the last page: every redirect page of the map that is missing or differs, the
    // map when it changed, and the rules files when they are kept and differ.
    bool Finish();

    std::string FolderPath() const { return m_siteRoot + m_name; }
    std::string MapPath() const;
    const RedirectMap& map() const { return m_map; }

private:
    bool WriteIfChanged(const std::string& path, const std::string& bytes, const char* what,
                        const std::optional<std::string>& existing, bool inFolder);
    bool WritePage(const std::string& file);
    bool EnsureFolder(const std::string& forPath);
    bool LoadRules(int index);

    std::string m_siteRoot;
    std::string m_name;
    Reporter& m_reporter;
    RedirectFolderOptions m_options;
    RedirectMap m_map;
    std::set<std::string> m_pending; // names given out and not yet written
    std::set<std::string> m_settled; // names whose page is known to be as it should be
    bool m_mapChanged = false;
    bool m_folderReady = false;
    std::optional<std::string> m_rules[2]; // the rules files as read; nothing when absent
};

} // namespace linkveil
