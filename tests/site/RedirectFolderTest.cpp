// The redirect folder's files: full addresses asked for as the engine asks for them, the
// pages, map and rules files written from them, later runs, dry runs and damaged files;
// and Update runs with a redirect folder.

#include "site/RedirectFolder.h"

#include "site/Messages.h"
#include "site/RedirectMap.h"
#include "site/RedirectText.h"
#include "site/Update.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace linkveil {
namespace {

using testing::RecordingReporter;
using testing::TempTree;

// The header line of every map (its bytes are pinned in RedirectMapTest).
const std::string kHeader = RedirectMap().Text();

// The address keeps "&amp;" as it stands in markup: the map stores it like that, while the rules
// files further down expect it decoded to "&".
const std::string kShop = "https://shop.example/item.php?id=7&amp;ref=42";
// The page name RedirectFolder is expected to give kShop, pinned here so that a change in how
// names are made shows up in these tests.
const std::string kShopName = "shop-example-7df18d1dcd.html";
const std::string kCdn = "//cdn.example/a?b=1";
const std::string kCdnName = "cdn-example-3fbcce7848.html";
const std::string kOther = "https://other.example/?x=1";
const std::string kOtherName = "other-example-407630df16.html";

// The root with a trailing separator. It is both the base handed to RedirectFolder and the prefix
// that Written cuts off reported paths.
std::string Root(const TempTree& tree)
{
    return tree.root() + TempTree::Separator();
}

// What the written callback was told, as "relative path: what".
struct Written
{
    // A reference, so each Written must not outlive its TempTree; every test declares it after the
    // tree.
    const TempTree& tree;
    std::vector<std::string> files;

