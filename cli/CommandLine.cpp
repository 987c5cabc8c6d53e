#include "cli/CommandLine.h"

#include "Version.h"
#include "cli/Console.h"
#include "cli/Listing.h"
#include "cli/Options.h"
#include "site/Messages.h"
#include "site/Paths.h"
#include "site/Reporter.h"
#include "site/Update.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>
#include <winerror.h>
#define LINKVEIL_ISATTY(f) _isatty(_fileno(f))
#else
#include <fcntl.h>
#include <unistd.h>
#define LINKVEIL_ISATTY(f) isatty(fileno(f))
#endif

namespace linkveil {

namespace {

constexpr char kProgram[] = "linkveil-cli";

void WriteError(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// Standard output, keeping the first failure to write it. A summary that never arrived
// must not pass for a completed run; a reader that has seen enough and closed the pipe
// (| head) is no failure, though.
class Output
{
public:
    void write(const std::string& text)
    {
        errno = 0;
#ifdef _WIN32
        _doserrno = 0;
#endif
        const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
        if (written && std::fflush(stdout) == 0)
            return;
        int error = errno != 0 ? errno : EIO;
#ifdef _WIN32
        // A pipe whose reader has gone is "Invalid argument" to the run-time.
        if (_doserrno == ERROR_NO_DATA || _doserrno == ERROR_BROKEN_PIPE)
            error = EPIPE;
#endif
        if (m_error == 0)
            m_error = error;
    }
    // Says why output was lost, unless it went to a closed pipe. True when it did say so.
    bool reportLoss() const
    {
        if (m_error == 0 || m_error == EPIPE)
            return false;
        WriteError(std::string(kProgram) + ": Failed to write to standard output: " + SystemReason(m_error)
                   + "\n");
        return true;
    }

private:
    int m_error = 0;
};

// "pages done of total" on one line of a terminal's standard error, rewritten in place.
class TerminalProgress
{
public:
    explicit TerminalProgress(bool enabled)
        : m_enabled(enabled)
    {
    }
    void show(int done, int total)
    {
        if (!m_enabled)
            return;
        WriteError("\r" + std::to_string(done) + " of " + std::to_string(total) + " pages checked");
        m_shown = true;
    }
    // Takes the line away before any other output, so messages never land after it.
    void clear()
    {
        if (!m_shown)
            return;
        WriteError("\r\033[K");
        m_shown = false;
    }

private:
    bool m_enabled;
    bool m_shown = false;
};

class ConsoleReporter : public Reporter
{
public:
    ConsoleReporter(const CliSettings& settings, Output& output, TerminalProgress& progress)
        : m_settings(settings)
        , m_output(output)
        , m_progress(progress)
    {
    }
    // Set when the one page of a run is to be named: its summary line names it then.
    void nameSummary(const std::string& path) { m_summaryName = path; }
    // Set when PAGE is a folder given without --site: its read failure says what to do.
    void hintFolder(const std::string& path) { m_folder = path; }

    void error(const std::string& text) override
    {
        m_progress.clear();
        WriteError(std::string(kProgram) + ": " + OneLine(text) + "\n");
    }
    void failure(const Failure& failure) override
    {
        Failure shown = failure;
        std::string hint;
        if (!m_folder.empty() && failure.pattern == messages::kReadFailed && failure.subject == m_folder) {
            if (shown.reason.empty())
                shown.reason = SystemReason(EISDIR);
            hint = " (use --site to process the web site in it)";
        }
        m_progress.clear();
        WriteError(std::string(kProgram) + ": " + FailureLine(shown, m_settings.maxItems) + hint + "\n");
    }
    void information(const std::string& text) override
    {
        if (m_settings.quiet)
            return;
        m_progress.clear();
        const std::string name
            = m_summaryName.empty() ? std::string() : EscapeControlBytes(m_summaryName) + ": ";
        m_output.write(name + SummaryLines(text));
    }
    // There is nobody to ask in a script: the default answer, No.
    bool question(const std::string&) override { return false; }

private:
    const CliSettings& m_settings;
    Output& m_output;
    TerminalProgress& m_progress;
    std::string m_summaryName;
    std::string m_folder;
};

int UsageError(const std::string& problem)
{
    WriteError(std::string(kProgram) + ": " + problem + "\n" + UsageText());
    return kExitUsage;
}

// A closed standard stream's number would go to the next file opened, a page among them,
// and output meant for the stream would land in the page. Each is held open instead, on
// a descriptor that refuses writes, so a summary sent to a closed standard output fails.
void HoldStandardStreams()
{
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int held = open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                dup2(held, fd);
                close(held);
            }
        }
    }
#endif
}

