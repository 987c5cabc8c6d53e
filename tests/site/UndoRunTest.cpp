// Whole undo runs through the engine on a tiny site: every mode taken out again byte for
// byte, the redirect folder's pages, map and rules cleaned away as far as no page needs
// them, dry runs and second runs, a single page; and the listing of a site's links.

#include "site/RedirectMap.h"
#include "site/RedirectText.h"
#include "site/Update.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace linkveil {
namespace {

using testing::RecordingReporter;
using testing::TempTree;

const std::string kIndex = "<html><body>\n"
                           "<a href=\"https://shop.example/item.php?id=7&amp;ref=42\">Buy</a>\n"
                           "<a href='//cdn.example/a?b=1' rel=\"nofollow\">CDN</a>\n"
                           "<a href=HTTP://Shop.Example/x.php?id=9 class=b>Caps</a>\n"
                           "<a href=\"go.php?id=3\" rel=sponsored>Local</a>\n"
                           "<a href=\"https://shop.example/about\">No query</a>\n"
                           "</body></html>\n";
const std::string kDeep = "<p><a href=\"https://shop.example/item.php?id=7&amp;ref=42\">Buy</a>\n"
                          "<a href=\"../../local.php?x=1\" onClick=\"go()\">Own click</a></p>\n";
const std::string kPhp = "<?php echo 1; ?>\n<a href=\"https://php.example/p?q=1\">PHP</a>\n";
const std::string kRedirectsOwn = "/old  /new  301\n";
const std::string kHtaccessOwn = "Options -Indexes\n";

void MakeSite(const TempTree& tree)
{
    tree.file("index.htm", kIndex);
    tree.file("sub/deep/page.html", kDeep);
    tree.file("shop.php", kPhp);
    tree.file("notes.txt", "<a href=\"https://x.example/?a=1\">not a page</a>\n");
}

// One processing mode per row; each field maps one to one onto UpdateOptions in Processing.
struct Modes
{
    const char* name;
    bool shortLinks;
    bool sponsored;
    const char* redirectFolder;
    bool rules;
};

// Seven rows, each running both UndoRun tests; "out" is the only folder name undo must be told,
// and "all" turns every option on at once.
const Modes kModes[] = {
    {"default", false, false, "", false},
    {"shortLinks", true, false, "", false},
    {"sponsored", false, true, "", false},
    {"redirectGo", false, false, "go", false},
    {"redirectGoRules", false, false, "go", true},
    {"redirectOtherName", false, false, "out", true},
    {"all", true, true, "go", true},
};

// Options for the forward run; undo and dryRun keep their default values, so the run processes the
// site.
UpdateOptions Processing(const Modes& modes)
{
    UpdateOptions options;
    options.shortLinks = modes.shortLinks;
    options.sponsored = modes.sponsored;
    options.redirectFolder = modes.redirectFolder;
    options.redirectRules = modes.rules;
    return options;
}

// Undo is given no shortLinks, sponsored or rules flags, so the byte-for-byte checks below show it
// works these out from the pages and files alone.
UpdateOptions Undoing(const Modes& modes, bool dryRun = false)
{
    UpdateOptions options;
    options.undo = true;
    options.dryRun = dryRun;
    // "go" is found without being named.
    options.redirectFolder = std::string(modes.redirectFolder) == "out" ? "out" : "";
    return options;
}

class UndoRun : public ::testing::TestWithParam<Modes>
{
};

// _redirects and .htaccess get content of their own before the first run, so undo must strip only
// its block and keep these lines as they were.
TEST_P(UndoRun, SiteComesBackByteForByteAndStaysSo)
{
    const Modes& modes = GetParam();
    TempTree tree;
    MakeSite(tree);
    tree.file("_redirects", kRedirectsOwn);
    tree.file(".htaccess", kHtaccessOwn);
    const auto original = tree.snapshot();
    RecordingReporter reporter;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, Processing(modes)).completed)
        << reporter.transcript();
    // Must differ from the original, or every later equality check would pass without undo doing
    // anything.
    const auto processed = tree.snapshot();
    ASSERT_NE(processed, original);
    // Runs the same processing again on the processed site; it must find nothing left to change.
    const int made = RunUpdateCore(tree.path("index.htm"), true, reporter, Processing(modes)).updatesMade;
    EXPECT_EQ(made, 0) << "a second run changes nothing";

    // A dry run says what the real one does, and writes nothing.
    RecordingReporter dry;
    // Each file the dry run would remove, as "path what"; compared with the real run's list, so a
    // dry run names exactly what the real run deletes.
    std::vector<std::string> removedDry;
    UpdateOptions dryOptions = Undoing(modes, true);
    dryOptions.fileRemoved
        = [&](const std::string& path, const char* what) { removedDry.push_back(path + " " + what); };
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, dry, dryOptions).completed) << dry.transcript();
    EXPECT_EQ(tree.snapshot(), processed);

    RecordingReporter undo;
    std::vector<std::string> removed;
    UpdateOptions undoOptions = Undoing(modes);
    undoOptions.fileRemoved
        = [&](const std::string& path, const char* what) { removed.push_back(path + " " + what); };
    // The true second argument takes the whole site, which is why the transcripts open with the
    // pages-checked line.
    const UpdateResult result = RunUpdateCore(tree.path("index.htm"), true, undo, undoOptions);
    ASSERT_TRUE(result.completed) << undo.transcript();
    EXPECT_EQ(tree.snapshot(), original);
    EXPECT_EQ(removedDry, removed);
    EXPECT_EQ(dry.transcript(),
              "information: 3 web pages checked\n\n" + std::to_string(result.updatesMade)
                  + " links would be restored\n");
    EXPECT_EQ(undo.transcript(),
              "information: 3 web pages checked\n\n" + std::to_string(result.updatesMade)
                  + " links restored\n");
    // Seven matches the anchors the listing finds: four in index.htm, one in shop.php and two in
    // sub/deep/page.html.
    EXPECT_EQ(result.updatesMade, 7); // every link the first run took

    // A third run on the restored site finds nothing to undo and reports "No links restored"
    // rather than a count of zero.
    RecordingReporter again;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, again, Undoing(modes)).completed);
    EXPECT_EQ(again.transcript(), "information: 3 web pages checked\n\nNo links restored\n");
    EXPECT_EQ(tree.snapshot(), original);
}

