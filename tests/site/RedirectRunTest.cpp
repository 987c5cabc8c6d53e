// Whole runs with a redirect folder, through the engine: the pages' links, the redirect
// pages and the map they leave, a second run, a dry run.

#include "site/RedirectMap.h"
#include "site/RedirectText.h"
#include "site/Update.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace linkveil {
namespace {

using testing::RecordingReporter;
using testing::TempTree;

// The header line of every map (its bytes are pinned in RedirectMapTest).
const std::string kHeader = RedirectMap().Text();

// These are the attributes the engine adds to a link it changes: the short address goes into the
// status bar on mouse-over and is cleared on mouse-out, and the trailing ">" closes the tag. The
// short address is the lower-cased scheme and host, or, for a local link, its path without the
// query.
std::string Handlers(const std::string& shortAddress)
{
    return " onMouseOver=\"window.status='" + shortAddress
        + "';return true;\" onMouseOut=\"window.status=' ';return true;\">";
}

// Five links: one double-quoted, one single-quoted and scheme-relative, one unquoted with an
// upper-case scheme and host, one relative, and one absolute link without a query.
const std::string kIndex = "<html><body>\n"
                           "<a href=\"https://shop.example/item.php?id=7&amp;ref=42\">Buy</a>\n"
                           "<a href='//cdn.example/a?b=1'>CDN</a>\n"
                           "<a href=HTTP://Shop.Example/x.php?id=9 class=b>Caps</a>\n"
                           "<a href=\"go.php?id=3\">Local</a>\n"
                           "<a href=\"https://shop.example/about\">No query</a>\n"
                           "</body></html>\n";

// Only the three absolute links that have a query now lead into go/. Each keeps its quoting and
// other attributes and gains data-lv-redirect. The relative link gains only the handlers, and the
// link without a query is left alone.
const std::string kIndexAfter = "<html><body>\n"
                                "<a href=\"go/shop-example-7df18d1dcd.html\" data-lv-redirect"
    + Handlers("https://shop.example") + "Buy</a>\n"
    + "<a href='go/cdn-example-3fbcce7848.html' data-lv-redirect" + Handlers("//cdn.example") + "CDN</a>\n"
    + "<a href=go/shop-example-41818a5e96.html class=b data-lv-redirect" + Handlers("http://shop.example")
    + "Caps</a>\n" + "<a href=\"go.php?id=3\"" + Handlers("go.php") + "Local</a>\n"
    + "<a href=\"https://shop.example/about\">No query</a>\n"
      "</body></html>\n";

const std::string kDeep = "<p><a href=\"https://shop.example/item.php?id=7&amp;ref=42\">Buy</a></p>\n";
// Two folders down, the link climbs ../../ to the site folder's go/. The name is the same as in
// index.htm because it depends only on the address.
const std::string kDeepAfter = "<p><a href=\"../../go/shop-example-7df18d1dcd.html\" data-lv-redirect"
    + Handlers("https://shop.example") + "Buy</a></p>\n";

// Lines are sorted by file name, and each address is kept as written, entity and case included.
const std::string kMap = kHeader + "cdn-example-3fbcce7848.html\t//cdn.example/a?b=1\n"
    + "shop-example-41818a5e96.html\tHTTP://Shop.Example/x.php?id=9\n"
    + "shop-example-7df18d1dcd.html\thttps://shop.example/item.php?id=7&amp;ref=42\n";

void MakeSite(const TempTree& tree)
{
    tree.file("index.htm", kIndex);
    tree.file("sub/deep/page.htm", kDeep);
}

TEST(RedirectRun, LinksLeadToRedirectPagesOfTheSiteFolder)
{
    TempTree tree;
    MakeSite(tree);
    RecordingReporter reporter;
    std::vector<std::string> files;
    UpdateOptions options;
    options.redirectFolder = "go";
    // Asks for the rules files as well, whose names appear in the files list below.
    options.redirectRules = true;
    // Records each file written, with what it is, in the order of writing.
    options.fileWritten
        = [&](const std::string& path, const char* what) { files.push_back(path + ": " + what); };

    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, options).completed)
        << reporter.transcript();

    // Four changed links in index.htm plus one in the deep page make the 5 updates.
    EXPECT_EQ(reporter.transcript(), "information: 2 web pages checked\n\n5 updates made\n");
    EXPECT_EQ(tree.read("index.htm"), kIndexAfter);
    EXPECT_EQ(tree.read("sub/deep/page.htm"), kDeepAfter);
    EXPECT_EQ(tree.read("go/linkveil-map.tsv"), kMap);
    EXPECT_EQ(tree.read("go/shop-example-7df18d1dcd.html"),
              RedirectPageText("https://shop.example/item.php?id=7&amp;ref=42"));
    EXPECT_EQ(tree.read("go/cdn-example-3fbcce7848.html"), RedirectPageText("//cdn.example/a?b=1"));
    EXPECT_EQ(tree.read("go/shop-example-41818a5e96.html"),
              RedirectPageText("HTTP://Shop.Example/x.php?id=9"));
    // Only the two http: and https: addresses get a rule, sorted by file name and with &amp;
    // decoded. The scheme-relative address gets none.
    EXPECT_EQ(tree.read("_redirects"),
              "# BEGIN Linkveil redirects\n"
              "/go/shop-example-41818a5e96.html  HTTP://Shop.Example/x.php?id=9  302\n"
              "/go/shop-example-7df18d1dcd.html  https://shop.example/item.php?id=7&ref=42  302\n"
              "# END Linkveil redirects\n");
    // The redirect pages and the map are written before the first page that refers to them.
    EXPECT_EQ(files,
              (std::vector<std::string> {
                  tree.path("go/cdn-example-3fbcce7848.html") + ": redirect page",
                  tree.path("go/shop-example-41818a5e96.html") + ": redirect page",
                  tree.path("go/shop-example-7df18d1dcd.html") + ": redirect page",
                  tree.path("go/linkveil-map.tsv") + ": redirect map",
                  tree.path("_redirects") + ": redirect rules",
                  tree.path(".htaccess") + ": redirect rules",
              }));

    // A second run in the same mode changes nothing, the redirect folder included.
    RecordingReporter again;
    // The second run must report no writes at all, so the list starts out empty.
    files.clear();
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, again, options).completed);
    EXPECT_EQ(again.transcript(), "information: 2 web pages checked\n\nNo updates made\n");
    EXPECT_EQ(files, std::vector<std::string>());
    EXPECT_EQ(tree.read("index.htm"), kIndexAfter);
    // Nothing was added to the folder: it holds the three pages and the map.
    EXPECT_EQ(tree.names("go"),
              (std::vector<std::string> {"cdn-example-3fbcce7848.html", "linkveil-map.tsv",
                                         "shop-example-41818a5e96.html", "shop-example-7df18d1dcd.html"}));
}

