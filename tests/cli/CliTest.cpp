// Runs the real linkveil-cli on small trees and compares its exit status, standard output
// and standard error in full.

#include "CliRun.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace linkveil {
namespace {

using testing::CliRun;
using testing::CliStderr;
using testing::RunCli;
using testing::TempTree;

const std::string kUsage = "Usage: linkveil-cli [--site] [--dry-run] [--verbose] [--quiet] PAGE\n"
                           "Try 'linkveil-cli --help' for more information.\n";

std::string Page(int anchors)
{
    std::string page = "<html><body>\n<a href=\"about.htm\">About</a>\n";
    for (int i = 0; i < anchors; ++i)
        page += "<a href=\"http://shop.example/buy.php?id=" + std::to_string(i) + "\">Buy</a>\n";
    return page + "</body></html>\n";
}

// index.htm (2 anchors), about.htm (none), sub/shop.php (1 anchor), logo.gif.
void MakeSite(const TempTree& tree)
{
    tree.file("index.htm", Page(2));
    tree.file("about.htm", Page(0));
    tree.file("sub/shop.php", Page(1));
    tree.file("logo.gif", "GIF89a");
}

struct UsageCase
{
    const char* name;
    std::vector<std::string> arguments;
    std::string problem;
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const UsageCase& row, std::ostream* os)
{
    *os << row.name;
}

class CliUsage : public ::testing::TestWithParam<UsageCase>
{
};

TEST_P(CliUsage, ExitsWithTwoAndTheUsageOnStandardError)
{
    const UsageCase& c = GetParam();
    const CliRun run = RunCli(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "linkveil-cli: " + c.problem + "\n" + kUsage);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CliUsage,
    ::testing::Values(UsageCase{"NoPage", {}, "Missing PAGE."},
                      UsageCase{"OptionsButNoPage", {"--site", "--dry-run"}, "Missing PAGE."},
                      UsageCase{"TwoPages", {"a.htm", "b.htm"}, "Only one PAGE may be given; extra argument 'b.htm'."},
                      UsageCase{"EmptyPage", {""}, "PAGE is empty."},
                      UsageCase{"UnknownOption", {"--recursive", "a.htm"}, "Unknown option 'recursive'."},
                      UsageCase{"UnknownShortOption", {"-s", "a.htm"}, "Unknown option 's'."},
                      UsageCase{"LeadingDashPageWithoutDoubleDash", {"-dash.htm"}, "Unknown option 'dash.htm'."},
                      UsageCase{"NothingAfterDoubleDash", {"--site", "--"}, "Missing PAGE."},
                      UsageCase{"ExtraArgumentNamedByItsBytes",
                                {"a.htm", "b\xFF\n\xC3(.htm"},
                                "Only one PAGE may be given; extra argument 'b\xFF\n\xC3(.htm'."},
                      UsageCase{"UndecodableOptionNamedByItsBytes", {"--sit\xE9", "a.htm"}, "Unknown option 'sit\xE9'."},
                      UsageCase{"QuietWithVerbose",
                                {"--quiet", "--verbose", "a.htm"},
                                "--quiet and --verbose cannot be used together."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, HelpListsOptionsAndExitStatus)
{
    const CliRun run = RunCli({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("Usage: linkveil-cli [--site] [--dry-run] [--verbose] [--quiet] PAGE\n", 0), 0u) << run.out;
    for (const char* expected : {"--site", "--dry-run", "--verbose", "--quiet", "--version", "Exit status:",
                                 "  0  the run completed", "  1  the run ended on a failure", "  2  usage error"})
        EXPECT_NE(run.out.find(expected), std::string::npos) << expected;
    // A shell prompt after it starts on a line of its own, with no blank line before it.
    ASSERT_GE(run.out.size(), 2u);
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_NE(run.out[run.out.size() - 2], '\n');
}

TEST(Cli, VersionIsOnePointZero)
{
    const CliRun run = RunCli({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "linkveil-cli 1.0\n");
    EXPECT_EQ(run.err, "");
}

struct RunCase
{
    const char* name;
    std::vector<std::string> arguments; // "{}" is replaced by the tree's folder
    int exitCode;
    std::string out;
    std::string err;
    std::vector<std::string> changed; // pages that must differ afterwards; all others stay
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const RunCase& row, std::ostream* os)
{
    *os << row.name;
}

class CliRuns : public ::testing::TestWithParam<RunCase>
{
};

std::string Fill(std::string text, const TempTree& tree)
{
    for (std::size_t at; (at = text.find("{}")) != std::string::npos;)
        text.replace(at, 2, tree.root());
    return text;
}

TEST_P(CliRuns, PrintAndWriteWhatTheyShould)
{
    const RunCase& c = GetParam();
    TempTree tree;
    MakeSite(tree);
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(Fill(argument, tree));

    const CliRun run = RunCli(arguments);

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, Fill(c.out, tree));
    EXPECT_EQ(run.err, Fill(c.err, tree));
    for (const char* page : {"index.htm", "about.htm", "sub/shop.php", "logo.gif"}) {
        const bool mustChange = std::find(c.changed.begin(), c.changed.end(), std::string(page)) != c.changed.end();
        const std::string name = page;
        const std::string before = name == "index.htm" ? Page(2) : name == "about.htm" ? Page(0)
                                                               : name == "sub/shop.php" ? Page(1) : "GIF89a";
        if (mustChange)
            EXPECT_NE(tree.read(page), before) << page << " was not rewritten";
        else
            EXPECT_EQ(tree.read(page), before) << page << " was changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CliRuns,
    ::testing::Values(
        RunCase{"SinglePage", {"{}/index.htm"}, 0, "2 updates made\n", "", {"index.htm"}},
        RunCase{"SinglePageWithoutLinks", {"{}/about.htm"}, 0, "No updates made\n", "", {}},
        RunCase{"WholeSite",
                {"--site", "{}/index.htm"},
                0,
                "3 web pages checked\n\n3 updates made\n",
                "",
                {"index.htm", "sub/shop.php"}},
        RunCase{"WholeSiteFromTheFolder",
                {"{}", "--site"},
                0,
                "3 web pages checked\n\n3 updates made\n",
                "",
                {"index.htm", "sub/shop.php"}},
        RunCase{"DryRunSiteNamesPagesThatWouldChange",
                {"--site", "--dry-run", "{}/index.htm"},
                0,
                "{}/index.htm: 2 updates would be made\n{}/sub/shop.php: 1 update would be made\n"
                "3 web pages checked\n\n3 updates would be made\n",
                "",
                {}},
        RunCase{"DryRunSinglePage",
                {"--dry-run", "{}/index.htm"},
                0,
                "{}/index.htm: 2 updates would be made\n2 updates would be made\n",
                "",
                {}},
        RunCase{"VerboseNamesEveryPage",
                {"--verbose", "--site", "{}/about.htm"},
                0,
                "{}/about.htm: No updates made\n{}/index.htm: 2 updates made\n{}/sub/shop.php: 1 update made\n"
                "3 web pages checked\n\n3 updates made\n",
                "",
                {"index.htm", "sub/shop.php"}},
        RunCase{"QuietPrintsNothing", {"--quiet", "--site", "{}/index.htm"}, 0, "", "", {"index.htm", "sub/shop.php"}},
        RunCase{"QuietStillPrintsErrors",
                {"--quiet", "{}/gone.htm"},
                1,
                "",
                "linkveil-cli: Unable to read file: {}/gone.htm\n",
                {}},
        RunCase{"MissingPage", {"{}/gone.htm"}, 1, "", "linkveil-cli: Unable to read file: {}/gone.htm\n", {}},
        RunCase{"MissingSiteFolder",
                {"--site", "{}/gone/index.htm"},
                1,
                "",
                "linkveil-cli: Unable to scan folder \n\n{}/gone/\n",
                {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cli, SiteWithoutPagesNamesItsFolder)
{
    TempTree tree;
    tree.file("start.txt", Page(1));
    tree.file("logo.gif", "GIF89a");

    const CliRun run = RunCli({"--site", tree.path("start.txt")});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "linkveil-cli: There are no web pages in the folder\n" + tree.root() + "\n");
    EXPECT_EQ(tree.read("start.txt"), Page(1));
}

TEST(Cli, BarePageNameUsesTheCurrentFolder)
{
    TempTree tree;
    MakeSite(tree);

    const CliRun run = RunCli({"--site", "--verbose", "index.htm"}, tree.root());

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "./about.htm: No updates made\n./index.htm: 2 updates made\n./sub/shop.php: 1 update made\n"
                       "3 web pages checked\n\n3 updates made\n");
    EXPECT_EQ(run.err, "");
}

TEST(Cli, ShowsProgressOnATerminalOnly)
{
    TempTree tree;
    MakeSite(tree);

    const CliRun onTerminal = RunCli({"--site", tree.path("index.htm")}, "", CliStderr::Terminal);
    EXPECT_EQ(onTerminal.exitCode, 0);
    EXPECT_EQ(onTerminal.out, "3 web pages checked\n\n3 updates made\n");
    EXPECT_NE(onTerminal.err.find("3 of 3 pages checked"), std::string::npos) << onTerminal.err;
    EXPECT_EQ(onTerminal.err.substr(onTerminal.err.size() - 4), "\r\033[K") << "the line is cleared at the end";

    const CliRun onPipe = RunCli({"--site", tree.path("index.htm")});
    EXPECT_EQ(onPipe.exitCode, 0);
    EXPECT_EQ(onPipe.err, "");
}

} // namespace
} // namespace linkveil