// The false second argument undoes index.htm only, so the redirect folder, map and rules the first
// run wrote stay as the expected snapshot has them.
TEST_P(UndoRun, OnePageComesBackAndTheRedirectFilesStay)
{
    const Modes& modes = GetParam();
    TempTree tree;
    MakeSite(tree);
    RecordingReporter reporter;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, Processing(modes)).completed);
    auto expected = tree.snapshot();
    expected["index.htm"] = kIndex;

    RecordingReporter undo;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), false, undo, Undoing(modes)).completed)
        << undo.transcript();
    // With one page there is no pages-checked line, matching UndoSummary(false, ...).
    EXPECT_EQ(undo.transcript(), "information: 4 links restored\n");
    EXPECT_EQ(tree.snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, UndoRun, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Modes>& info) { return info.param.name; });

// A site where a page names a redirect page by hand: it stays, with its map row and rule.
TEST(UndoRunCleaning, RedirectPagesStillNamedStay)
{
    TempTree tree;
    tree.file("index.htm", kIndex);
    RecordingReporter reporter;
    UpdateOptions options;
    options.redirectFolder = "go";
    options.redirectRules = true;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, options).completed);
    // The file name the forward run is expected to give the redirect page of the first shop
    // address; reading it fails if that naming changes.
    const std::string kept = "shop-example-7df18d1dcd.html";
    const std::string keptPage = tree.read("go/" + kept);
    // A page made by hand that links to the redirect page, so that page is still named after undo.
    tree.file("about.html", "<p>See <a href=\"go/" + kept + "\">the shop</a></p>\n");

    RecordingReporter undo;
    UpdateOptions undoOptions;
    undoOptions.undo = true;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, undo, undoOptions).completed)
        << undo.transcript();
    EXPECT_EQ(tree.read("index.htm"), kIndex);
    // Only the map and the page still named are left in go; every other redirect page is removed.
    EXPECT_EQ(tree.names("go"), (std::vector<std::string> {kRedirectMapName, kept}));
    EXPECT_EQ(tree.read("go/" + kept), keptPage);
    const std::string address = "https://shop.example/item.php?id=7&amp;ref=42";
    // The map keeps one row, name and address separated by a tab, after the text an empty
    // RedirectMap writes.
    EXPECT_EQ(tree.read(std::string("go/") + kRedirectMapName),
              RedirectMap().Text() + kept + "\t" + address + "\n");
    // The rules file keeps its begin and end markers around the single rule for the kept page.
    EXPECT_EQ(tree.read("_redirects"),
              std::string(kRulesBegin) + "\n" + RulesLine(RulesFile::Redirects, "go", kept, address) + "\n"
                  + kRulesEnd + "\n");
}

