// linkveil-cli with a redirect folder on a site whose links stay on the site: the map's
// redirect pages and the rules files are kept up to date, named by --verbose and a dry run.

#include "CliRun.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace linkveil {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::TempTree;

// The address as written in HTML, with &amp;; the rules files written from the map carry it as a
// plain &.
const std::string kShop = "https://shop.example/item.php?id=7&amp;ref=42";
// The redirect page name that the map below gives to kShop; a run that writes redirect pages is
// expected to create go/ plus this name.
const std::string kShopName = "shop-example-7df18d1dcd.html";
const std::string kMap = "# from an earlier run\n" + kShopName + "\t" + kShop + "\n";
// A relative link, which gives each site page exactly the one update that the expected output
// counts.
const std::string kLocal = "<p><a href=\"go.php?id=3\">Buy</a></p>\n";
// An absolute link to another host, so a page holding it would be rewritten if it were ever
// processed.
const std::string kAffiliate = "<p><a href=\"http://shop.example/buy.php?id=1\">Buy</a></p>\n";

// index.htm and sub/page.htm (one relative link each), the map of an earlier run in go/, and
// a page in go/ that no run may take.
void MakeSite(const TempTree& tree)
{
    // index.htm and sub/page.htm are the two pages the summaries count.
    tree.file("index.htm", kLocal);
    tree.file("sub/page.htm", kLocal);
    tree.file("go/linkveil-map.tsv", kMap);
    // go/stray.htm sits in the redirect folder; that it is unchanged afterwards shows the walk
    // skips that folder.
    tree.file("go/stray.htm", kAffiliate);
    // An existing .htaccess whose one line must survive ahead of the block written by a run.
    tree.file(".htaccess", "RewriteEngine On\n");
}

struct RedirectRunCase
{
    const char* name;
    // Replacement is done by Fill on arguments, out and err alike, so expected text can name the
    // temporary folder before it exists.
    std::vector<std::string> arguments; // "{}" is replaced by the tree's folder
    int exitCode;
    std::string out;
    std::string err;
    bool page; // whether the map's redirect page is there afterwards
    // When true, _redirects exists and both rules files hold the exact block checked below; when
    // false, .htaccess must be byte for byte what it was before the run.
    bool rules; // whether the rules files have Linkveil's block afterwards
    // Empty means the site from MakeSite is used as made.
    std::string setUp = {}; // "map" damages the map, "rules" the .htaccess
};

void PrintTo(const RedirectRunCase& row, std::ostream* os)
{
    *os << row.name;
}

std::string Fill(const std::string& text, const TempTree& tree)
{
    // Every "{}" in text becomes the tree's root folder.
    return testing::FillFolder(text, tree.root());
}

class CliRedirectRuns : public ::testing::TestWithParam<RedirectRunCase>
{
};

TEST_P(CliRedirectRuns, KeepTheRedirectFilesUpToDate)
{
    const RedirectRunCase& c = GetParam();
    TempTree tree;
    MakeSite(tree);
    if (c.setUp == "map")
        tree.file("go/linkveil-map.tsv", kMap + "broken line\n");
    if (c.setUp == "rules")
        tree.file(".htaccess", "RewriteEngine On\n# END Linkveil redirects\n");
    // Read after any damage, so the rules-off branch compares against the file as the run found
    // it.
    const std::string htaccess = tree.read(".htaccess");
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(Fill(argument, tree));

    // No working folder is given, so every path comes in absolute through "{}".
    const CliRun run = RunCli(arguments);

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, Fill(c.out, tree));
    EXPECT_EQ(run.err, Fill(c.err, tree));
    EXPECT_EQ(tree.read("go/stray.htm"), kAffiliate) << "the redirect folder is never walked into";
    EXPECT_EQ(tree.exists("go/" + kShopName), c.page);
    EXPECT_EQ(tree.exists("_redirects"), c.rules);
    if (c.rules) {
        // The first line is kept and the block, with a 302 redirect from /go/ plus the page name
        // to the address with &amp; decoded, is placed between the BEGIN and END markers.
        EXPECT_EQ(tree.read(".htaccess"),
                  "RewriteEngine On\n"
                  "# BEGIN Linkveil redirects\n"
                  "Redirect 302 /go/"
                      + kShopName
                      + " https://shop.example/item.php?id=7&ref=42\n"
                        "# END Linkveil redirects\n");
        // _redirects holds the same block in its own form: path, two spaces, address, two spaces,
        // 302.
        EXPECT_EQ(tree.read("_redirects"),
                  "# BEGIN Linkveil redirects\n"
                  "/go/"
                      + kShopName
                      + "  https://shop.example/item.php?id=7&ref=42  302\n"
                        "# END Linkveil redirects\n");
    } else {
        EXPECT_EQ(tree.read(".htaccess"), htaccess);
    }
    // Only the map's first kMap.size() bytes are compared, so the damaged map, with its extra line
    // after them, passes this check too.
    EXPECT_EQ(tree.read("go/linkveil-map.tsv").substr(0, kMap.size()), kMap)
        << "an unchanged map is kept as it is";
}