    // The lambda captures this, so the Written object must stay where it is for as long as the
    // folder holding the callback can call it.
    std::function<void(const std::string&, const char*)> callback()
    {
        return [this](const std::string& path, const char* what) {
            // Assumes every reported path lies under the root: with root "/tmp/t/", the path
            // "/tmp/t/go/x.html" becomes "go/x.html".
            std::string relative = path.substr(Root(tree).size());
            // Platform separators become "/", so the expected lists read the same on Windows and
            // POSIX.
            for (char& c : relative) {
                if (c == TempTree::Separator())
                    c = '/';
            }
            files.push_back(relative + ": " + what);
        };
    }
};

// Every folder in these tests is named "go" under the root; rules files and dry run stay off
// unless asked for.
RedirectFolder Folder(const TempTree& tree, RecordingReporter& reporter, Written& written, bool rules = false,
                      bool dryRun = false)
{
    RedirectFolderOptions options;
    options.rules = rules;
    options.dryRun = dryRun;
    // The callback points at written, not at options, so returning the folder by value leaves it
    // valid.
    options.written = written.callback();
    return RedirectFolder(Root(tree), "go", reporter, options);
}

TEST(RedirectFolder, WritesAPagePerAddressAndTheMap)
{
    TempTree tree;
    RecordingReporter reporter;
    Written written {tree, {}};
    RedirectFolder folder = Folder(tree, reporter, written);
    // Load must succeed before any Href; in an empty tree there is no map to read, and that is not
    // a failure.
    ASSERT_TRUE(folder.Load());

    // As the engine asks, page by page: absolute addresses get a link, others none.
    EXPECT_EQ(folder.Href(0, kShop), "go/" + kShopName);
    // The first argument is how deep the asking page lies below the root: 2 gives two "../" steps
    // before "go/".
    EXPECT_EQ(folder.Href(2, kShop), "../../go/" + kShopName);
    // Relative and root-relative addresses get no redirect page; the caller leaves those links as
    // they are.
    EXPECT_EQ(folder.Href(1, "go.php?id=1"), std::nullopt);
    EXPECT_EQ(folder.Href(1, "/cgi-bin/out?x=1"), std::nullopt);
    EXPECT_EQ(folder.Href(1, kCdn), "../go/" + kCdnName);
    // Href only records the address; files appear at Flush.
    EXPECT_FALSE(tree.exists("go")) << "nothing is written before a page needs it";

    // Flush writes each page asked for, then the map.
    ASSERT_TRUE(folder.Flush());
    EXPECT_EQ(written.files,
              (std::vector<std::string> {"go/" + kCdnName + ": redirect page",
                                         "go/" + kShopName + ": redirect page",
                                         "go/linkveil-map.tsv: redirect map"}));
    EXPECT_EQ(tree.names("go"), (std::vector<std::string> {kCdnName, "linkveil-map.tsv", kShopName}));
    // Map lines follow file-name order, not the order of asking: kCdn was asked for after kShop
    // yet comes first.
    EXPECT_EQ(tree.read("go/linkveil-map.tsv"),
              kHeader + kCdnName + "\t" + kCdn + "\n" + kShopName + "\t" + kShop + "\n");
    // Compared with RedirectPageText itself, so this checks which text each page got rather than
    // its exact bytes.
    EXPECT_EQ(tree.read("go/" + kShopName), RedirectPageText(kShop));
    EXPECT_EQ(tree.read("go/" + kCdnName), RedirectPageText(kCdn));

    // Asked again, nothing new: nothing more is written.
    EXPECT_EQ(folder.Href(0, kShop), "go/" + kShopName);
    // Finish after a Flush with no new address writes nothing more: the count stays at three.
    ASSERT_TRUE(folder.Finish());
    EXPECT_EQ(written.files.size(), 3u);
    EXPECT_EQ(reporter.transcript(), "");
}

TEST(RedirectFolder, LaterRunsReuseNamesAndWriteNothing)
{
    TempTree tree;
    {
        RecordingReporter reporter;
        Written written {tree, {}};
        // The first run lives in its own scope so that its folder and reporter are gone before the
        // second run loads.
        RedirectFolder first = Folder(tree, reporter, written);
        ASSERT_TRUE(first.Load());
        first.Href(0, kShop);
        ASSERT_TRUE(first.Finish());
    }
    // Kept to show that the second run rewrites the map once it gains a new line.
    const std::string map = tree.read("go/linkveil-map.tsv");

    RecordingReporter reporter;
    Written written {tree, {}};
    RedirectFolder second = Folder(tree, reporter, written);
    ASSERT_TRUE(second.Load());
    // A name read from the map is reused at a new depth, and its page is not written again.
    EXPECT_EQ(second.Href(1, kShop), "../go/" + kShopName);
    EXPECT_EQ(second.Href(0, kOther), "go/" + kOtherName);
    ASSERT_TRUE(second.Finish());
    EXPECT_EQ(written.files,
              (std::vector<std::string> {"go/" + kOtherName + ": redirect page",
                                         "go/linkveil-map.tsv: redirect map"}));
    // The merged map stays in name order, so the new "other" line comes before the "shop" line.
    EXPECT_EQ(tree.read("go/linkveil-map.tsv"),
              kHeader + kOtherName + "\t" + kOther + "\n" + kShopName + "\t" + kShop + "\n");
    EXPECT_NE(tree.read("go/linkveil-map.tsv"), map);
}

// The map is the truth: each run puts back a page of it that is missing or was changed.
TEST(RedirectFolder, FinishRestoresEveryPageOfTheMap)
{
    TempTree tree;
    // The map's first line is a comment in place of the usual header; Load accepts it, and it must
    // survive the run.
    tree.file("go/linkveil-map.tsv",
              "# kept as it is\n" + kShopName + "\t" + kShop + "\n" + kCdnName + "\t" + kCdn + "\n"
                  + kOtherName + "\t" + kOther + "\n");
    // The shop page matches exactly and is left alone; the cdn page was edited and the "other"
    // page is missing, so both are written.
    tree.file("go/" + kShopName, RedirectPageText(kShop));
    tree.file("go/" + kCdnName, "changed by hand");
    RecordingReporter reporter;
    Written written {tree, {}};
    RedirectFolder folder = Folder(tree, reporter, written);
    ASSERT_TRUE(folder.Load());

    ASSERT_TRUE(folder.Finish());

    // The map itself is not in the list, since Load found nothing to change in it.
    EXPECT_EQ(written.files,
              (std::vector<std::string> {"go/" + kCdnName + ": redirect page",
                                         "go/" + kOtherName + ": redirect page"}));
    EXPECT_EQ(tree.read("go/" + kCdnName), RedirectPageText(kCdn));
    EXPECT_EQ(tree.read("go/" + kOtherName), RedirectPageText(kOther));
    // The comment line is 16 bytes with its newline, so the map still starts with it and was never
    // written again.
    EXPECT_EQ(tree.read("go/linkveil-map.tsv").substr(0, 16), "# kept as it is\n")
        << "an unchanged map is not written";
}

// A name from the map is checked before the first page that uses it is written.
TEST(RedirectFolder, FlushRestoresTheMappedPagesAskedFor)
{
    TempTree tree;
    tree.file("go/linkveil-map.tsv", kHeader + kShopName + "\t" + kShop + "\n");
    RecordingReporter reporter;
    Written written {tree, {}};
    RedirectFolder folder = Folder(tree, reporter, written);
    ASSERT_TRUE(folder.Load());
    // The address is already in the map, so Flush writes only its missing page and leaves the map
    // alone.
    folder.Href(0, kShop);
    ASSERT_TRUE(folder.Flush());
    EXPECT_EQ(written.files, (std::vector<std::string> {"go/" + kShopName + ": redirect page"}));
}

TEST(RedirectFolder, DryRunWritesNothingAndSaysWhatItWould)
{
    TempTree tree;
    // An existing .htaccess with content of its own, to show that a dry run does not touch it.
    tree.file(".htaccess", "RewriteEngine On\n");
    RecordingReporter reporter;
    Written written {tree, {}};
    RedirectFolder folder = Folder(tree, reporter, written, true, true);
    ASSERT_TRUE(folder.Load());
    folder.Href(0, kShop);
    ASSERT_TRUE(folder.Flush());
    ASSERT_TRUE(folder.Finish());
    // In a dry run the callback still hears of every file a real run would write, including a
    // _redirects that does not exist yet.
    EXPECT_EQ(
        written.files,
        (std::vector<std::string> {"go/" + kShopName + ": redirect page", "go/linkveil-map.tsv: redirect map",
                                   "_redirects: redirect rules", ".htaccess: redirect rules"}));
    // After the dry run the tree holds only the original .htaccess: no "go" folder and no
    // _redirects.
    EXPECT_EQ(tree.names(), (std::vector<std::string> {".htaccess"}));
    EXPECT_EQ(tree.read(".htaccess"), "RewriteEngine On\n");
}

TEST(RedirectFolder, RulesFilesGetTheBlockAndKeepTheRest)
{
    TempTree tree;
    // The existing .htaccess uses CRLF, and the block added to it must use CRLF as well; the new
    // _redirects uses LF.
    tree.file(".htaccess", "RewriteEngine On\r\nErrorDocument 404 /404.html\r\n");
    RecordingReporter reporter;
    Written written {tree, {}};
    RedirectFolder folder = Folder(tree, reporter, written, true);
    ASSERT_TRUE(folder.Load());
    folder.Href(0, kShop);
    folder.Href(0, kCdn);
    // An address holding spaces and a "&#10;" entity, to show that each rule stays on one line.
    folder.Href(0, "https://a.example/?q=a b&#10;Redirect 302 /x https://evil.example/");
    ASSERT_TRUE(folder.Finish());

    // The expected name comes from RedirectFileName instead of being pinned.
    const std::string hostile
        = RedirectFileName("https://a.example/?q=a b&#10;Redirect 302 /x https://evil.example/");
    // Only kShop and the odd address get rule lines; kCdn has a redirect page but no rule. Spaces
    // become %20, "&#10;" is dropped, "&amp;" becomes "&", and the lines run in name order.
    EXPECT_EQ(tree.read("_redirects"),
              "# BEGIN Linkveil redirects\n"
              "/go/"
                  + hostile
                  + "  https://a.example/?q=a%20bRedirect%20302%20/x%20https://evil.example/  302\n"
                    "/go/"
                  + kShopName
                  + "  https://shop.example/item.php?id=7&ref=42  302\n"
                    "# END Linkveil redirects\n");
    // The lines that were already in .htaccess come first, unchanged, and the block is added after
    // them in Apache's "Redirect 302 path address" form.
    EXPECT_EQ(tree.read(".htaccess"),
              "RewriteEngine On\r\nErrorDocument 404 /404.html\r\n"
              "# BEGIN Linkveil redirects\r\n"
              "Redirect 302 /go/"
                  + hostile
                  + " https://a.example/?q=a%20bRedirect%20302%20/x%20https://evil.example/\r\n"
                    "Redirect 302 /go/"
                  + kShopName
                  + " https://shop.example/item.php?id=7&ref=42\r\n"
                    "# END Linkveil redirects\r\n");

    // Nothing changed, nothing written.
    RecordingReporter again;
    Written written2 {tree, {}};
    // A second folder reads back the map and both rules blocks; since they already match, Finish
    // writes none of them.
    RedirectFolder second = Folder(tree, again, written2, true);
    ASSERT_TRUE(second.Load());
    ASSERT_TRUE(second.Finish());
    EXPECT_EQ(written2.files, std::vector<std::string>());
}

TEST(RedirectFolder, RulesOnlyWhenAsked)
{
    TempTree tree;
    RecordingReporter reporter;
    Written written {tree, {}};
    // With rules off only the "go" folder appears: no _redirects and no .htaccess.
    RedirectFolder folder = Folder(tree, reporter, written, false);
    ASSERT_TRUE(folder.Load());
    folder.Href(0, kShop);
    ASSERT_TRUE(folder.Finish());
    EXPECT_EQ(tree.names(), std::vector<std::string> {"go"});
}

TEST(RedirectFolder, NoMapNoFiles)
{
    TempTree tree;
    RecordingReporter reporter;
    Written written {tree, {}};
    RedirectFolder folder = Folder(tree, reporter, written, true);
    ASSERT_TRUE(folder.Load());
    // Only a relative address was asked for, so even with rules on there is no folder, no map and
    // no rules file.
    EXPECT_EQ(folder.Href(0, "go.php?id=1"), std::nullopt);
    ASSERT_TRUE(folder.Finish());
    EXPECT_EQ(tree.names(), std::vector<std::string>());
    EXPECT_EQ(written.files, std::vector<std::string>());
}

TEST(RedirectFolder, DamagedMapStopsAtLoad)
{
    TempTree tree;
    tree.file("go/linkveil-map.tsv", kHeader + "../../index.html\thttps://a.example/\n");
    RecordingReporter reporter;
    Written written {tree, {}};
    RedirectFolder folder = Folder(tree, reporter, written);
    EXPECT_FALSE(folder.Load());
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].pattern, messages::kReadFailed);
    EXPECT_EQ(reporter.failures[0].subject, tree.path("go/linkveil-map.tsv"));
    EXPECT_EQ(reporter.failures[0].reason, "line 2: \"../../index.html\" is not the name of a redirect page");
}