// Without a map nothing is known: redirect links, the folder and the rules stay as they are.
TEST(UndoRunCleaning, WithoutTheMapRedirectLinksAreLeftAlone)
{
    TempTree tree;
    tree.file("index.htm", kIndex);
    RecordingReporter reporter;
    UpdateOptions options;
    options.redirectFolder = "go";
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, options).completed);
    // Without the map undo cannot tell which pages are redirect pages or what they point to.
    std::filesystem::remove(tree.path(std::string("go/") + kRedirectMapName));
    const auto before = tree.snapshot();

    RecordingReporter undo;
    std::vector<std::string> leftAlone;
    UpdateOptions undoOptions;
    undoOptions.undo = true;
    // Called for each anchor undo leaves as it is; only the line number is recorded.
    undoOptions.anchorLeftAlone = [&](const std::string&, std::size_t line, const std::string&) {
        leftAlone.push_back("line " + std::to_string(line));
    };
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, undo, undoOptions).completed)
        << undo.transcript();
    // go.php only; the folder, not known to be Linkveil's, is walked like any other.
    EXPECT_EQ(undo.transcript(), "information: 4 web pages checked\n\n1 link restored\n");
    EXPECT_EQ(leftAlone, (std::vector<std::string> {"line 2", "line 3", "line 4"}));
    // Everything other than index.htm, the go folder included, must be unchanged.
    auto expected = before;
    expected.erase("index.htm");
    auto after = tree.snapshot();
    after.erase("index.htm");
    EXPECT_EQ(after, expected);
}

// A folder named go that Linkveil did not make holds the user's own pages: undo walks it.
TEST(UndoRunCleaning, AFolderGoWithoutMapIsThePagesOwn)
{
    TempTree tree;
    tree.file("index.htm", kIndex);
    tree.file("go/page.htm", kDeep);
    RecordingReporter reporter;
    // Default options write no redirect folder, so go/page.htm is just one more page and its links
    // are processed like the others.
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, UpdateOptions()).completed);
    UpdateOptions undoOptions;
    undoOptions.undo = true;
    RecordingReporter undo;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, undo, undoOptions).completed);
    EXPECT_EQ(tree.read("go/page.htm"), kDeep);
    EXPECT_EQ(tree.read("index.htm"), kIndex);
}

// Rules files: the block goes, the rest stays byte for byte, and a file of nothing else goes.
struct RulesCase
{
    const char* name;
    // An empty string is a file that exists but is empty, unlike nullptr.
    const char* before; // the file before the first run; nullptr: none
};

class UndoRules : public ::testing::TestWithParam<RulesCase>
{
};

TEST_P(UndoRules, BlockGoesAndTheRestStays)
{
    const RulesCase& row = GetParam();
    TempTree tree;
    tree.file("index.htm", kIndex);
    // The same content goes into both rules files, so one loop checks both.
    if (row.before) {
        tree.file("_redirects", row.before);
        tree.file(".htaccess", row.before);
    }
    RecordingReporter reporter;
    UpdateOptions options;
    options.redirectFolder = "go";
    options.redirectRules = true;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, options).completed);
    // Makes sure the run wrote a block, so the test checks a real removal.
    ASSERT_NE(tree.read("_redirects").find(kRulesBegin), std::string::npos);
    UpdateOptions undoOptions;
    undoOptions.undo = true;
    RecordingReporter undo;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, undo, undoOptions).completed)
        << undo.transcript();
    for (const char* file : {"_redirects", ".htaccess"}) {
        // A file that held nothing else goes, whoever made it.
        if (row.before && *row.before)
            EXPECT_EQ(tree.read(file), row.before) << file;
        else
            EXPECT_FALSE(tree.exists(file)) << file;
    }
    // No page names a redirect page after undo, so the whole folder goes.
    EXPECT_FALSE(tree.exists("go"));
}

// "none" and "emptyFile" both expect the rules files to be gone afterwards; the others expect
// their own lines back.
const RulesCase kRulesCases[] = {
    {"none", nullptr},
    {"ownLines", "# mine\n/a  /b  301\n"},
    {"crlfLines", "# mine\r\n/a  /b  301\r\n"},
    {"emptyFile", ""},
};

