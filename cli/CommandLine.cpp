#include "cli/CommandLine.h"

#include "site/Paths.h"
#include "site/Reporter.h"
#include "site/Update.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define LINKVEIL_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define LINKVEIL_ISATTY(f) isatty(fileno(f))
#endif

namespace linkveil {

namespace {

constexpr char kProgram[] = "linkveil-cli";

constexpr char kUsageLine[] = "Usage: linkveil-cli [--site] [--dry-run] [--verbose] [--quiet] PAGE\n";
constexpr char kUsageHint[] = "Try 'linkveil-cli --help' for more information.\n";

constexpr char kHelpTail[] =
    "\n"
    "Exit status:\n"
    "  0  the run completed; its summary went to standard output\n"
    "  1  the run ended on a failure (a page could not be read or written, the site\n"
    "     could not be listed or holds no page); the message went to standard error\n"
    "  2  usage error: missing or extra argument, unknown option, or --quiet with\n"
    "     --verbose\n"
    "\n"
    "Examples:\n"
    "  linkveil-cli site/index.html                 rewrite one page\n"
    "  linkveil-cli --site site/index.html          rewrite every page of the site\n"
    "  linkveil-cli --site --dry-run --verbose site/\n"
    "                                               show what would change, page by page\n";

void Write(std::FILE* stream, const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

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
        Write(stderr, "\r" + std::to_string(done) + " of " + std::to_string(total) + " pages checked");
        m_shown = true;
    }
    // Takes the line away before any other output, so messages never land after it.
    void clear()
    {
        if (!m_shown)
            return;
        Write(stderr, "\r\033[K");
        m_shown = false;
    }

private:
    bool m_enabled;
    bool m_shown = false;
};

class ConsoleReporter : public Reporter
{
public:
    ConsoleReporter(bool quiet, TerminalProgress& progress)
        : m_quiet(quiet)
        , m_progress(progress)
    {
    }
    void error(const std::string& text) override
    {
        m_progress.clear();
        Write(stderr, std::string(kProgram) + ": " + text + "\n");
    }
    void information(const std::string& text) override
    {
        if (m_quiet)
            return;
        m_progress.clear();
        Write(stdout, text + "\n");
    }
    // There is nobody to ask in a script: the default answer, No.
    bool question(const std::string&) override { return false; }

private:
    bool m_quiet;
    TerminalProgress& m_progress;
};

int UsageError(const std::string& problem)
{
    Write(stderr, std::string(kProgram) + ": " + problem + "\n" + kUsageLine + kUsageHint);
    return kExitUsage;
}

struct Arguments
{
    QStringList options; // for the option parser, the program's name first
    std::vector<std::string> pages; // PAGE arguments, the bytes exactly as given
    std::string undecodable; // the first option that is not valid text, as given
};

// Splits the command line before anything decodes it: a file name need not be valid
// UTF-8, and decoding would turn such a name into one that does not exist. An argument
// that starts with "-" is an option until "--", which ends the options.
Arguments SplitArguments(int argc, char** argv)
{
    Arguments split;
    split.options << QString::fromLatin1(kProgram);
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            const QString option = QString::fromLocal8Bit(argv[i]);
            // Decoding would put a replacement character in the message about it.
            if (split.undecodable.empty() && option.toLocal8Bit().toStdString() != argument)
                split.undecodable = argument;
            split.options << option;
        } else {
            split.pages.push_back(argument);
        }
    }
    return split;
}

// The page path as the run takes it: native bytes; a bare name gets the current folder
// in front, so its site is the current folder; a folder given for a site run stands for
// its own contents.
std::string PagePath(std::string path, bool wholeSite)
{
    std::error_code ec;
    if (wholeSite && path.back() != kSeparator && std::filesystem::is_directory(path, ec))
        path += kSeparator;
    if (path.find(kSeparator) == std::string::npos)
        path = std::string(".") + kSeparator + path;
    return path;
}

} // namespace

int RunCommandLine(int argc, char** argv)
{
    const Arguments arguments = SplitArguments(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(kProgram);
    QCoreApplication::setApplicationVersion("1.0");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Gives every affiliate link of a web page status-bar handlers that show only a short\n"
        "address. Rewrites PAGE in place, or with --site every .htm, .html and .php file in\n"
        "PAGE's folder and all its subfolders. A page is written only when a link in it\n"
        "changed. Messages go to standard error, the summary to standard output.");
    parser.addPositionalArgument("PAGE",
                                 "The page file to rewrite; with --site, any file in the site's top folder, "
                                 "or that folder itself. Put -- before a PAGE that starts with -.");
    const QCommandLineOption siteOption("site", "Process the entire web site of PAGE's folder.");
    const QCommandLineOption dryRunOption("dry-run", "Write no page; report what would change.");
    const QCommandLineOption verboseOption("verbose", "Print each page checked with its number of updates.");
    const QCommandLineOption quietOption("quiet", "Print nothing but error messages.");
    parser.addOptions({siteOption, dryRunOption, verboseOption, quietOption});
    // Our own help and version options: Qt's add a "-v" that reads like --verbose and a
    // --help-all about Qt's own options, which this program does not take.
    const QCommandLineOption helpOption(QStringList{"h", "help"}, "Show this help and exit.");
    const QCommandLineOption versionOption("version", "Show the version and exit.");
    parser.addOptions({helpOption, versionOption});

    // "-dash.htm" is one unknown option, not the letters d, a, s, h...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

    if (!arguments.undecodable.empty())
        return UsageError("Unknown option '"
                          + arguments.undecodable.substr(arguments.undecodable.find_first_not_of('-')) + "'.");
    if (!parser.parse(arguments.options))
        return UsageError(parser.errorText().toStdString());
    if (parser.isSet(helpOption)) {
        // Qt's first line names the program by the path it was started with.
        std::string help = parser.helpText().toStdString();
        help.replace(0, help.find('\n') + 1, std::string(kUsageLine) + "\n");
        Write(stdout, help + kHelpTail);
        return kExitCompleted;
    }
    if (parser.isSet(versionOption)) {
        Write(stdout, std::string(kProgram) + " 1.0\n");
        return kExitCompleted;
    }
    if (arguments.pages.empty())
        return UsageError("Missing PAGE.");
    if (arguments.pages.size() > 1)
        return UsageError("Only one PAGE may be given; extra argument '" + arguments.pages[1] + "'.");
    if (arguments.pages.front().empty())
        return UsageError("PAGE is empty.");
    const bool quiet = parser.isSet(quietOption);
    const bool verbose = parser.isSet(verboseOption);
    if (quiet && verbose)
        return UsageError("--quiet and --verbose cannot be used together.");

    const bool wholeSite = parser.isSet(siteOption);
    const bool dryRun = parser.isSet(dryRunOption);
    TerminalProgress progress(wholeSite && !quiet && LINKVEIL_ISATTY(stderr));
    ConsoleReporter reporter(quiet, progress);

    UpdateOptions options;
    options.dryRun = dryRun;
    options.progress = [&](int done, int total) { progress.show(done, total); };
    // A dry run always names the pages it would change; --verbose names every page.
    if (verbose || (dryRun && !quiet)) {
        options.pageDone = [&](const std::string& path, int count) {
            if (!verbose && count == 0)
                return;
            progress.clear();
            Write(stdout, path + ": " + UpdateSummary(false, 1, count, dryRun) + "\n");
        };
    }

    const UpdateResult result = RunUpdateCore(PagePath(arguments.pages.front(), wholeSite), wholeSite, reporter, options);
    progress.clear();
    return result.completed ? kExitCompleted : kExitFailed;
}

} // namespace linkveil
