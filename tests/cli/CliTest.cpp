// Runs the real linkveil-cli on small trees and compares its exit status, standard output
// and standard error in full.

#include "CliRun.h"
#include "support/TempTree.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace linkveil {
namespace {

using testing::CliRun;
using testing::CliStderr;
using testing::CliStdout;
using testing::RunCli;
using testing::TempTree;

// The signal a write to a pipe without a reader ends a program with. Windows has none; the
// row that expects it is skipped there.
#ifdef _WIN32
constexpr int kBrokenPipeSignal = 13;
#else
// The Output rows compare this with CliRun::signal, so it must be the number RunCli reports for a
// run that a write to a closed pipe ended.
constexpr int kBrokenPipeSignal = SIGPIPE;
#endif

// Every usage error ends with these two lines after its problem line. CliUsage and the
// UsageErrorToClosedOutput row build their expected standard error from it, so a change to the
// program's usage text must be copied here.
const std::string kUsage = "Usage: linkveil-cli [OPTION]... PAGE\n"
                           "Try 'linkveil-cli --help' for more information.\n";

// Builds a page with one relative link to about.htm, then one absolute shop link per anchor. For
// example, Page(2) holds the about.htm link and the links with id=0 and id=1. The expectations
// count only the shop links as updates: index.htm, built from Page(2), gives "2 updates made".
std::string Page(int anchors)
{
    // The relative link is present even in Page(0), and no expected summary ever counts it, so a
    // page with only this link gives "No updates made".
    std::string page = "<html><body>\n<a href=\"about.htm\">About</a>\n";
    // Each anchor gets its own id, so the links differ. kShortStart and kBothStart match id=0 and
    // kSponsoredStart matches id=1.
    for (int i = 0; i < anchors; ++i)
        page += "<a href=\"http://shop.example/buy.php?id=" + std::to_string(i) + "\">Buy</a>\n";
    // The result depends only on anchors, so CliRuns rebuilds a page's original content by calling
    // Page again instead of keeping a copy.
    return page + "</body></html>\n";
}

// index.htm (2 anchors), about.htm (none), sub/shop.php (1 anchor), logo.gif.
void MakeSite(const TempTree& tree)
{
    // Together the site holds three pages with 2 + 0 + 1 = 3 links to update, which is where every
    // "3 updates made" comes from.
    tree.file("index.htm", Page(2));
    tree.file("about.htm", Page(0));
    // This page lies in a subfolder and uses the .php extension, so a site run must recurse and
    // must accept .php as well as .htm.
    tree.file("sub/shop.php", Page(1));
    // This file is not a page. It counts toward --max-items but never as a checked page, and no
    // row may change it.
    tree.file("logo.gif", "GIF89a");
}

// One usage-error row. The arguments are passed exactly as written, with no "{}" filling, and
// problem is the text between "linkveil-cli: " and the line end.
struct UsageCase
{
    // Becomes the test's name through the instantiation lambda, so it must be unique in the suite
    // and use only characters that googletest accepts in names.
    const char* name;
    std::vector<std::string> arguments;
    std::string problem;
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const UsageCase& row, std::ostream* os)
{
    *os << row.name;
}

// Each row appends the offending value and the closing "'.". For example, RedirectFolderDot
// appends ".'." and expects "... not '.'.".
const std::string kNotAFolderName
    = "Option '--redirect-folder' needs one folder name (not empty, no '/' or '\\', not '.' or '..'), not '";

// An empty fixture: TestWithParam only supplies GetParam for the rows below.
class CliUsage : public ::testing::TestWithParam<UsageCase>
{
};

// The whole of standard error is compared, so an extra message line or a missing usage block fails
// the row. Standard output must stay empty.
TEST_P(CliUsage, ExitsWithTwoAndTheUsageOnStandardError)
{
    const UsageCase& c = GetParam();
    // No tree is made, so a name such as a.htm never exists. A row whose arguments reached file
    // reading would end with status 1 and a read error instead of status 2.
    const CliRun run = RunCli(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    // The problem line comes first, then kUsage, with exactly one newline between them.
    EXPECT_EQ(run.err, "linkveil-cli: " + c.problem + "\n" + kUsage);
}

// Besides listing bad input, the rows pin precedence. An unknown option or a bad --max-items value
// wins over a later --help. Every --max-items value is checked even when a later one is valid.
// 2147483647 is the largest 32-bit signed int, so "2147483648" is out of range. In the
// byte-escaping rows, ESC and newline are written as \x1B and \n, while the bytes 0xFF, 0xC3 and
// 0xE9 pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsage,
    ::testing::Values(
        UsageCase {"NoPage", {}, "Missing PAGE."},
        UsageCase {"OptionsButNoPage", {"--site", "--dry-run"}, "Missing PAGE."},
        UsageCase {"TwoPages", {"a.htm", "b.htm"}, "Only one PAGE may be given; extra argument 'b.htm'."},
        UsageCase {"EmptyPage", {""}, "PAGE is empty."},
        UsageCase {"NothingAfterDoubleDash", {"--site", "--"}, "Missing PAGE."},
        UsageCase {"QuietWithVerbose",
                   {"--quiet", "--verbose", "a.htm"},
                   "--quiet and --verbose cannot be used together."},
        // Unknown options are named as they were typed, dashes and all.
        UsageCase {"UnknownOption", {"--recursive", "a.htm"}, "Unknown option '--recursive'."},
        UsageCase {"UnknownShortOption", {"-s", "a.htm"}, "Unknown option '-s'."},
        UsageCase {"ShortVIsNoVerbose", {"-v", "a.htm"}, "Unknown option '-v'."},
        UsageCase {"UnknownOptionWithValue", {"--colour=never", "a.htm"}, "Unknown option '--colour=never'."},
        UsageCase {"ThreeDashes", {"---site", "a.htm"}, "Unknown option '---site'."},
        UsageCase {"UnknownOptionBeforeHelp", {"--help", "--bogus"}, "Unknown option '--bogus'."},
        // A leading-dash name is one unknown option, never a group of short ones or a number.
        UsageCase {"LeadingDashPageWithoutDoubleDash", {"-dash.htm"}, "Unknown option '-dash.htm'."},
        UsageCase {"LeadingDashPageStartingWithH", {"-help.htm"}, "Unknown option '-help.htm'."},
        UsageCase {"ShortHelpWithLettersAfterIt", {"-hv", "a.htm"}, "Unknown option '-hv'."},
        UsageCase {"LeadingDashDigit", {"-5.htm"}, "Unknown option '-5.htm'."},
        UsageCase {"FlagGivenAValue", {"--site=yes", "a.htm"}, "Option '--site' takes no value."},
        UsageCase {"ShortLinksGivenAValue",
                   {"--short-links=yes", "a.htm"},
                   "Option '--short-links' takes no value."},
        UsageCase {"SponsoredMisspelt", {"--sponsor", "a.htm"}, "Unknown option '--sponsor'."},
        UsageCase {"MaxItemsWithoutValue", {"a.htm", "--max-items"}, "Option '--max-items' needs a value."},
        UsageCase {"MaxItemsZero",
                   {"--max-items", "0", "a.htm"},
                   "Option '--max-items' needs a whole number from 1 to 2147483647, not '0'."},
        UsageCase {"MaxItemsNegative",
                   {"--max-items", "-3", "a.htm"},
                   "Option '--max-items' needs a whole number from 1 to 2147483647, not '-3'."},
        UsageCase {"MaxItemsNotANumber",
                   {"--max-items=ten", "a.htm"},
                   "Option '--max-items' needs a whole number from 1 to 2147483647, not 'ten'."},
        UsageCase {"MaxItemsEmpty",
                   {"--max-items=", "a.htm"},
                   "Option '--max-items' needs a whole number from 1 to 2147483647, not ''."},
        UsageCase {"MaxItemsTrailingLetters",
                   {"--max-items", "12k", "a.htm"},
                   "Option '--max-items' needs a whole number from 1 to 2147483647, not '12k'."},
        UsageCase {"MaxItemsTooLarge",
                   {"--max-items", "2147483648", "a.htm"},
                   "Option '--max-items' needs a whole number from 1 to 2147483647, not '2147483648'."},
        UsageCase {"MaxItemsBadValueBeforeHelp",
                   {"--max-items", "x", "--help"},
                   "Option '--max-items' needs a whole number from 1 to 2147483647, not 'x'."},
        UsageCase {"MaxItemsEachValueChecked",
                   {"--max-items", "x", "--max-items", "5", "a.htm"},
                   "Option '--max-items' needs a whole number from 1 to 2147483647, not 'x'."},
        UsageCase {"RedirectFolderWithoutValue",
                   {"a.htm", "--redirect-folder"},
                   "Option '--redirect-folder' needs a value."},
        UsageCase {"RedirectFolderEmpty", {"--redirect-folder=", "a.htm"}, kNotAFolderName + "'."},
        UsageCase {"RedirectFolderWithSlash",
                   {"--redirect-folder", "out/go", "a.htm"},
                   kNotAFolderName + "out/go'."},
        UsageCase {"RedirectFolderWithBackslash",
                   {"--redirect-folder", "out\\go", "a.htm"},
                   kNotAFolderName + "out\\go'."},
        UsageCase {"RedirectFolderDot", {"--redirect-folder=.", "a.htm"}, kNotAFolderName + ".'."},
        UsageCase {"RedirectFolderDotDot", {"--redirect-folder", "..", "a.htm"}, kNotAFolderName + "..'."},
        UsageCase {"RedirectFolderNamedByItsBytes",
                   {"--redirect-folder", "a/\x1B[2J", "a.htm"},
                   kNotAFolderName + "a/\\x1B[2J'."},
        UsageCase {"RedirectRulesWithoutFolder",
                   {"--redirect-rules", "a.htm"},
                   "--redirect-rules needs --redirect-folder."},
        UsageCase {"RedirectRulesGivenAValue",
                   {"--redirect-rules=yes", "--redirect-folder", "go", "a.htm"},
                   "Option '--redirect-rules' takes no value."},
        // Undo takes every mode out at once; a listing writes nothing and prints no summary.
        UsageCase {"UndoWithShortLinks",
                   {"--undo", "--short-links", "a.htm"},
                   "--undo and --short-links cannot be used together."},
        UsageCase {"UndoWithSponsored",
                   {"--sponsored", "--undo", "a.htm"},
                   "--undo and --sponsored cannot be used together."},
        UsageCase {"UndoWithRedirectRules",
                   {"--undo", "--redirect-rules", "--redirect-folder", "go", "a.htm"},
                   "--undo and --redirect-rules cannot be used together."},
        UsageCase {"UndoWithRulesButNoFolder",
                   {"--undo", "--redirect-rules", "a.htm"},
                   "--undo and --redirect-rules cannot be used together."},
        UsageCase {"UndoGivenAValue", {"--undo=yes", "a.htm"}, "Option '--undo' takes no value."},
        UsageCase {
            "ListWithUndo", {"--list", "--undo", "a.htm"}, "--list and --undo cannot be used together."},
        UsageCase {"ListWithShortLinks",
                   {"--list", "--short-links", "a.htm"},
                   "--list and --short-links cannot be used together."},
        UsageCase {"ListWithSponsored",
                   {"--sponsored", "--list", "a.htm"},
                   "--list and --sponsored cannot be used together."},
        UsageCase {"ListWithRedirectRules",
                   {"--list", "--redirect-rules", "--redirect-folder", "go", "a.htm"},
                   "--list and --redirect-rules cannot be used together."},
        UsageCase {"ListWithVerbose",
                   {"--list", "--verbose", "a.htm"},
                   "--list and --verbose cannot be used together."},
        UsageCase {
            "ListWithQuiet", {"--list", "--quiet", "a.htm"}, "--list and --quiet cannot be used together."},
        UsageCase {"FormatWithoutList", {"--format", "json", "a.htm"}, "--format needs --list."},
        UsageCase {"FormatWithUndo", {"--undo", "--format=tsv", "a.htm"}, "--format needs --list."},
        UsageCase {"FormatUnknown",
                   {"--list", "--format", "csv", "a.htm"},
                   "Option '--format' needs tsv or json, not 'csv'."},
        UsageCase {"FormatCaseMatters",
                   {"--list", "--format=JSON", "a.htm"},
                   "Option '--format' needs tsv or json, not 'JSON'."},
        UsageCase {"FormatWithoutValue", {"a.htm", "--list", "--format"}, "Option '--format' needs a value."},
        // Arguments are named by their bytes, control bytes escaped.
        UsageCase {"ExtraArgumentNamedByItsBytes",
                   {"a.htm", "b\xFF\n\xC3(.htm"},
                   "Only one PAGE may be given; extra argument 'b\xFF\\n\xC3(.htm'."},
        UsageCase {"UndecodableOptionNamedByItsBytes", {"--sit\xE9", "a.htm"}, "Unknown option '--sit\xE9'."},
        UsageCase {"OptionWithEscapeSequence", {"--\x1B[2Jx", "a.htm"}, "Unknown option '--\\x1B[2Jx'."}),
    [](const auto& info) { return std::string(info.param.name); });

// The full help text, compared byte for byte in HelpListsOptionsAndExitStatus. Any change to the
// program's help must be copied here exactly, and HelpFitsEightyColumns separately limits every
// line to 80 columns.
const std::string kHelp = "Usage: linkveil-cli [OPTION]... PAGE\n"
                          "\n"
                          "Gives every affiliate link of a web page the classic status-bar handlers, meant\n"
                          "to show only a short address while the pointer is over it; only older browsers\n"
                          "honour them, and today's browsers show the full address. --short-links and\n"
                          "--redirect-folder hide it in today's browsers too. Rewrites PAGE in place, or\n"
                          "with --site every .htm, .html and .php file in PAGE's folder and all its\n"
                          "subfolders. A page is written only when a link in it changed. Messages go to\n"
                          "standard error, the summary to standard output.\n"
                          "\n"
                          "Options:\n"
                          "  --site                  Process the entire web site of PAGE's folder.\n"
                          "  --dry-run               Write no page; report what would change.\n"
                          "  --verbose               Print each page checked with its number of updates.\n"
                          "  --quiet                 Print nothing but error messages.\n"
                          "  --max-items N           Let a site run list up to N files and folders (default\n"
                          "                          2000); a larger site stops the run with a message.\n"
                          "  --short-links           Make each link's href its short address; its inline\n"
                          "                          handlers put the full address back when the link is\n"
                          "                          used. With scripts off the link leads to the short\n"
                          "                          address.\n"
                          "  --sponsored             Add \"sponsored\" to the rel of each link.\n"
                          "  --redirect-folder NAME  Lead each absolute affiliate link (http:, https:, //)\n"
                          "                          to a redirect page in the folder NAME of PAGE's\n"
                          "                          folder, written there with a map of them; a site run\n"
                          "                          never enters that folder. With --undo or --list: the\n"
                          "                          folder whose map gives redirect links their address\n"
                          "                          back (default go).\n"
                          "  --redirect-rules        With --redirect-folder: also write the redirects as\n"
                          "                          rules into the _redirects and .htaccess files of\n"
                          "                          PAGE's folder.\n"
                          "  --undo                  Take out everything Linkveil inserted, in any mode,\n"
                          "                          and nothing else: handlers, short links, sponsored,\n"
                          "                          redirect links (given their address back from the\n"
                          "                          map). With --site, also remove the redirect pages no\n"
                          "                          page names any more, the map and the folder once\n"
                          "                          empty, and Linkveil's rules in _redirects and\n"
                          "                          .htaccess.\n"
                          "  --list                  Print every affiliate link of PAGE (with --site, of\n"
                          "                          the site): page, line, state, short address, full\n"
                          "                          address. Writes nothing.\n"
                          "  --format FORMAT         With --list: tsv (default; a header line, then one\n"
                          "                          line per link, tab-separated, control bytes escaped as\n"
                          "                          in messages) or json (one JSON document; bytes that\n"
                          "                          are not UTF-8 as \\xHH).\n"
                          "  -h, --help              Show this help and exit.\n"
                          "  --version               Show the version and exit.\n"
                          "\n"
                          "Arguments:\n"
                          "  PAGE                    The page file to rewrite; with --site, any file in the\n"
                          "                          site's top folder, or that folder itself. Put --\n"
                          "                          before a PAGE that starts with -.\n"
                          "\n"
                          "Exit status, for every kind of run (an update, --dry-run, --undo, --list):\n"
                          "  0  the run completed; its summary, or the list, went to standard output\n"
                          "  1  the run ended on a failure, told on standard error: a page, a redirect file\n"
                          "     or a rules file could not be read or written, the map or a rules file is\n"
                          "     damaged, the site could not be listed or holds more than --max-items items\n"
                          "     or no page, or standard output could not be written\n"
                          "  2  usage error: missing or extra argument, unknown option or a bad value,\n"
                          "     --quiet with --verbose, --redirect-rules without --redirect-folder,\n"
                          "     --undo with --short-links, --sponsored or --redirect-rules, --list with\n"
                          "     --undo, a mode option, --verbose or --quiet, or --format without --list\n"
                          "\n"
                          "Examples:\n"
                          "  linkveil-cli site/index.html                    # one page\n"
                          "  linkveil-cli --site site/index.html             # the whole site\n"
                          "  linkveil-cli --site --dry-run --verbose site/   # what would change\n"
                          "  linkveil-cli --site --max-items 50000 site/     # a site of up to 50,000 items\n"
                          "  linkveil-cli --site --redirect-folder go site/  # redirect pages in site/go/\n"
                          "  linkveil-cli --site --undo site/                # take it all out again\n"
                          "  linkveil-cli --site --list --format json site/  # every affiliate link\n";

// Help is complete whichever way it is asked for, and wins over a PAGE or other options.
TEST(Cli, HelpListsOptionsAndExitStatus)
{
    // Three ways of asking for help. The last puts --help between --site and a PAGE to show that
    // help wins over both, so no page is read.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string> {"--help"}, {"-h"}, {"--site", "--help", "a.htm"}}) {
        const CliRun run = RunCli(arguments);
        // The failure label is the first argument, so the third row is labelled "--site".
        EXPECT_EQ(run.exitCode, 0) << arguments.front();
        // The help goes to standard output in full, and standard error stays empty.
        EXPECT_EQ(run.out, kHelp) << arguments.front();
        EXPECT_EQ(run.err, "") << arguments.front();
    }
}

