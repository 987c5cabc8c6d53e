/*
 * Tracks one run's redirect folder. Load reads the map and, when rules are kept, both rules files.
 * Href gets a map name for each address and queues any name whose page this run has not yet
 * checked. Flush writes the queued pages and then the map, and Finish queues every unchecked map
 * entry, flushes and rebuilds the rules blocks. m_pending and m_settled decide which pages still
 * need comparing, and m_rules holds the rules files as read for Finish. The folder is created only
 * at the first write outside a dry run.
 */
#include "site/RedirectFolder.h"

#include "site/Messages.h"
#include "site/PageFile.h"
#include "site/Paths.h"
#include "site/RedirectText.h"
#include "site/Reporter.h"

#include <vector>

namespace linkveil {

namespace {

// Index i here matches index i of m_rules.
constexpr RulesFile kRulesFiles[2] = {RulesFile::Redirects, RulesFile::Htaccess};

// Takes what a quiet read reports: a page of ours that cannot be read is simply written anew.
class SilentReporter : public Reporter
{
public:
    void error(const std::string&) override { }
    void information(const std::string&) override { }
    bool question(const std::string&) override { return false; }
};

} // namespace

RedirectFolder::RedirectFolder(std::string siteRoot, std::string name, Reporter& reporter,
                               RedirectFolderOptions options)
    : m_siteRoot(std::move(siteRoot))
    , m_name(std::move(name))
    , m_reporter(reporter)
    , m_options(std::move(options))
{
}

std::string RedirectFolder::MapPath() const
{
    return FolderPath() + kSeparator + kRedirectMapName;
}

bool RedirectFolder::Load()
{
    const std::string path = MapPath();
    // A missing map is read as an empty one.
    if (PathExists(path)) {
        const std::optional<std::string> text = ReadWholeFile(path, m_reporter);
        if (!text)
            return false;
        std::string problem;
        if (!m_map.Parse(*text, problem)) {
            ShowErrorFormatted(m_reporter, messages::kReadFailed, path, problem);
            return false;
        }
    }
    if (m_options.rules) {
        for (int i = 0; i < 2; ++i) {
            if (!LoadRules(i))
                return false;
        }
    }
    return true;
}

bool RedirectFolder::LoadRules(int index)
{
    const std::string path = m_siteRoot + RulesFileName(kRulesFiles[index]);
    if (!PathExists(path))
        return true;
    m_rules[index] = ReadWholeFile(path, m_reporter);
    if (!m_rules[index])
        return false;
    // Checked now, so that a file that cannot take the block stops the run before any page is written.
    std::string problem;
    // The block is built with no lines only to check the file's markers; the text is dropped.
    if (!WithRulesBlock(*m_rules[index], {}, problem)) {
        ShowErrorFormatted(m_reporter, messages::kWriteFailed, path, problem);
        return false;
    }
    return true;
}

std::optional<std::string> RedirectFolder::Href(std::size_t depth, std::string_view fullAddress)
{
    const std::size_t before = m_map.entries().size();
    const std::optional<std::string> name = m_map.NameFor(fullAddress);
    if (!name)
        return std::nullopt;
    // A new address makes NameFor add an entry, so a grown entry count shows the map changed. For
    // example, 3 entries before and 4 after means a new name whose page and the map must both be
    // written.
    if (m_map.entries().size() != before) {
        m_mapChanged = true;
        m_pending.insert(*name);
    } else if (!m_settled.count(*name)) {
        // A name from the map whose page this run has not looked at yet.
        m_pending.insert(*name);
    }
    return RedirectHref(depth, m_name, *name);
}

bool RedirectFolder::EnsureFolder(const std::string& forPath)
{
    // A dry run never creates the folder, yet its writes are still reported.
    if (m_folderReady || m_options.dryRun)
        return true;
    const std::string reason = MakeFolder(FolderPath());
    if (!reason.empty()) {
        ShowErrorFormatted(m_reporter, messages::kWriteFailed, forPath, reason);
        return false;
    }
    m_folderReady = true;
    return true;
}

bool RedirectFolder::WriteIfChanged(const std::string& path, const std::string& bytes, const char* what,
                                    const std::optional<std::string>& existing, bool inFolder)
{
    // An identical file is neither written nor reported. With no existing text, as for the map, it
    // always is.
    if (existing && *existing == bytes)
        return true;
    if (inFolder && !EnsureFolder(path))
        return false;
    if (!m_options.dryRun && !WriteWholeFile(path, bytes, m_reporter))
        return false;
    if (m_options.written)
        m_options.written(path, what);
    return true;
}

bool RedirectFolder::WritePage(const std::string& file)
{
    const std::string path = FolderPath() + kSeparator + file;
    std::optional<std::string> existing;
    if (PathExists(path)) {
        SilentReporter silent;
        existing = ReadWholeFile(path, silent);
    }
    if (!WriteIfChanged(path, RedirectPageText(*m_map.AddressOf(file)), "redirect page", existing, true))
        return false;
    // Settled names are not queued again by Href or Finish.
    m_settled.insert(file);
    return true;
}

bool RedirectFolder::Flush()
{
    for (const std::string& file : m_pending) {
        if (!WritePage(file))
            return false;
    }
    // The queue is cleared only after every page is written, so a failure keeps it.
    m_pending.clear();
    if (m_mapChanged) {
        if (!WriteIfChanged(MapPath(), m_map.Text(), "redirect map", std::nullopt, true))
            return false;
        m_mapChanged = false;
    }
    return true;
}

bool RedirectFolder::Finish()
{
    for (const auto& entry : m_map.entries()) {
        // Names the map held but no page asked for in this run get their pages checked here.
        if (!m_settled.count(entry.first))
            m_pending.insert(entry.first);
    }
    if (!Flush())
        return false;
    if (!m_options.rules)
        return true;
    for (int i = 0; i < 2; ++i) {
        std::vector<std::string> lines;
        for (const auto& [file, address] : m_map.entries()) {
            std::string line = RulesLine(kRulesFiles[i], m_name, file, address);
            // RulesLine may give no line for an entry, which then adds nothing to the block.
            if (!line.empty())
                lines.push_back(std::move(line));
        }
        const std::string path = m_siteRoot + RulesFileName(kRulesFiles[i]);
        std::string problem;
        const std::optional<std::string> text
            = WithRulesBlock(m_rules[i] ? *m_rules[i] : std::string(), lines, problem);
        if (!text) { // checked at Load; only a file changed since could get here
            ShowErrorFormatted(m_reporter, messages::kWriteFailed, path, problem);
            return false;
        }
        // A rules file that did not exist is not created when its block would be empty.
        if (!m_rules[i] && text->empty())
            continue;
        // The text as read serves as existing, so an unchanged rules file is not rewritten.
        if (!WriteIfChanged(path, *text, "redirect rules", m_rules[i], false))
            return false;
    }
    return true;
}

} // namespace linkveil