INSTANTIATE_TEST_SUITE_P(Files, UndoRules, ::testing::ValuesIn(kRulesCases),
                         [](const ::testing::TestParamInfo<RulesCase>& info) { return info.param.name; });

// The listing: each page's links in page order, redirect links with their address back.
TEST(ListSite, GivesEveryLinkOfEveryPageAndWritesNothing)
{
    TempTree tree;
    MakeSite(tree);
    RecordingReporter reporter;
    UpdateOptions options;
    options.redirectFolder = "go";
    options.shortLinks = true;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, options).completed);
    // Taken after processing so the listing can be shown to write nothing.
    const auto before = tree.snapshot();

    RecordingReporter listReporter;
    const SiteListing listing = ListSite(tree.path("index.htm"), true, listReporter);
    ASSERT_TRUE(listing.completed) << listReporter.transcript();
    EXPECT_EQ(listReporter.transcript(), "");
    EXPECT_EQ(tree.snapshot(), before);
    std::vector<std::string> rows;
    for (const PageAnchors& page : listing.pages) {
        for (const AnchorRecord& anchor : page.anchors) {
            // One row per anchor: the page path below the root, its line, the state name, the
            // short address and the full one.
            rows.push_back(page.path.substr(tree.root().size() + 1) + ":" + std::to_string(anchor.line) + " "
                           + std::string(AnchorStateName(anchor.state)) + " " + anchor.shortAddress + " "
                           + anchor.fullAddress);
        }
    }
    // Page paths come back with the native separator, so expected paths are built with it.
    const std::string sep(1, TempTree::Separator());
    EXPECT_EQ(
        rows,
        (std::vector<std::string> {
            "index.htm:2 redirect https://shop.example https://shop.example/item.php?id=7&amp;ref=42",
            "index.htm:3 redirect //cdn.example //cdn.example/a?b=1",
            "index.htm:4 redirect http://shop.example HTTP://Shop.Example/x.php?id=9",
            "index.htm:5 short-link go.php go.php?id=3",
            "shop.php:2 redirect https://php.example https://php.example/p?q=1",
            "sub" + sep + "deep" + sep
                + "page.html:1 redirect https://shop.example https://shop.example/item.php?id=7&amp;ref=42",
            "sub" + sep + "deep" + sep + "page.html:2 masked ../../local.php ../../local.php?x=1",
        }));
    // Three pages, so notes.txt is not one of them.
    EXPECT_EQ(listing.pages.size(), 3u);
}

TEST(ListSite, OnePageAndAFailure)
{
    TempTree tree;
    tree.file("index.htm", kIndex);
    RecordingReporter reporter;
    const SiteListing listing = ListSite(tree.path("index.htm"), false, reporter);
    ASSERT_TRUE(listing.completed);
    ASSERT_EQ(listing.pages.size(), 1u);
    ASSERT_EQ(listing.pages[0].anchors.size(), 4u);
    // Nothing has been processed, so the first link is listed as Plain.
    EXPECT_EQ(listing.pages[0].anchors[0].state, AnchorState::Plain);

    RecordingReporter missing;
    // A page that cannot be read makes the listing fail and report it.
    EXPECT_FALSE(ListSite(tree.path("none.htm"), false, missing).completed);
    EXPECT_NE(missing.transcript().find("Unable to read file"), std::string::npos) << missing.transcript();
}

TEST(UndoSummary, Wording)
{
    // Arguments are whole site, pages, links and dry run; for example (true, 2, 1) gives "2 web
    // pages checked", a blank line, then "1 link restored" in the singular, and a zero count reads
    // "No links".
    EXPECT_EQ(UndoSummary(true, 1, 0), "1 web page checked\n\nNo links restored");
    EXPECT_EQ(UndoSummary(true, 2, 1), "2 web pages checked\n\n1 link restored");
    EXPECT_EQ(UndoSummary(false, 1, 3), "3 links restored");
    EXPECT_EQ(UndoSummary(false, 1, 0, true), "No links would be restored");
    EXPECT_EQ(UndoSummary(false, 1, 1, true), "1 link would be restored");
    EXPECT_EQ(UndoSummary(true, 5, 7, true), "5 web pages checked\n\n7 links would be restored");
}

} // namespace
} // namespace linkveil
