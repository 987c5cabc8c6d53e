#pragma once
// The redirect folder as undo and listing see it: its map, only read, gives each redirect
// link its full address back; after a site undo, the redirect pages no page names any
// more go, with their map rows, their rules and, once empty, the folder.

#include "site/RedirectMap.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace linkveil {

class Reporter;

class RedirectLinks
{
public:
    // `siteRoot` ends in a separator or is "" (the current folder); `name` is one folder name.
    RedirectLinks(std::string siteRoot, std::string name, Reporter& reporter);

    // Reads the map when there is one: without it no redirect link is known. False after
    // a reported failure (a map that cannot be read or is damaged).
    bool Load();
    // Whether the folder holds a map (so it is Linkveil's, and a site run passes it over).
    bool HasMap() const { return m_hasMap; }

    // The full address of a redirect link: `href` as written in a page whose folder below
    // the site folder is `pageFolder` ("" for the site folder itself), resolved as a
    // browser does, when it leads to a page of the map; else nothing.
    std::optional<std::string> Target(const std::string& pageFolder, std::string_view href) const;

    // Notes each redirect page of the map that the text names anywhere, in a link or not,
    // so a page still named is never removed.
    void NoteNames(std::string_view text);

    struct CleanOptions
    {
        bool dryRun = false; // says what would go, removes and writes nothing
        // Called for each file or folder removed (or that a dry run would remove), with what it
        // is: "redirect page", "redirect map", "redirect folder", "redirect rules".
        std::function<void(const std::string& path, const char* what)> removed;
        // Called for the map or a rules file written anew (or that a dry run would write).
        std::function<void(const std::string& path, const char* what)> written;
    };
    // After a site undo: removes the redirect pages of the map no page names, their rows of
    // the map (the map itself when none is left), Linkveil's rules of them in _redirects and
    // .htaccess (the file when nothing else is left in it), and the folder when it is left
    // empty. False after a reported failure.
    bool Clean(const CleanOptions& options);

    std::string FolderPath() const;

private:
    bool CleanRules(const RedirectMap& kept, const CleanOptions& options);
    bool Remove(const std::string& path, const char* what, const CleanOptions& options);

    std::string m_siteRoot;
    std::string m_name;
    Reporter& m_reporter;
    RedirectMap m_map;
    bool m_hasMap = false;
    std::set<std::string> m_named;
};

} // namespace linkveil
