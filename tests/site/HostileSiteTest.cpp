// Site folders no one should have, which a whole-site run must still get through.

#include "site/SiteFileList.h"
#include "site/Update.h"
#include "support/DeepTree.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace linkveil;
using linkveil::testing::RecordingReporter;
using linkveil::testing::TempTree;

namespace {

const std::string kPage = "<a href=\"http://shop.example.com/buy.php?id=7\">Buy</a>\n";

TEST(HostileSite, linkLoopBetweenFoldersIsNotFollowed)
{
    if (!TempTree::CanMakeLinks())
        GTEST_SKIP() << "this system cannot make symbolic links";
    TempTree tree;
    tree.file("index.htm", kPage);
    tree.file("a/page.htm", kPage);
    tree.file("b/page.htm", kPage);
    tree.symlink("../b", "a/to-b");
    tree.symlink("../a", "b/to-a");
    tree.symlink("..", "a/up");
    RecordingReporter reporter;
    const UpdateResult result = RunUpdateCore(tree.path("index.htm"), true, reporter);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(reporter.transcript(), "information: 3 web pages checked\n\n3 updates made\n");
}

TEST(HostileSite, treeThreeHundredLevelsDeepIsWalked)
{
    TempTree tree;
    std::string deep;
    // Distinct names: a folder "d" holding "d" would be passed over by the walk's own rule.
    for (int level = 0; level < 300; ++level)
        deep += "d" + std::to_string(level) + "/";
    tree.file("index.htm", kPage);
    tree.file(deep + "bottom.htm", kPage);
    RecordingReporter reporter;
    const UpdateResult result = RunUpdateCore(tree.path("index.htm"), true, reporter);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(reporter.transcript(), "information: 2 web pages checked\n\n2 updates made\n");
    EXPECT_NE(tree.read(deep + "bottom.htm").find("onMouseOver"), std::string::npos);
}

TEST(HostileSite, oddFileNamesAreProcessed)
{
    TempTree tree;
#ifdef _WIN32
    // Quotes, control characters and a few more are not allowed in Windows names; bytes
    // above 127 are characters of the system's code page there.
    const std::vector<std::string> names = {
        "with space.htm",   "quote's.htm",       "-leading-dash.htm", "caf\xE9-latin1.htm",
        "broken-\xC3(.htm", "semi;colon[1].php", "%s%d%n.html",       "trailing space .htm",
    };
#else
    const std::vector<std::string> names = {
        "with space.htm",     "quote\"s'.htm",    "new\nline.htm", "-leading-dash.htm",
        "caf\xE9-latin1.htm", "broken-\xC3(.htm", "tab\there.php", "%s%d%n.html",
    };
#endif
    tree.file("index.htm", kPage);
    for (const std::string& name : names)
        tree.file(name, kPage);
    RecordingReporter reporter;
    const UpdateResult result = RunUpdateCore(tree.path("index.htm"), true, reporter);
    EXPECT_TRUE(result.completed) << reporter.transcript();
    EXPECT_EQ(result.pagesChecked, static_cast<int>(names.size()) + 1);
    for (const std::string& name : names)
        EXPECT_NE(tree.read(name).find("onMouseOver"), std::string::npos) << name;
}

// A planted link must not let a site run rewrite a file outside the site folder (as root,
// another user's file): such links are passed over and named as skipped. Inside the site
// they are followed, also when the site folder itself is reached through a link.
TEST(HostileSite, linksToFilesOutsideTheSiteAreNotFollowed)
{
    if (!TempTree::CanMakeLinks())
        GTEST_SKIP() << "this system cannot make symbolic links";
    TempTree tree;
    tree.file("site/index.htm", kPage);
    tree.file("elsewhere/victim.htm", kPage);
    tree.symlink("../elsewhere/victim.htm", "site/out.htm");
    tree.symlink(tree.path("elsewhere/victim.htm"), "site/abs.htm");
    tree.symlink("../elsewhere", "site/ext");
    tree.symlink("ext/victim.htm", "site/through-folder-link.htm");
    RecordingReporter reporter;
    std::vector<std::string> skipped;
    UpdateOptions options;
    options.pageSkipped = [&](const std::string& path, const std::string& why) {
        skipped.push_back(path);
        EXPECT_EQ(why, "a link to a file outside the site folder") << path;
    };

    const UpdateResult result = RunUpdateCore(tree.path("site/index.htm"), true, reporter, options);

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(reporter.transcript(), "information: 1 web page checked\n\n1 update made\n");
    EXPECT_EQ(tree.read("elsewhere/victim.htm"), kPage);
    EXPECT_EQ(skipped,
              (std::vector<std::string> {tree.path("site/abs.htm"), tree.path("site/out.htm"),
                                         tree.path("site/through-folder-link.htm")}));

    // The same link given as the one page to rewrite is written through.
    RecordingReporter single;
    EXPECT_TRUE(RunUpdateCore(tree.path("site/out.htm"), false, single).completed);
    EXPECT_NE(tree.read("elsewhere/victim.htm").find("onMouseOver"), std::string::npos);
    EXPECT_TRUE(fs::is_symlink(tree.path("site/out.htm")));
}

TEST(HostileSite, siteReachedThroughALinkFollowsItsOwnLinks)
{
    if (!TempTree::CanMakeLinks())
        GTEST_SKIP() << "this system cannot make symbolic links";
    TempTree tree;
    tree.file("real/index.htm", kPage);
    tree.file("real/sub/c.htm", kPage);
    tree.file("real/sub/e.htm", kPage);
    tree.symlink("sub/c.htm", "real/b.htm");
    tree.symlink(tree.path("real/sub/e.htm"), "real/d.htm");
    tree.symlink("real", "via");
    RecordingReporter reporter;
    std::vector<std::string> skipped;
    UpdateOptions options;
    options.pageSkipped = [&](const std::string& path, const std::string&) { skipped.push_back(path); };

    const UpdateResult result = RunUpdateCore(tree.path("via/index.htm"), true, reporter, options);

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(reporter.transcript(), "information: 3 web pages checked\n\n3 updates made\n");
    EXPECT_NE(tree.read("real/sub/c.htm").find("onMouseOver"), std::string::npos);
    EXPECT_NE(tree.read("real/sub/e.htm").find("onMouseOver"), std::string::npos);
    // Reached first through their links, the files are not checked again by their own names.
    EXPECT_EQ(skipped, (std::vector<std::string> {tree.path("via/sub/c.htm"), tree.path("via/sub/e.htm")}));
}

// Pages deeper than the system's path length limit are reached one folder at a time.
TEST(HostileSite, pageBeyondThePathLengthLimitIsRewritten)
{
    TempTree tree;
    tree.file("index.htm", kPage);
    const linkveil::testing::DeepTree deep(tree.root(), linkveil::testing::kDeepTreeLevels, 200);
    deep.write("bottom.htm", kPage);
    RecordingReporter reporter;
    std::vector<std::string> done;
    UpdateOptions options;
    options.pageDone = [&](const std::string& path, int) { done.push_back(path); };
    const UpdateResult result = RunUpdateCore(tree.path("index.htm"), true, reporter, options);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(reporter.transcript(), "information: 2 web pages checked\n\n2 updates made\n");
    EXPECT_NE(deep.read("bottom.htm").find("onMouseOver"), std::string::npos);
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[0], tree.path(deep.relative() + "/bottom.htm"));
}

// A write killed part-way may leave its temporary file beside the page; its name never
// ends in a page extension, so later runs pass it over.
TEST(HostileSite, temporaryFileLeftByAKilledWriteIsNoPage)
{
    TempTree tree;
    tree.file("index.htm", kPage);
    const std::string leftOver = ".index.htm.lvtmp-Ab12Cd";
    tree.file(leftOver, kPage.substr(0, 30));
    RecordingReporter reporter;
    const UpdateResult result = RunUpdateCore(tree.path("index.htm"), true, reporter);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.pagesChecked, 1);
    EXPECT_EQ(result.updatesMade, 1);
    EXPECT_EQ(tree.read(leftOver), kPage.substr(0, 30));
}

TEST(HostileSite, unreadableNameInMessageIsThePathAsGiven)
{
    TempTree tree;
    tree.file("index.htm", kPage);
    const std::string missing = tree.path("%s \xFF\nmissing.htm");
    RecordingReporter reporter;
    RunUpdateCore(missing, false, reporter);
    EXPECT_EQ(reporter.transcript(), "error: Unable to read file: " + missing + "\n");
}

} // namespace