// Every line fits a terminal of 80 columns.
TEST(Cli, HelpFitsEightyColumns)
{
    // Only standard output is measured, and the exit status is left to
    // HelpListsOptionsAndExitStatus.
    const CliRun run = RunCli({"--help"});
    // The offset where the current line starts.
    std::size_t at = 0;
    // Each pass finds the next newline and measures the line before it, excluding the newline. For
    // example, with "ab\ncd\n" the lengths are 2 and 2, after which find returns npos. Text after
    // the last newline would go unmeasured, but the help ends with a newline.
    for (std::size_t end; (end = run.out.find('\n', at)) != std::string::npos; at = end + 1)
        EXPECT_LE(end - at, 80u) << run.out.substr(at, end - at);
}

TEST(Cli, VersionIsOnePointZero)
{
    // The version line is compared exactly, so a new version number means changing this test.
    const CliRun run = RunCli({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "linkveil-cli 1.0\n");
    EXPECT_EQ(run.err, "");
}

// One whole-program run on a fresh MakeSite tree. The expected output, error text and changed
// pages are checked together.
struct RunCase
{
    const char* name;
    std::vector<std::string> arguments; // "{}" is replaced by the tree's folder
    // Ignored when signal is nonzero, because a run ended by a signal must report exit code -1
    // instead.
    int exitCode;
    // Compared in full after "{}" is filled, so absolute page names appear in the expected text.
    std::string out;
    std::string err;
    // Only the four MakeSite files are checked. A file the run creates is never looked at.
    std::vector<std::string> changed; // pages that must differ afterwards; all others stay
    // Pipe captures the output. The Output rows switch to Closed, Full, BrokenPipe or
    // BrokenPipeIgnored to test the program's handling of failed writes.
    CliStdout output = CliStdout::Pipe;
    int signal = 0; // the signal that must end the run, if any
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const RunCase& row, std::ostream* os)
{
    *os << row.name;
}

// An empty fixture that exists so the Pages and Output suites can share one parameterized test.
class CliRuns : public ::testing::TestWithParam<RunCase>
{
};

// Used both on arguments and on the expected texts, so each row names the temporary folder of its
// own run.
std::string Fill(const std::string& text, const TempTree& tree)
{
    return testing::FillFolder(text, tree.root());
}

// Checks the status, both output streams and which pages were rewritten, all from one run.
TEST_P(CliRuns, PrintAndWriteWhatTheyShould)
{
    const RunCase& c = GetParam();
#ifdef _WIN32
    // A Full row needs a device that is always full, and a signal row needs SIGPIPE, so on Windows
    // these rows are skipped instead of failing.
    if (c.output == CliStdout::Full)
        GTEST_SKIP() << "Windows has no device that is always full (/dev/full)";
    if (c.signal != 0)
        GTEST_SKIP() << "Windows has no signals such as SIGPIPE";
#endif
    // Each row gets a new tree, so no row sees pages written by an earlier one.
    TempTree tree;
    MakeSite(tree);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(Fill(argument, tree));

    // Rows name pages through "{}" as absolute paths, so the second argument is left empty here.
    // The later tests pass tree.root() there to run inside the tree.
    const CliRun run = RunCli(arguments, "", CliStderr::Pipe, c.output);

    // -1 is what RunCli must report when a signal, not an exit, ended the program.
    EXPECT_EQ(run.exitCode, c.signal == 0 ? c.exitCode : -1);
    EXPECT_EQ(run.signal, c.signal);
    EXPECT_EQ(run.out, Fill(c.out, tree));
    EXPECT_EQ(run.err, Fill(c.err, tree));
    // A fixed list of MakeSite's files. A file added to MakeSite must be added here and to the
    // ternary below.
    for (const char* page : {"index.htm", "about.htm", "sub/shop.php", "logo.gif"}) {
        const bool mustChange
            = std::find(c.changed.begin(), c.changed.end(), std::string(page)) != c.changed.end();
        // Kept as a std::string so that == below compares text; on two const char* values it would
        // compare pointers.
        const std::string name = page;
        // Rebuilds the original content from Page, which must match what MakeSite wrote for each
        // name.
        const std::string before = name == "index.htm" ? Page(2)
            : name == "about.htm"                      ? Page(0)
            : name == "sub/shop.php"                   ? Page(1)
                                                       : "GIF89a";
        // Only a change is required, not its content; CliModes checks what a rewritten page holds.
        if (mustChange)
            EXPECT_NE(tree.read(page), before) << page << " was not rewritten";
        else
            EXPECT_EQ(tree.read(page), before) << page << " was changed";
    }
}

// Row arithmetic: a site run checks index.htm, about.htm and sub/shop.php (three pages, since
// logo.gif is not a page) and makes 2 + 1 updates. A single-page run prints no "web pages checked"
// line. A dry run names only pages that would change, with "1 update" in the singular, whereas
// --verbose also names about.htm, in name order. The --max-items limit is inclusive: five items
// pass with 5 and fail with 4. The last value given counts, and a run without --site ignores the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Pages, CliRuns,
    ::testing::Values(
        RunCase {"SinglePage", {"{}/index.htm"}, 0, "2 updates made\n", "", {"index.htm"}},
        RunCase {"SinglePageWithoutLinks", {"{}/about.htm"}, 0, "No updates made\n", "", {}},
        RunCase {"WholeSite",
                 {"--site", "{}/index.htm"},
                 0,
                 "3 web pages checked\n3 updates made\n",
                 "",
                 {"index.htm", "sub/shop.php"}},
        RunCase {"WholeSiteFromTheFolder",
                 {"{}", "--site"},
                 0,
                 "3 web pages checked\n3 updates made\n",
                 "",
                 {"index.htm", "sub/shop.php"}},
        RunCase {"DryRunSiteNamesPagesThatWouldChange",
                 {"--site", "--dry-run", "{}/index.htm"},
                 0,
                 "{}/index.htm: 2 updates would be made\n{}/sub/shop.php: 1 update would be made\n"
                 "3 web pages checked\n3 updates would be made\n",
                 "",
                 {}},
        RunCase {"DryRunSinglePageNamesItOnce",
                 {"--dry-run", "{}/index.htm"},
                 0,
                 "{}/index.htm: 2 updates would be made\n",
                 "",
                 {}},
        RunCase {"DryRunSinglePageWithoutLinks",
                 {"--dry-run", "{}/about.htm"},
                 0,
                 "No updates would be made\n",
                 "",
                 {}},
        RunCase {"VerboseSinglePageNamesItOnce",
                 {"--verbose", "{}/index.htm"},
                 0,
                 "{}/index.htm: 2 updates made\n",
                 "",
                 {"index.htm"}},
        RunCase {"VerboseSinglePageWithoutLinks",
                 {"--verbose", "{}/about.htm"},
                 0,
                 "{}/about.htm: No updates made\n",
                 "",
                 {}},
        RunCase {"VerboseDryRunSinglePage",
                 {"--verbose", "--dry-run", "{}/about.htm"},
                 0,
                 "{}/about.htm: No updates would be made\n",
                 "",
                 {}},
        RunCase {
            "VerboseNamesEveryPage",
            {"--verbose", "--site", "{}/about.htm"},
            0,
            "{}/about.htm: No updates made\n{}/index.htm: 2 updates made\n{}/sub/shop.php: 1 update made\n"
            "3 web pages checked\n3 updates made\n",
            "",
            {"index.htm", "sub/shop.php"}},
        RunCase {"QuietPrintsNothing",
                 {"--quiet", "--site", "{}/index.htm"},
                 0,
                 "",
                 "",
                 {"index.htm", "sub/shop.php"}},
        RunCase {"QuietStillPrintsErrors",
                 {"--quiet", "{}/gone.htm"},
                 1,
                 "",
                 "linkveil-cli: Unable to read file: {}/gone.htm: No such file or directory\n",
                 {}},
        RunCase {"MissingPage",
                 {"{}/gone.htm"},
                 1,
                 "",
                 "linkveil-cli: Unable to read file: {}/gone.htm: No such file or directory\n",
                 {}},
        RunCase {"MissingSiteFolder",
                 {"--site", "{}/gone/index.htm"},
                 1,
                 "",
                 "linkveil-cli: Unable to scan folder {}/gone/: No such file or directory\n",
                 {}},
        RunCase {"FolderWithoutSite",
                 {"{}"},
                 1,
                 "",
                 "linkveil-cli: Unable to read file: {}: Is a directory (use --site to process the web site "
                 "in it)\n",
                 {}},
        RunCase {"FolderWithSeparatorWithoutSite",
                 {"--dry-run", "{}/sub/"},
                 1,
                 "",
                 "linkveil-cli: Unable to read file: {}/sub/: Is a directory (use --site to process the web "
                 "site in "
                 "it)\n",
                 {}},
        // The site holds 5 items: about.htm, index.htm, logo.gif, sub, sub/shop.php.
        RunCase {"MoreItemsThanMaxItems",
                 {"--site", "--max-items", "4", "{}"},
                 1,
                 "",
                 "linkveil-cli: There are too many files for this sofware to handle (more than 4 items; see "
                 "--max-items)\n",
                 {}},
        RunCase {"MaxItemsHoldsTheSite",
                 {"--site", "--max-items=5", "{}"},
                 0,
                 "3 web pages checked\n3 updates made\n",
                 "",
                 {"index.htm", "sub/shop.php"}},
        RunCase {"MaxItemsLastValueCounts",
                 {"--max-items", "1", "--site", "--max-items", "5", "{}"},
                 0,
                 "3 web pages checked\n3 updates made\n",
                 "",
                 {"index.htm", "sub/shop.php"}},
        RunCase {"MaxItemsLeavesASinglePageAlone",
                 {"--max-items", "1", "{}/index.htm"},
                 0,
                 "2 updates made\n",
                 "",
                 {"index.htm"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Output that cannot be written fails the run, after the pages were done; a reader that
// left the pipe ends it quietly.
INSTANTIATE_TEST_SUITE_P(
    Output, CliRuns,
    ::testing::Values(RunCase {"SummaryToClosedOutput",
                               {"--site", "{}"},
                               1,
                               "",
                               "linkveil-cli: Failed to write to standard output: Bad file descriptor\n",
                               {"index.htm", "sub/shop.php"},
                               CliStdout::Closed},
                      RunCase {"SummaryToFullOutput",
                               {"{}/index.htm"},
                               1,
                               "",
                               "linkveil-cli: Failed to write to standard output: No space left on device\n",
                               {"index.htm"},
                               CliStdout::Full},
                      RunCase {"VerboseLinesToFullOutputReportedOnce",
                               {"--site", "--verbose", "{}"},
                               1,
                               "",
                               "linkveil-cli: Failed to write to standard output: No space left on device\n",
                               {"index.htm", "sub/shop.php"},
                               CliStdout::Full},
                      RunCase {"HelpToFullOutput",
                               {"--help"},
                               1,
                               "",
                               "linkveil-cli: Failed to write to standard output: No space left on device\n",
                               {},
                               CliStdout::Full},
                      RunCase {"VersionToClosedOutput",
                               {"--version"},
                               1,
                               "",
                               "linkveil-cli: Failed to write to standard output: Bad file descriptor\n",
                               {},
                               CliStdout::Closed},
                      RunCase {"QuietNeedsNoOutput",
                               {"--quiet", "--site", "{}"},
                               0,
                               "",
                               "",
                               {"index.htm", "sub/shop.php"},
                               CliStdout::Closed},
                      RunCase {"FailedRunToFullOutput",
                               {"{}/gone.htm"},
                               1,
                               "",
                               "linkveil-cli: Unable to read file: {}/gone.htm: No such file or directory\n",
                               {},
                               CliStdout::Full},
                      RunCase {"UsageErrorToClosedOutput",
                               {"--bogus"},
                               2,
                               "",
                               "linkveil-cli: Unknown option '--bogus'.\n" + kUsage,
                               {},
                               CliStdout::Closed},
                      RunCase {"BrokenPipeEndsBySignal",
                               {"--site", "--verbose", "{}"},
                               0,
                               "",
                               "",
                               {}, // about.htm, first and without links, is named, and that line ends the run
                               CliStdout::BrokenPipe,
                               kBrokenPipeSignal},
                      RunCase {"BrokenPipeIgnoredEndsQuietly",
                               {"--site", "{}"},
                               0,
                               "",
                               "",
                               {"index.htm", "sub/shop.php"},
                               CliStdout::BrokenPipeIgnored}),
    [](const auto& info) { return std::string(info.param.name); });

// The link modes reach the pages: each row runs the program one or more times on the small
// site and names what a page must then hold (the engine's tables pin every byte).
struct ModeRun
{
    // Names the test through the instantiation lambda.
    const char* name;
    // Each inner vector is one run. The runs go in order on the same tree, so a later run sees
    // what the earlier ones wrote.
    std::vector<std::vector<std::string>> runs; // "{}" is the tree's folder
    // Only the last run's standard output is compared; earlier runs are only required to succeed
    // silently.
    std::string lastOut; // what the last run printed
    std::string page; // the page looked at
    // Each text is searched as a substring of the page, so these strings pin only the parts of a
    // link they contain.
    std::vector<std::string> holds; // texts it must hold
    std::vector<std::string> lacks; // and must not
};

void PrintTo(const ModeRun& row, std::ostream* os)
{
    *os << row.name;
}

class CliModes : public ::testing::TestWithParam<ModeRun>
{
};

// Runs every command of the row in turn, then checks the last run's output and one page's content.
TEST_P(CliModes, ReachThePages)
{
    const ModeRun& c = GetParam();
    TempTree tree;
    MakeSite(tree);
    // Declared outside the loop so the last run's result is still available after it.
    CliRun run;
    for (const std::vector<std::string>& runArguments : c.runs) {
        std::vector<std::string> arguments;
        for (const std::string& argument : runArguments)
            arguments.push_back(Fill(argument, tree));
        run = RunCli(arguments);
        // Stops the row at the first failing run, printing its error, so later runs never work on
        // a tree left half done.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    EXPECT_EQ(run.out, Fill(c.lastOut, tree));
    // Read once; both loops below search this copy.
    const std::string page = tree.read(c.page);
    for (const std::string& text : c.holds)
        EXPECT_NE(page.find(text), std::string::npos) << c.page << " lacks " << text << ":\n" << page;
    for (const std::string& text : c.lacks)
        EXPECT_EQ(page.find(text), std::string::npos) << c.page << " holds " << text << ":\n" << page;
}

// In short-link mode the href becomes just scheme and host, the full address moves to
// data-lv-href, and the handlers begin with onMouseDown. This matches the first shop link, id=0.
const std::string kShortStart
    = "<a href=\"http://shop.example\" data-lv-href=\"http://shop.example/buy.php?id=0\" "
      "onMouseDown=\"";
// In sponsored mode the full href stays. rel="sponsored" is added with a data-lv-rel="added"
// marker, and the handlers begin with onMouseOver. This matches the second shop link, id=1.
const std::string kSponsoredStart
    = "<a href=\"http://shop.example/buy.php?id=1\" rel=\"sponsored\" data-lv-rel=\"added\" onMouseOver=\"";
// Both modes together fix the order href, rel, data-lv-rel, data-lv-href, handlers. The row using
// this checks sub/shop.php, whose only shop link has id=0.
const std::string kBothStart = "<a href=\"http://shop.example\" rel=\"sponsored\" data-lv-rel=\"added\" "
                               "data-lv-href=\"http://shop.example/buy.php?id=0\" onMouseDown=\"";
// The last handler, which sets the status text to a single space and closes the anchor, is shared
// by the short and sponsored modes.
const std::string kHandlersEnd = "onMouseOut=\"window.status=' ';return true;\">Buy</a>";

// ShortLinks must not add rel=, and Sponsored must not add data-lv-href. A page already given
// handlers by a plain run still counts two updates when short links are added. Repeating both
// modes in either order changes nothing and never doubles "sponsored". A link rewritten in one
// mode is left alone by a later run in another mode. A dry run leaves the anchor unchanged and
// adds no handler.
INSTANTIATE_TEST_SUITE_P(Modes, CliModes,
                         ::testing::Values(ModeRun {"ShortLinks",
                                                    {{"--short-links", "{}/index.htm"}},
                                                    "2 updates made\n",
                                                    "index.htm",
                                                    {kShortStart, kHandlersEnd},
                                                    {"rel="}},
                                           ModeRun {"Sponsored",
                                                    {{"--sponsored", "{}/index.htm"}},
                                                    "2 updates made\n",
                                                    "index.htm",
                                                    {kSponsoredStart, kHandlersEnd},
                                                    {"data-lv-href"}},
                                           ModeRun {"BothOnTheSite",
                                                    {{"--site", "--short-links", "--sponsored", "{}"}},
                                                    "3 web pages checked\n3 updates made\n",
                                                    "sub/shop.php",
                                                    {kBothStart},
                                                    {}},
                                           ModeRun {"AfterARunWithoutModes",
                                                    {{"{}/index.htm"}, {"--short-links", "{}/index.htm"}},
                                                    "2 updates made\n",
                                                    "index.htm",
                                                    {kShortStart, kHandlersEnd},
                                                    {}},
                                           ModeRun {"SecondRunChangesNothing",
                                                    {{"--short-links", "--sponsored", "{}/index.htm"},
                                                     {"--sponsored", "--short-links", "{}/index.htm"}},
                                                    "No updates made\n",
                                                    "index.htm",
                                                    {kBothStart},
                                                    {"sponsored sponsored"}},
                                           ModeRun {"OtherModeOverABlockChangesNothing",
                                                    {{"--short-links", "{}/index.htm"},
                                                     {"--sponsored", "{}/index.htm"}},
                                                    "No updates made\n",
                                                    "index.htm",
                                                    {kShortStart},
                                                    {"rel="}},
                                           ModeRun {"DryRunWritesNothing",
                                                    {{"--dry-run", "--short-links", "{}/index.htm"}},
                                                    "{}/index.htm: 2 updates would be made\n",
                                                    "index.htm",
                                                    {"<a href=\"http://shop.example/buy.php?id=0\">Buy</a>"},
                                                    {"onMouse"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// start.txt is not a page. A site run still uses its folder, finds only a .txt and a .gif there,
// and fails with the folder's name.
TEST(Cli, SiteWithoutPagesNamesItsFolder)
{
    TempTree tree;
    tree.file("start.txt", Page(1));
    tree.file("logo.gif", "GIF89a");

    const CliRun run = RunCli({"--site", tree.path("start.txt")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // The folder is named as tree.root() gives it, with no trailing separator.
    EXPECT_EQ(run.err, "linkveil-cli: There are no web pages in the folder " + tree.root() + "\n");
    // A failed site run leaves the file it was given untouched.
    EXPECT_EQ(tree.read("start.txt"), Page(1));
}

// With a bare PAGE, the site folder is the working folder and pages are named with a "./" prefix.
TEST(Cli, BarePageNameUsesTheCurrentFolder)
{
    TempTree tree;
    MakeSite(tree);

    // The second argument is the working folder for the run, so "index.htm" here resolves inside
    // the tree.
    const CliRun run = RunCli({"--site", "--verbose", "index.htm"}, tree.root());

    EXPECT_EQ(run.exitCode, 0);
    // Native turns the "/" separators into the platform's own, so the same text holds on Windows.
    EXPECT_EQ(run.out,
              TempTree::Native("./about.htm: No updates made\n./index.htm: 2 updates made\n"
                               "./sub/shop.php: 1 update made\n3 web pages checked\n3 updates made\n"));
    EXPECT_EQ(run.err, "");
}

// A PAGE written with "/" is in the folder before its last "/", on Windows too, where the
// system takes "/" for a backslash: the run stays in sub/ and names its pages natively.
TEST(Cli, SlashesInPageSeparateFolders)
{
    TempTree tree;
    MakeSite(tree);

    // The site is sub/, so index.htm is outside it and only one page is checked: "1 web page
    // checked" in the singular.
    const CliRun run = RunCli({"--site", "--verbose", "sub/shop.php"}, tree.root());

    EXPECT_EQ(run.exitCode, 0);
    // Pages are named from the PAGE as typed, "sub/shop.php", without the "./" that a bare name
    // gets.
    EXPECT_EQ(run.out, TempTree::Native("sub/shop.php: 1 update made\n1 web page checked\n1 update made\n"));
    EXPECT_EQ(run.err, "");
    // A site run started in sub/ must not climb to the parent folder.
    EXPECT_EQ(tree.read("index.htm"), Page(2)) << "a page outside sub/ was written";
}

// Each line ends as the platform's text files do: LF, and CR LF on Windows.
TEST(Cli, LinesEndAsThePlatformsTextDoes)
{
    TempTree tree;
    MakeSite(tree);

    // The tree's root is given as PAGE, so the summary's two lines are the only output.
    const CliRun run = RunCli({"--site", tree.root()});

    EXPECT_EQ(run.exitCode, 0);
#ifdef _WIN32
    // rawOut is compared here so that the line endings themselves are pinned.
    EXPECT_EQ(run.rawOut, "3 web pages checked\r\n3 updates made\r\n");
#else
    EXPECT_EQ(run.rawOut, "3 web pages checked\n3 updates made\n");
#endif
}

// Links out of the site and second names of a page are passed over; --verbose names them.
TEST(Cli, VerboseNamesPagesPassedOver)
{
    // Both the outside link and the second name need symbolic links, so the whole test is skipped
    // without them.
    if (!TempTree::CanMakeLinks())
        GTEST_SKIP() << "this system cannot make symbolic links";
    // A separate temporary folder, so theirs.htm truly lies outside the site.
    TempTree outside;
    outside.file("theirs.htm", Page(1));
    TempTree tree;
    MakeSite(tree);
    // A second name for index.htm inside the site. Sorted by name, again.htm comes first, so it is
    // the one rewritten and index.htm is then passed over.
    tree.symlink("index.htm", "again.htm");
    // A link that resolves to a file outside the site; it must be named and passed over.
    tree.symlink(outside.path("theirs.htm"), "theirs.htm");

    const CliRun run = RunCli({"--site", "--verbose", "index.htm"}, tree.root());

    EXPECT_EQ(run.exitCode, 0);
    // Three pages are checked (about, again, shop) and 2 + 1 updates are made; index.htm is not
    // counted twice.
    EXPECT_EQ(run.out,
              TempTree::Native("./about.htm: No updates made\n./again.htm: 2 updates made\n"
                               "./index.htm: skipped, the same file as ./again.htm, checked already\n"
                               "./sub/shop.php: 1 update made\n"
                               "./theirs.htm: skipped, a link to a file outside the site folder\n"
                               "3 web pages checked\n3 updates made\n"));
    EXPECT_EQ(run.err, "");
    // The file outside the site keeps its content although a link in the site pointed to it.
    EXPECT_EQ(outside.read("theirs.htm"), Page(1));
}

// A folder left out because a folder of its name holds its twin is named on standard error
// with the pages it holds, also without --verbose and in a listing; --quiet keeps it quiet.
TEST(Cli, NamesAFolderLeftOutForItsTwin)
{
    // The www/www link needs symbolic links, so the test is skipped without them.
    if (!TempTree::CanMakeLinks())
        GTEST_SKIP() << "this system cannot make symbolic links";
    TempTree tree;
    MakeSite(tree);
    // Together with www/b/c.html, this gives the "2 pages" of the expected line, showing that
    // pages in nested folders and .html files are counted.
    tree.file("www/a.htm", Page(1));
    tree.file("www/b/c.html", Page(1));
    // A copied documentation folder often links its own name back to itself.
    tree.symlink(".", "www/www");
    // The message names the folder left out, how many pages it holds, and the link that caused it.
    const std::string line
        = TempTree::Native("linkveil-cli: ./www/: left out with 2 pages, ./www/www exists\n");

    // One run and the standard error it must produce.
    struct Row
    {
        std::vector<std::string> arguments;
        std::string err;
    };
    // The rows run in order on the same tree. The first one rewrites index.htm, so later rows see
    // it already updated; all must still end with status 0. Without --site there is no folder
    // scan, so nothing is reported.
    for (const Row& row :
         {Row {{"--site", "index.htm"}, line}, Row {{"--site", "--dry-run", "index.htm"}, line},
          Row {{"--site", "--list", "index.htm"}, line}, Row {{"--site", "--quiet", "index.htm"}, ""},
          Row {{"index.htm"}, ""}}) {
        const CliRun run = RunCli(row.arguments, tree.root());
        EXPECT_EQ(run.exitCode, 0) << row.arguments[1];
        EXPECT_EQ(run.err, row.err) << row.arguments[1];
    }
    // No run wrote into www/, which shows the folder was truly left out and not only reported.
    EXPECT_EQ(tree.read("www/a.htm"), Page(1));
}

// A relative folder name gets the same --site hint as an absolute one, named with "./".
TEST(Cli, BareFolderNameWithoutSiteGetsTheHint)
{
    TempTree tree;
    MakeSite(tree);

    const CliRun run = RunCli({"sub"}, tree.root());

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              TempTree::Native("linkveil-cli: Unable to read file: ./sub: Is a directory (use --site to "
                               "process the web site in it)\n"));
    // The failed run touched nothing inside the folder.
    EXPECT_EQ(tree.read("sub/shop.php"), Page(1));
}

// The default limit is the dialog's; --max-items lets a larger site through.
TEST(Cli, SiteOverTheDefaultLimitNeedsMaxItems)
{
    // 2001 pages are one item over the default limit of 2000. Page(0) is used so that the allowed
    // run makes no updates.
    TempTree tree;
    for (int i = 0; i < 2001; ++i)
        tree.file("page" + std::to_string(i) + ".htm", Page(0));

    // Refused before any page is written; the message names the default limit.
    const CliRun refused = RunCli({"--site", tree.root()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err,
              "linkveil-cli: There are too many files for this sofware to handle (more than 2000 "
              "items; see --max-items)\n");

    // A limit equal to the item count lets the run through, since the limit is inclusive.
    const CliRun allowed = RunCli({"--site", "--max-items", "2001", tree.root()});
    EXPECT_EQ(allowed.exitCode, 0);
    // Every page was checked, and none had a shop link to update.
    EXPECT_EQ(allowed.out, "2001 web pages checked\nNo updates made\n");
    EXPECT_EQ(allowed.err, "");
}

// The progress line must appear only when standard error is a terminal, so it never lands in
// captured logs.
TEST(Cli, ShowsProgressOnATerminalOnly)
{
#ifdef _WIN32
    GTEST_SKIP() << "the progress line is tried on a pseudo-terminal, which is POSIX's";
#endif
    TempTree tree;
    MakeSite(tree);

    // CliStderr::Terminal connects standard error to a pseudo-terminal, which makes the program
    // see a terminal there.
    const CliRun onTerminal = RunCli({"--site", tree.path("index.htm")}, "", CliStderr::Terminal);
    EXPECT_EQ(onTerminal.exitCode, 0);
    EXPECT_EQ(onTerminal.out, "3 web pages checked\n3 updates made\n");
    // The count shows pages done out of the total, so the last update reads "3 of 3".
    EXPECT_NE(onTerminal.err.find("3 of 3 pages checked"), std::string::npos) << onTerminal.err;
    // The last four bytes are a carriage return and an ANSI erase-line sequence (ESC, '[', 'K'),
    // which leave the terminal line empty before the run exits.
    EXPECT_EQ(onTerminal.err.substr(onTerminal.err.size() - 4), "\r\033[K")
        << "the line is cleared at the end";

    // The same run with standard error on a pipe must write no progress and no other message.
    const CliRun onPipe = RunCli({"--site", tree.path("index.htm")});
    EXPECT_EQ(onPipe.exitCode, 0);
    EXPECT_EQ(onPipe.err, "");
}

} // namespace
} // namespace linkveil