// The page path as the run takes it: native bytes; a bare name gets the current folder
// in front, so its site is the current folder; a folder given for a site run stands for
// its own contents. Windows takes "/" as a backslash in a path, and so does a user typing one:
// the site's folder is found by the last backslash, so "site/index.html" would otherwise
// stand for a page of the current folder and its site for that whole folder. No byte of a
// double-byte character is a "/", so each one is a separator.
std::string PagePath(std::string path, bool wholeSite)
{
#ifdef _WIN32
    for (char& c : path) {
        if (c == '/')
            c = kSeparator;
    }
#endif
    if (wholeSite && path.back() != kSeparator && IsFolder(path))
        path += kSeparator;
    if (path.find(kSeparator) == std::string::npos)
        path = std::string(".") + kSeparator + path;
    return path;
}

// A folder left out of a site run holds pages nobody would know were passed over: said
// even without --verbose.
void ReportLeftOut(const std::string& folder, int pages, const std::string& twin)
{
    WriteError(std::string(kProgram) + ": " + LeftOutLine(folder, pages, twin) + "\n");
}

// --list: every affiliate link on standard output, nothing written anywhere.
int RunList(const std::string& page, const CliSettings& settings, Reporter& reporter, Output& output)
{
    SiteListOptions options;
    options.redirectFolder = settings.redirectFolder;
    options.maxItems = settings.maxItems;
    options.folderLeftOut = ReportLeftOut;
    const SiteListing listing = ListSite(page, settings.site, reporter, options);
    // A listing cut short by a failure is not printed: it would pass for the whole site.
    if (listing.completed)
        output.write(settings.format == "json" ? ListingJson(listing) : ListingTsv(listing));
    const bool outputLost = output.reportLoss();
    return listing.completed && !outputLost ? kExitCompleted : kExitFailed;
}

} // namespace