// The rows vary the option order and use both "--redirect-folder go" and "--redirect-folder=go".
// In site runs the page lines come first, then the redirect page and the two rules files, then the
// summary; for a single page the redirect files are named before the page's update line. A dry run
// names all of them but writes neither the page nor the rules.
INSTANTIATE_TEST_SUITE_P(
    Runs, CliRedirectRuns,
    ::testing::Values(
        RedirectRunCase {"VerboseNamesEveryFileWritten",
                         {"--site", "--verbose", "--redirect-folder", "go", "--redirect-rules", "{}"},
                         0,
                         "{}/index.htm: 1 update made\n{}/sub/page.htm: 1 update made\n"
                         "{}/go/"
                             + kShopName
                             + ": redirect page written\n"
                               "{}/_redirects: redirect rules written\n{}/.htaccess: redirect rules written\n"
                               "2 web pages checked\n2 updates made\n",
                         "",
                         true,
                         true},
        RedirectRunCase {"QuietNamesNone",
                         {"--site", "--quiet", "--redirect-folder=go", "--redirect-rules", "{}"},
                         0,
                         "",
                         "",
                         true,
                         true},
        RedirectRunCase {"DryRunNamesWhatWouldBeWritten",
                         {"--site", "--dry-run", "--redirect-rules", "--redirect-folder", "go", "{}"},
                         0,
                         "{}/index.htm: 1 update would be made\n{}/sub/page.htm: 1 update would be made\n"
                         "{}/go/"
                             + kShopName
                             + ": redirect page would be written\n"
                               "{}/_redirects: redirect rules would be written\n"
                               "{}/.htaccess: redirect rules would be written\n"
                               "2 web pages checked\n2 updates would be made\n",
                         "",
                         false,
                         false},
        RedirectRunCase {"SinglePageInTheSiteFolder",
                         {"--verbose", "--redirect-folder", "go", "--redirect-rules", "{}/index.htm"},
                         0,
                         "{}/go/" + kShopName
                             + ": redirect page written\n"
                               "{}/_redirects: redirect rules written\n{}/.htaccess: redirect rules written\n"
                               "{}/index.htm: 1 update made\n",
                         "",
                         true,
                         true},
        RedirectRunCase {
            "DamagedMapStopsTheRun",
            {"--site", "--redirect-folder", "go", "{}"},
            1,
            "",
            "linkveil-cli: Unable to read file: {}/go/linkveil-map.tsv: line 3: no tab between the "
            "file name and the address\n",
            false,
            false,
            "map"},
        RedirectRunCase {
            "DamagedRulesFileStopsTheRun",
            {"--site", "--redirect-folder", "go", "--redirect-rules", "{}"},
            1,
            "",
            "linkveil-cli: Failed to write file {}/.htaccess: line 2: \"# END Linkveil redirects\" "
            "without a \"# BEGIN Linkveil redirects\" line before it\n",
            false,
            false,
            "rules"},
        // Without --redirect-rules the rules files are left alone.
        RedirectRunCase {"NoRulesWithoutTheOption",
                         {"--site", "--redirect-folder", "go", "{}"},
                         0,
                         "2 web pages checked\n2 updates made\n",
                         "",
                         true,
                         false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace linkveil