// A page of its own has its folder as the site folder.
TEST(RedirectRun, SinglePageUsesItsOwnFolder)
{
    TempTree tree;
    MakeSite(tree);
    RecordingReporter reporter;
    UpdateOptions options;
    options.redirectFolder = "go";

    // With false only the given page is processed, so its go/ folder sits beside it and its link
    // needs no ../.
    ASSERT_TRUE(RunUpdateCore(tree.path("sub/deep/page.htm"), false, reporter, options).completed);

    EXPECT_EQ(tree.read("sub/deep/page.htm"),
              "<p><a href=\"go/shop-example-7df18d1dcd.html\" data-lv-redirect"
                  + Handlers("https://shop.example") + "Buy</a></p>\n");
    EXPECT_EQ(tree.read("sub/deep/go/linkveil-map.tsv"),
              kHeader + "shop-example-7df18d1dcd.html\thttps://shop.example/item.php?id=7&amp;ref=42\n");
    // No folder is made at the site root, and index.htm keeps its original bytes.
    EXPECT_FALSE(tree.exists("go"));
    EXPECT_EQ(tree.read("index.htm"), kIndex);
}

TEST(RedirectRun, DryRunCountsAsTheRealRunAndWritesNothing)
{
    TempTree tree;
    MakeSite(tree);
    RecordingReporter reporter;
    std::vector<std::string> files;
    UpdateOptions options;
    options.dryRun = true;
    options.redirectFolder = "go";
    options.fileWritten = [&](const std::string& path, const char*) { files.push_back(path); };

    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, options).completed);

    EXPECT_EQ(reporter.transcript(), "information: 2 web pages checked\n\n5 updates would be made\n");
    // The three redirect pages and the map are reported, as in the first test's list without its
    // two rules files, since redirectRules is off here. Yet nothing reaches the disk.
    EXPECT_EQ(files.size(), 4u);
    EXPECT_EQ(tree.read("index.htm"), kIndex);
    EXPECT_EQ(tree.read("sub/deep/page.htm"), kDeep);
    EXPECT_FALSE(tree.exists("go"));
}

// Pages processed before in the default mode are taken just the same.
TEST(RedirectRun, PagesProcessedBeforeGiveTheSameBytes)
{
    TempTree tree;
    MakeSite(tree);
    RecordingReporter first;
    // The first run uses the default options, with no redirect folder.
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, first).completed);
    RecordingReporter reporter;
    UpdateOptions options;
    options.redirectFolder = "go";

    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, options).completed);

    // The redirect run on the already processed pages gives exactly the bytes of a run on the
    // fresh site, so the handlers are not added a second time.
    EXPECT_EQ(tree.read("index.htm"), kIndexAfter);
    EXPECT_EQ(tree.read("sub/deep/page.htm"), kDeepAfter);
    EXPECT_EQ(tree.read("go/linkveil-map.tsv"), kMap);
}

} // namespace
} // namespace linkveil