int RunCommandLine(int argc, char** argv)
{
    HoldStandardStreams();
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv);
    const CliSettings& settings = parsed.settings;
    if (!parsed.problem.empty())
        return UsageError(parsed.problem);

    Output output;
    if (settings.help || settings.version) {
        output.write(settings.help ? HelpText() : std::string(kProgram) + " " + kVersion + "\n");
        return output.reportLoss() ? kExitFailed : kExitCompleted;
    }
    if (settings.pages.empty())
        return UsageError("Missing PAGE.");
    if (settings.pages.size() > 1)
        return UsageError("Only one PAGE may be given; extra argument '"
                          + EscapeControlBytes(settings.pages[1]) + "'.");
    if (settings.pages.front().empty())
        return UsageError("PAGE is empty.");
    if (settings.quiet && settings.verbose)
        return UsageError("--quiet and --verbose cannot be used together.");
    // Undo takes out every mode at once; listing neither writes nor inserts, nor prints a summary.
    const std::pair<bool, const char*> modes[] = {{settings.shortLinks, "--short-links"},
                                                  {settings.sponsored, "--sponsored"},
                                                  {settings.redirectRules, "--redirect-rules"}};
    for (const auto& [given, name] : modes) {
        if (given && settings.undo)
            return UsageError(std::string("--undo and ") + name + " cannot be used together.");
    }
    if (settings.list) {
        const std::pair<bool, const char*> others[]
            = {{settings.undo, "--undo"},           {settings.shortLinks, "--short-links"},
               {settings.sponsored, "--sponsored"}, {settings.redirectRules, "--redirect-rules"},
               {settings.verbose, "--verbose"},     {settings.quiet, "--quiet"}};
        for (const auto& [given, name] : others) {
            if (given)
                return UsageError(std::string("--list and ") + name + " cannot be used together.");
        }
    } else if (!settings.format.empty()) {
        return UsageError("--format needs --list.");
    }
    if (settings.redirectRules && settings.redirectFolder.empty())
        return UsageError("--redirect-rules needs --redirect-folder.");

    const std::string page = PagePath(settings.pages.front(), settings.site);
    TerminalProgress progress(settings.site && !settings.quiet && LINKVEIL_ISATTY(stderr));
    ConsoleReporter reporter(settings, output, progress);
    if (!settings.site && IsFolder(page))
        reporter.hintFolder(page);

    if (settings.list)
        return RunList(page, settings, reporter, output);

    UpdateOptions options;
    options.undo = settings.undo;
    options.dryRun = settings.dryRun;
    options.maxItems = settings.maxItems;
    options.shortLinks = settings.shortLinks;
    options.sponsored = settings.sponsored;
    options.redirectFolder = settings.redirectFolder;
    options.redirectRules = settings.redirectRules;
    options.progress = [&](int done, int total) { progress.show(done, total); };
    if (!settings.quiet) {
        options.folderLeftOut = [&](const std::string& folder, int pages, const std::string& twin) {
            progress.clear();
            ReportLeftOut(folder, pages, twin);
        };
    }
    // A dry run names the pages it would change; --verbose names every page. The one page
    // of a single-page run is named on its summary line instead of on a line of its own.
    if (settings.verbose || (settings.dryRun && !settings.quiet)) {
        options.pageDone = [&](const std::string& path, int count) {
            if (!settings.verbose && count == 0)
                return;
            if (!settings.site) {
                reporter.nameSummary(path);
                return;
            }
            progress.clear();
            output.write(EscapeControlBytes(path) + ": "
                         + (settings.undo ? UndoSummary(false, 1, count, settings.dryRun)
                                          : UpdateSummary(false, 1, count, settings.dryRun))
                         + "\n");
        };
    }

    // Redirect pages, their map and the rules files are named like the pages they serve.
    if (settings.verbose || (settings.dryRun && !settings.quiet)) {
        options.fileWritten = [&](const std::string& path, const char* what) {
            progress.clear();
            output.write(EscapeControlBytes(path) + ": " + what
                         + (settings.dryRun ? " would be written\n" : " written\n"));
        };
    }

    // What undo takes away, and the anchors it leaves as they are, with why.
    if (settings.verbose || (settings.dryRun && !settings.quiet)) {
        options.fileRemoved = [&](const std::string& path, const char* what) {
            progress.clear();
            output.write(EscapeControlBytes(path) + ": " + what
                         + (settings.dryRun ? " would be removed\n" : " removed\n"));
        };
    }
    if (settings.verbose) {
        options.anchorLeftAlone = [&](const std::string& path, std::size_t line, const std::string& why) {
            progress.clear();
            output.write(EscapeControlBytes(path) + ": line " + std::to_string(line) + ": left alone, "
                         + EscapeControlBytes(why) + "\n");
        };
    }

    // Pages a site run passes over (links out of the site, a file met under a second name)
    // are not counted; --verbose says which and why.
    if (settings.verbose) {
        options.pageSkipped = [&](const std::string& path, const std::string& why) {
            progress.clear();
            output.write(EscapeControlBytes(path) + ": skipped, " + EscapeControlBytes(why) + "\n");
        };
    }

    const UpdateResult result = RunUpdateCore(page, settings.site, reporter, options);
    progress.clear();
    const bool outputLost = output.reportLoss();
    return result.completed && !outputLost ? kExitCompleted : kExitFailed;
}

} // namespace linkveil
