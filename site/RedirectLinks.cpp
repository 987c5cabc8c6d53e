/*
 * Ties one redirect folder to its map for listing and undo. Load reads the map file when the
 * folder has one, Target resolves an href written in a page to the address the map holds for it,
 * and NoteNames gathers the map's page names that any text it is handed still mentions. Clean uses
 * that gathered set: unnamed pages are removed, the map is rewritten with the rows still named (or
 * removed), CleanRules rebuilds the rules blocks of both rules files from those rows, and the
 * folder goes once nothing else is in it. Load must run first, and every NoteNames call must come
 * before Clean, because a name noted later protects nothing.
 */
#include "site/RedirectLinks.h"

#include "rewrite/Ascii.h"
#include "site/Messages.h"
#include "site/PageFile.h"
#include "site/Paths.h"
#include "site/RedirectText.h"
#include "site/Reporter.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace linkveil {

namespace {

namespace fs = std::filesystem;

// The two rules files CleanRules visits, in this order; each is looked for directly in the site
// root.
constexpr RulesFile kRulesFiles[2] = {RulesFile::Redirects, RulesFile::Htaccess};

// One path segment of a relative URL with its %XX escapes decoded; nothing for a broken escape.
std::optional<std::string> DecodeSegment(std::string_view segment)
{
    // Bytes other than '%' are copied; each "%XX" becomes one byte, so "a%20b" decodes to "a b"
    // within a single segment. A '%' without two hex digits after it, such as a trailing "%4",
    // makes the whole segment fail.
    std::string out;
    for (std::size_t at = 0; at < segment.size(); ++at) {
        if (segment[at] != '%') {
            out += segment[at];
            continue;
        }
        const int high = at + 1 < segment.size() ? HexDigitValue(segment[at + 1]) : -1;
        const int low = at + 2 < segment.size() ? HexDigitValue(segment[at + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits just consumed; the loop's ++at then moves past the second one.
        at += 2;
    }
    return out;
}

// The bytes a page name can hold before its ".html"; NoteNames walks back over these to find where
// a name begins.
bool IsNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

} // namespace

RedirectLinks::RedirectLinks(std::string siteRoot, std::string name, Reporter& reporter)
    : m_siteRoot(std::move(siteRoot))
    , m_name(std::move(name))
    , m_reporter(reporter)
{
}

std::string RedirectLinks::FolderPath() const
{
    // Plain concatenation with no separator inserted, so siteRoot must end in one or be empty.
    return m_siteRoot + m_name;
}

bool RedirectLinks::Load()
{
    // A missing map is not an error: the folder simply has no known redirect links, and m_hasMap
    // stays false so Clean will not touch it.
    const std::string path = FolderPath() + kSeparator + kRedirectMapName;
    if (!PathExists(path))
        return true;
    // On a read failure nothing more is reported here; m_reporter is handed to ReadWholeFile.
    const std::optional<std::string> text = ReadWholeFile(path, m_reporter);
    if (!text)
        return false;
    std::string problem;
    // Parse leaves m_map empty on damage and m_hasMap stays false, so Clean leaves this folder
    // alone.
    if (!m_map.Parse(*text, problem)) {
        ShowErrorFormatted(m_reporter, messages::kReadFailed, path, problem);
        return false;
    }
    m_hasMap = true;
    return true;
}

std::optional<std::string> RedirectLinks::Target(const std::string& pageFolder, std::string_view href) const
{
    // Only plain relative paths can name a map page: root-relative, query, fragment, scheme or
    // backslash hrefs are refused rather than resolved, as is every href when the map is empty.
    if (m_map.entries().empty() || href.empty() || href.front() == '/'
        || href.find_first_of("?#:\\") != std::string_view::npos)
        return std::nullopt;
    // The page's folders below the site folder, then the href's segments applied to them.
    std::vector<std::string> path;
    // Splits the page folder on both '/' and the platform separator, dropping the empty pieces
    // that doubled or trailing separators leave.
    for (std::size_t at = 0; at < pageFolder.size();) {
        std::size_t end = pageFolder.find_first_of(std::string("/") + kSeparator, at);
        if (end == std::string::npos)
            end = pageFolder.size();
        if (end > at)
            path.push_back(pageFolder.substr(at, end - at));
        at = end + 1;
    }
    // The <= lets a trailing '/' yield a final empty segment, which is then refused.
    for (std::size_t at = 0; at <= href.size();) {
        std::size_t end = href.find('/', at);
        if (end == std::string_view::npos)
            end = href.size();
        const std::optional<std::string> segment = DecodeSegment(href.substr(at, end - at));
        // Empty segments (from "//" or a trailing '/') and broken escapes mean the href is not a
        // map link.
        if (!segment || segment->empty())
            return std::nullopt;
        // A ".." at the site folder would climb above it, so such an href never names a map page.
        if (*segment == "..") {
            if (path.empty())
                return std::nullopt; // out of the site folder
            path.pop_back();
        } else if (*segment != ".") {
            path.push_back(*segment);
        }
        at = end + 1;
    }
    // The resolved path must be exactly this folder and one file in it. Example: page folder
    // "blog" and href "../go/shop-0123456789.html" give [blog], then [], then [go,
    // shop-0123456789.html]; with m_name "go" the map is asked for the second part.
    if (path.size() != 2 || path[0] != m_name)
        return std::nullopt;
    const std::string* address = m_map.AddressOf(path[1]);
    return address ? std::optional<std::string>(*address) : std::nullopt;
}

void RedirectLinks::NoteNames(std::string_view text)
{
    // With an empty map no name can match, so the scan is skipped.
    if (m_map.entries().empty())
        return;
    // Every name ends in ".html" after a run of a-z 0-9 "-", which no byte of a name precedes.
    constexpr std::string_view kExtension = ".html";
    // Every occurrence of ".html" is a candidate end; searching again from at + 1 finds each one
    // in turn.
    for (std::size_t at = text.find(kExtension); at != std::string_view::npos;
         at = text.find(kExtension, at + 1)) {
        std::size_t start = at;
        // Walks back over name bytes; upper-case letters, '/', quotes and the like stop it, so
        // "../go/shop-ab12.html" yields the candidate "shop-ab12.html".
        while (start > 0 && IsNameByte(text[start - 1]))
            --start;
        // Nothing before ".html" is a name byte, as in "/.html": no candidate.
        if (start == at)
            continue;
        std::string name(text.substr(start, at - start + kExtension.size()));
        // Only names the map holds are kept; m_named is a set, so repeated mentions collapse into
        // one.
        if (m_map.AddressOf(name))
            m_named.insert(std::move(name));
    }
}

bool RedirectLinks::Remove(const std::string& path, const char* what, const CleanOptions& options)
{
    std::error_code ec;
    // In a dry run nothing is removed but the callback still fires, so the listing matches a real
    // run. fs::remove returning false with no error code means the path was already gone, which
    // counts as success.
    if (!options.dryRun && !fs::remove(fs::path(path), ec) && ec) {
        ShowErrorFormatted(m_reporter, messages::kRemoveFailed, path, ec.message());
        return false;
    }
    if (options.removed)
        options.removed(path, what);
    return true;
}

bool RedirectLinks::Clean(const CleanOptions& options)
{
    // A folder without a map is not known to be Linkveil's: nothing in it, nor any rules, is touched.
    if (!m_hasMap)
        return true;
    const std::string folder = FolderPath();
    std::set<std::string> gone; // names in the folder removed (or that a dry run would remove)
    std::string keptText;
    // Rows whose page is still named are kept, rebuilt in map-line form so they can be parsed into
    // the new map below; the others have their page file removed.
    for (const auto& [name, address] : m_map.entries()) {
        if (m_named.count(name)) {
            keptText += name + "\t" + EscapeMapField(address) + "\n";
            continue;
        }
        const std::string path = folder + kSeparator + name;
        std::error_code ec;
        // symlink_status examines a link itself, not its target, so a symbolic link under a page
        // name is removed as a link. A missing file, or one that cannot be examined, is skipped
        // and its name stays out of gone.
        const fs::file_status status = fs::symlink_status(fs::path(path), ec);
        if (ec || status.type() == fs::file_type::not_found)
            continue;
        if (status.type() == fs::file_type::directory)
            continue; // not a page of ours
        if (!Remove(path, "redirect page", options))
            return false;
        // Recorded so the emptiness check below treats this name as gone even in a dry run, when
        // the file is still there.
        gone.insert(name);
    }

    RedirectMap kept;
    std::string problem;
    kept.Parse(keptText, problem); // rows of a map that parsed: cannot fail
    const std::string mapPath = folder + kSeparator + kRedirectMapName;
    // With no row kept the map file goes too; otherwise it is rewritten only when some rows were
    // dropped, so an unchanged map is never touched.
    if (kept.entries().empty()) {
        if (!Remove(mapPath, "redirect map", options))
            return false;
        gone.insert(kRedirectMapName);
    } else if (kept.entries().size() != m_map.entries().size()) {
        if (!options.dryRun && !WriteWholeFile(mapPath, kept.Text(), m_reporter))
            return false;
        if (options.written)
            options.written(mapPath, "redirect map");
    }
    // CleanRules rebuilds each rules file from the kept rows, so the rules of removed pages
    // disappear with them.
    if (!CleanRules(kept, options))
        return false;

    // The folder goes when nothing is left in it.
    std::error_code ec;
    bool empty = true;
    // Any entry not in gone means the folder would still hold something; names in gone count as
    // absent, so a dry run predicts the real outcome. An error while listing the folder leaves it
    // in place.
    for (fs::directory_iterator entry(fs::path(folder), ec), end; !ec && entry != end; entry.increment(ec)) {
        if (!gone.count(entry->path().filename().string())) {
            empty = false;
            break;
        }
    }
    if (ec || !empty)
        return true;
    return Remove(folder, "redirect folder", options);
}

bool RedirectLinks::CleanRules(const RedirectMap& kept, const CleanOptions& options)
{
    for (const RulesFile file : kRulesFiles) {
        // Rules files sit in the site root, not in the redirect folder; a missing one is skipped.
        const std::string path = m_siteRoot + RulesFileName(file);
        if (!PathExists(path))
            continue;
        const std::optional<std::string> existing = ReadWholeFile(path, m_reporter);
        if (!existing)
            return false;
        std::string problem;
        std::optional<std::string> text = WithoutRulesBlock(*existing, problem);
        // The block is rebuilt in place from the kept pages only when stripping it changed the
        // file and some rows stay; otherwise the stripped text stands.
        if (text && *text != *existing && !kept.entries().empty()) {
            // Some redirect pages stay: so do their rules.
            std::vector<std::string> lines;
            for (const auto& [name, address] : kept.entries()) {
                // RulesLine gives an empty line for addresses starting with "//", so those pages
                // keep no rule.
                std::string line = RulesLine(file, m_name, name, address);
                if (!line.empty())
                    lines.push_back(std::move(line));
            }
            text = WithRulesBlock(*existing, lines, problem);
        }
        // Either call can fail on a damaged marker block; the problem text it gives is reported
        // with the file's path.
        if (!text) {
            ShowErrorFormatted(m_reporter, messages::kWriteFailed, path, problem);
            return false;
        }
        if (*text == *existing)
            continue;
        // A file left with no text at all is removed rather than written empty.
        if (text->empty()) {
            if (!Remove(path, "redirect rules", options))
                return false;
            continue;
        }
        if (!options.dryRun && !WriteWholeFile(path, *text, m_reporter))
            return false;
        if (options.written)
            options.written(path, "redirect rules");
    }
    return true;
}

} // namespace linkveil