TEST(RedirectFolder, DamagedRulesFileStopsAtLoad)
{
    TempTree tree;
    // A BEGIN marker without a matching END is reported as a write failure, although it is found
    // at Load.
    tree.file("_redirects", "/old /new 301\n# BEGIN Linkveil redirects\n/go/x.html /y 302\n");
    RecordingReporter reporter;
    Written written {tree, {}};
    RedirectFolder folder = Folder(tree, reporter, written, true);
    EXPECT_FALSE(folder.Load());
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].pattern, messages::kWriteFailed);
    EXPECT_EQ(reporter.failures[0].subject, tree.path("_redirects"));
    EXPECT_EQ(reporter.failures[0].reason,
              "\"# BEGIN Linkveil redirects\" without a \"# END Linkveil redirects\" line after it");
}

TEST(RedirectFolder, FolderNameTakenByAFileFails)
{
    TempTree tree;
    tree.file("go", "a file");
    RecordingReporter reporter;
    Written written {tree, {}};
    RedirectFolder folder = Folder(tree, reporter, written);
    // Load succeeds, since a file named "go" holds no map; the failure comes at Flush, with the
    // first page, and the file is left as it was.
    ASSERT_TRUE(folder.Load());
    folder.Href(0, kShop);
    EXPECT_FALSE(folder.Flush());
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].pattern, messages::kWriteFailed);
    EXPECT_EQ(reporter.failures[0].subject, tree.path("go/" + kShopName));
    EXPECT_FALSE(reporter.failures[0].reason.empty());
    EXPECT_EQ(tree.read("go"), "a file");
}

// ---- Update runs --------------------------------------------------------------------------

// A page with one relative affiliate link: the usual handlers, no redirect page whatever
// the engine can do.
std::string RelativePage()
{
    // A relative link gets the usual handlers but never a redirect page, so pages under "go" are
    // written only when the map asks for them.
    return "<html><body>\n<a href=\"go.php?id=3\">Buy</a>\n</body></html>\n";
}

std::string AbsolutePage()
{
    return "<html><body>\n<a href=\"http://shop.example/buy.php?id=0\">Buy</a>\n</body></html>\n";
}

TEST(RedirectUpdate, SiteRunsPassOverTheRedirectFolderAtTheSiteRootOnly)
{
    TempTree tree;
    tree.file("index.htm", RelativePage());
    tree.file("go/old.htm", AbsolutePage());
    tree.file("sub/go/page.htm", RelativePage());
    RecordingReporter reporter;
    std::vector<std::string> done;
    UpdateOptions options;
    options.redirectFolder = "go";
    options.pageDone = [&](const std::string& path, int) { done.push_back(path); };

    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, options).completed);

    // The root's "go" folder is skipped, while "sub/go" is an ordinary folder; pageDone sees only
    // the two other pages.
    EXPECT_EQ(done, (std::vector<std::string> {tree.path("index.htm"), tree.path("sub/go/page.htm")}));
    EXPECT_EQ(tree.read("go/old.htm"), AbsolutePage());
    // The summary counts only the two pages that were visited.
    EXPECT_EQ(reporter.transcript(), "information: 2 web pages checked\n\n2 updates made\n");

    // Without the option it is a folder like any other.
    RecordingReporter plain;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, plain).completed);
    // Without the option, go/old.htm is treated as a page and rewritten.
    EXPECT_NE(tree.read("go/old.htm"), AbsolutePage());
}

TEST(RedirectUpdate, EveryRunPutsBackThePagesOfTheMap)
{
    // The same run is made for real and as a dry run: the files named must match, and only their
    // existence differs.
    for (const bool dryRun : {false, true}) {
        TempTree tree;
        tree.file("index.htm", RelativePage());
        tree.file("go/linkveil-map.tsv", kHeader + kShopName + "\t" + kShop + "\n");
        RecordingReporter reporter;
        std::vector<std::string> files;
        UpdateOptions options;
        options.dryRun = dryRun;
        options.redirectFolder = "go";
        options.redirectRules = true;
        options.fileWritten
            = [&](const std::string& path, const char* what) { files.push_back(path + " " + what); };

        ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), false, reporter, options).completed);

        // The mapped page is restored and both rules files are written, although the page itself
        // only has a relative link.
        EXPECT_EQ(files,
                  (std::vector<std::string> {tree.path("go/" + kShopName) + " redirect page",
                                             tree.path("_redirects") + " redirect rules",
                                             tree.path(".htaccess") + " redirect rules"}))
            << dryRun;
        // The single update is the page's relative link.
        EXPECT_EQ(reporter.transcript(),
                  dryRun ? "information: 1 update would be made\n" : "information: 1 update made\n");
        EXPECT_EQ(tree.exists("go/" + kShopName), !dryRun);
        EXPECT_EQ(tree.exists(".htaccess"), !dryRun);
    }
}

TEST(RedirectUpdate, DamagedMapEndsTheRunBeforeAnyPage)
{
    TempTree tree;
    tree.file("index.htm", RelativePage());
    // A map with no header and a space where the tab should be; the run stops before the page is
    // touched.
    tree.file("go/linkveil-map.tsv", "shop-0123456789.html https://a.example/\n");
    RecordingReporter reporter;
    UpdateOptions options;
    options.redirectFolder = "go";

    EXPECT_FALSE(RunUpdateCore(tree.path("index.htm"), true, reporter, options).completed);

    EXPECT_EQ(reporter.transcript(),
              "error: Unable to read file: " + tree.path("go/linkveil-map.tsv") + "\n");
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].reason, "line 1: no tab between the file name and the address");
    EXPECT_EQ(tree.read("index.htm"), RelativePage());
}

TEST(RedirectUpdate, FolderMustBeOneName)
{
    TempTree tree;
    tree.file("index.htm", RelativePage());
    // ".", ".." and any name holding either separator are refused on every platform, before any
    // page is changed.
    for (const char* name : {".", "..", "a/b", "a\\b"}) {
        RecordingReporter reporter;
        UpdateOptions options;
        options.redirectFolder = name;
        EXPECT_FALSE(RunUpdateCore(tree.path("index.htm"), false, reporter, options).completed) << name;
        EXPECT_EQ(reporter.transcript(),
                  std::string("error: The redirect folder must be one folder name, not \"") + name + "\"\n");
        EXPECT_EQ(tree.read("index.htm"), RelativePage());
    }
}

} // namespace
} // namespace linkveil
