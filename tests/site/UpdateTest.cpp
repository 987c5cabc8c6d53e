/*
 * Tests RunUpdateCore, which rewrites affiliate links in one page or, in whole-site mode, in every
 * page found from the selected file's folder down, and reports through a Reporter and the
 * UpdateOptions callbacks. Each test builds a throwaway TempTree, runs the pass on it, and then
 * compares the RecordingReporter transcript, the UpdateResult counters and the files' bytes.
 * Parameterised suites cover the wording of the summary, one file reached under several names, and
 * write blocks that a dry run must report just as the real run does. The POSIX cases that need
 * permission bits to bind run the pass in a child without privileges.
 */
#include "site/Update.h"

#include "site/Paths.h"
#include "site/SiteFileList.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"
#ifndef _WIN32
#include "support/Unprivileged.h"
#endif

#include <gtest/gtest.h>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace linkveil {
namespace {

using testing::RecordingReporter;
using testing::TempTree;

// A page with `anchors` affiliate links that the pass rewrites, and a plain link it leaves.
std::string Page(int anchors)
{
    // Lines end in CRLF, and the relative about.htm anchor is on every page, Page(0) included, so
    // each page holds a link the pass must leave alone; Page(0) is a valid page with nothing to
    // update.
    std::string page = "<html><body>\r\n<a href=\"about.htm\">About</a>\r\n";
    // Each affiliate anchor gets its own id, so Page(3) holds id=0, id=1 and id=2 and counts as
    // three updates.
    for (int i = 0; i < anchors; ++i)
        page += "<a href=\"http://shop.example/buy.php?id=" + std::to_string(i) + "\">Buy</a>\r\n";
    return page + "</body></html>\r\n";
}

// One row of the summary table: the pages to make, the mode, and the exact text that the run must
// report and that UpdateSummary must build from the counts.
struct SummaryCase
{
    // Becomes the test's name suffix and is what PrintTo shows when a row fails.
    const char* name;
    bool wholeSite;
    std::vector<int> anchorsPerPage; // in whole-site mode one page each, else the one page
    std::string summary;
    // Defaulted so the real-run rows can leave it out of their initializers; only the dry rows set
    // it, as their last field.
    bool dryRun = false;
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const SummaryCase& row, std::ostream* os)
{
    *os << row.name;
}

class UpdateSummaries : public ::testing::TestWithParam<SummaryCase>
{
};

TEST_P(UpdateSummaries, ReportTheTotals)
{
    const SummaryCase& c = GetParam();
    TempTree tree;
    // Pages are numbered from 10, so twelve pages run from page10.htm to page21.htm, and
    // page10.htm, the file every run starts from, always exists.
    for (std::size_t i = 0; i < c.anchorsPerPage.size(); ++i)
        tree.file("page" + std::to_string(i + 10) + ".htm", Page(c.anchorsPerPage[i]));
    RecordingReporter reporter;
    UpdateOptions options;
    options.dryRun = c.dryRun;

    // In whole-site mode page10.htm only fixes the folder; in single-page mode it is the only page
    // checked.
    const UpdateResult result = RunUpdateCore(tree.path("page10.htm"), c.wholeSite, reporter, options);

    EXPECT_TRUE(result.completed);
    // A completed run must report exactly one information message, so any warning or extra message
    // fails the row.
    EXPECT_EQ(reporter.transcript(), "information: " + c.summary + "\n");
    // Rebuilding the text from the result's counters checks that pagesChecked and updatesMade
    // agree with what was reported.
    EXPECT_EQ(UpdateSummary(c.wholeSite, result.pagesChecked, result.updatesMade, c.dryRun), c.summary);
}

// Site rows add up their anchors: SiteTwelvePagesThirty gives 3+2+0+5+1+4+0+2+3+6+0+4 = 30 updates
// over 12 pages. Single-page rows have no pages-checked line, a count of 1 takes the singular, and
// 0 reads "No updates".
INSTANTIATE_TEST_SUITE_P(
    RunUpdateCore, UpdateSummaries,
    ::testing::Values(
        SummaryCase {"SingleNone", false, {0}, "No updates made"},
        SummaryCase {"SingleOne", false, {1}, "1 update made"},
        SummaryCase {"SingleSeven", false, {7}, "7 updates made"},
        SummaryCase {"SiteOnePageNone", true, {0}, "1 web page checked\n\nNo updates made"},
        SummaryCase {"SiteTwelvePagesOne",
                     true,
                     {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0},
                     "12 web pages checked\n\n1 update made"},
        SummaryCase {"SiteTwelvePagesThirty",
                     true,
                     {3, 2, 0, 5, 1, 4, 0, 2, 3, 6, 0, 4},
                     "12 web pages checked\n\n30 updates made"},
        // Updates count anchors, not pages.
        SummaryCase {"SiteThreePagesTwoEach", true, {2, 2, 2}, "3 web pages checked\n\n6 updates made"},
        // A dry run counts as the real run would, and says so.
        SummaryCase {"DryNone", false, {0}, "No updates would be made", true},
        SummaryCase {"DryOne", false, {1}, "1 update would be made", true},
        SummaryCase {"DrySiteMany", true, {12}, "1 web page checked\n\n12 updates would be made", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunUpdateCore, WholeSiteRewritesEveryPageOnceAndOnlyOnce)
{
    TempTree tree;
    tree.file("index.htm", Page(2));
    tree.file("sub/page.html", Page(1));
    RecordingReporter first;
    // ASSERT stops the test if the first run fails, since every later check compares against its
    // output.
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, first).completed);
    EXPECT_NE(tree.read("index.htm"), Page(2));
    // The page in sub shows that a site run reaches into subfolders.
    EXPECT_NE(tree.read("sub/page.html"), Page(1));
    const std::string rewritten = tree.read("index.htm");

    // A second run over the rewritten site must find nothing left to do and leave the bytes as
    // they were, so an anchor rewritten once is neither counted nor changed again.
    RecordingReporter second;
    const UpdateResult again = RunUpdateCore(tree.path("index.htm"), true, second);

    EXPECT_EQ(second.transcript(), "information: 2 web pages checked\n\nNo updates made\n");
    EXPECT_EQ(again.updatesMade, 0);
    EXPECT_EQ(tree.read("index.htm"), rewritten);
}

TEST(RunUpdateCore, WholeSitePicksPagesByExactExtension)
{
    TempTree tree;
    // Extensions match without regard to case, but only .htm, .html and .php as the whole last
    // extension.
    const std::vector<std::string> pages = {"INDEX.HTM", "page.Html", "shop.PHP", "sub/deep.htm"};
    // Near misses: a longer or shorter extension, a trailing ~, an extra .bak, no extension at
    // all, and a folder named old.htm whose only file is a .txt.
    const std::vector<std::string> others = {"start.txt",          "page.shtml", "page.php3",  "page.htm~",
                                             "old.htm/readme.txt", "my.htm.bak", "noextension"};
    for (const std::string& page : pages)
        tree.file(page, Page(1));
    for (const std::string& other : others)
        tree.file(other, Page(1));
    RecordingReporter reporter;
    std::vector<std::string> done;
    UpdateOptions options;
    // The count is ignored here; only which paths are reported, and in what order, matters.
    options.pageDone = [&](const std::string& path, int) { done.push_back(path); };

    // The selected file is not a page itself, so it is passed over like the others.
    const UpdateResult result = RunUpdateCore(tree.path("start.txt"), true, reporter, options);

    EXPECT_EQ(reporter.transcript(), "information: 4 web pages checked\n\n4 updates made\n");
    // Top-level pages come first in the order pinned here, and sub/deep.htm comes after them.
    EXPECT_EQ(done,
              (std::vector<std::string> {tree.path("INDEX.HTM"), tree.path("page.Html"),
                                         tree.path("shop.PHP"), tree.path("sub/deep.htm")}));
    // Each page that was picked held one affiliate anchor, so all four change.
    EXPECT_EQ(result.pagesChanged, 4);
    for (const std::string& other : others)
        EXPECT_EQ(tree.read(other), Page(1)) << other << " was changed";
}

TEST(RunUpdateCore, SingleFileProcessesAnyExtension)
{
    TempTree tree;
    tree.file("notes.txt", Page(2));
    RecordingReporter reporter;

    // Only whole-site mode filters by extension; a file chosen on its own is processed whatever
    // its name.
    const UpdateResult result = RunUpdateCore(tree.path("notes.txt"), false, reporter);

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(reporter.transcript(), "information: 2 updates made\n");
    EXPECT_NE(tree.read("notes.txt"), Page(2));
}

TEST(RunUpdateCore, SiteWithoutPagesNamesItsFolder)
{
    TempTree tree;
    tree.file("start.txt", Page(1));
    tree.file("logo.gif", "GIF89a");
    // A folder whose name ends in .htm is not a page, so it does not save the site from having
    // none.
    tree.folder("archive.htm");
    RecordingReporter reporter;

    const UpdateResult result = RunUpdateCore(tree.path("start.txt"), true, reporter);

    EXPECT_FALSE(result.completed);
    // The error names the tree's root, the folder of start.txt, on its own line after the message.
    EXPECT_EQ(reporter.transcript(), "error: There are no web pages in the folder\n" + tree.root() + "\n");
    EXPECT_EQ(tree.read("start.txt"), Page(1));
}

TEST(RunUpdateCore, EmptyPageCountsAsCheckedWithoutUpdates)
{
    TempTree tree;
    tree.file("a.htm", Page(1));
    // An empty file still counts as a page: it is one of the three checked, adds no updates, and
    // is not written.
    tree.file("b.htm", "");
    tree.file("c.htm", Page(1));
    RecordingReporter reporter;

    const UpdateResult result = RunUpdateCore(tree.path("a.htm"), true, reporter);

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(reporter.transcript(), "information: 3 web pages checked\n\n2 updates made\n");
    EXPECT_EQ(tree.read("b.htm"), "");
}

TEST(RunUpdateCore, FailureMidRunKeepsEarlierPagesAndLeavesLaterOnes)
{
#ifdef _WIN32
    GTEST_SKIP() << "the unreadable page is made with POSIX permission bits, which Windows files lack";
#else
    TempTree tree;
    tree.file("a.htm", Page(1));
    tree.file("b.htm", Page(1));
    tree.file("c.htm", Page(1));
    // With no permission bits, reading b.htm fails; a.htm comes before it and is rewritten, while
    // c.htm is never reached.
    tree.permissions("b.htm", std::filesystem::perms::none);

    // The pass runs without privileges, since a privileged user could read b.htm despite its bits;
    // the lambda folds everything checked into one string, and an empty optional means privileges
    // could not be dropped.
    const auto transcript = testing::RunWithoutPrivileges(tree.root(), [&] {
        RecordingReporter reporter;
        const UpdateResult result = RunUpdateCore(tree.path("a.htm"), true, reporter);
        return std::string(result.completed ? "completed\n" : "ended\n") + reporter.transcript();
    });

    ASSERT_TRUE(transcript.has_value()) << "the child could not drop its privileges";
    // A failed read ends the run at once: completed is false and no summary follows the error.
    EXPECT_EQ(*transcript, "ended\nerror: Unable to read file: " + tree.path("b.htm") + "\n");
    EXPECT_NE(tree.read("a.htm"), Page(1)) << "the page before the failure keeps its rewrite";
    EXPECT_EQ(tree.read("c.htm"), Page(1)) << "the page after the failure is untouched";
#endif
}

TEST(RunUpdateCore, MissingSingleFileEndsWithoutSummary)
{
    TempTree tree;
    RecordingReporter reporter;

    // A missing file in single mode fails at the read, with the same message as an unreadable
    // page.
    const UpdateResult result = RunUpdateCore(tree.path("gone.htm"), false, reporter);

    EXPECT_FALSE(result.completed);
    EXPECT_EQ(reporter.transcript(), "error: Unable to read file: " + tree.path("gone.htm") + "\n");
}

TEST(RunUpdateCore, FailedScanProcessesNoPage)
{
    TempTree tree;
    tree.file("index.htm", Page(1));
    // kMaxSiteEntries files in many/, with index.htm beside them, are more entries than the scan
    // accepts, even though none of the gifs is a page.
    for (int i = 0; i < kMaxSiteEntries; ++i)
        tree.file("many/" + std::to_string(i) + ".gif");
    RecordingReporter reporter;

    const UpdateResult result = RunUpdateCore(tree.path("index.htm"), true, reporter);

    EXPECT_FALSE(result.completed);
    EXPECT_EQ(reporter.transcript(), "error: There are too many files for this sofware to handle\n");
    // The scan fails before any page is touched, so index.htm keeps its affiliate link.
    EXPECT_EQ(tree.read("index.htm"), Page(1));
}

TEST(RunUpdateCore, DryRunWritesNothingAndSaysWhatWouldChange)
{
    TempTree tree;
    tree.file("a.htm", Page(2));
    tree.file("b.htm", Page(0));
    tree.file("c.php", Page(1));
    RecordingReporter reporter;
    std::vector<std::pair<std::string, int>> done;
    UpdateOptions options;
    options.dryRun = true;
    // pageDone gets each page's count of updates, and a page with none is still reported, with 0.
    options.pageDone = [&](const std::string& path, int count) { done.emplace_back(path, count); };

    const UpdateResult result = RunUpdateCore(tree.path("a.htm"), true, reporter, options);

    EXPECT_TRUE(result.completed);
    EXPECT_EQ(reporter.transcript(), "information: 3 web pages checked\n\n3 updates would be made\n");
    EXPECT_EQ(done,
              (std::vector<std::pair<std::string, int>> {
                  {tree.path("a.htm"), 2}, {tree.path("b.htm"), 0}, {tree.path("c.php"), 1}}));
    // pagesChanged counts pages that have at least one update: counts of 2, 0 and 1 make 3 updates
    // but only 2 pages changed.
    EXPECT_EQ(result.pagesChanged, 2);
    EXPECT_EQ(tree.read("a.htm"), Page(2));
    EXPECT_EQ(tree.read("c.php"), Page(1));
}

TEST(RunUpdateCore, ReportsProgressPageByPage)
{
    TempTree tree;
    tree.file("a.htm", Page(1));
    tree.file("b/c.htm", Page(1));
    tree.file("d.gif");
    tree.file("e.htm", Page(0));
    RecordingReporter reporter;
    std::vector<std::pair<int, int>> steps;
    UpdateOptions options;
    options.progress = [&](int done, int total) { steps.emplace_back(done, total); };

    ASSERT_TRUE(RunUpdateCore(tree.path("a.htm"), true, reporter, options).completed);
    // The first call, (0, 3), comes before any page is checked, and one call follows each page;
    // d.gif is not in the total.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>> {{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

// A second name of a page checked is no page checked: the total drops as it is passed over,
// so the last step names as many pages as the summary.
TEST(RunUpdateCore, ProgressTotalEndsAtThePagesChecked)
{
    TempTree tree;
    tree.file("a.htm", Page(1));
    // b.htm is a second name for a.htm's file, so the scan lists three pages but only two are
    // checked.
    std::filesystem::create_hard_link(tree.path("a.htm"), tree.path("b.htm"));
    tree.file("c.htm", Page(1));
    RecordingReporter reporter;
    std::vector<std::pair<int, int>> steps;
    UpdateOptions options;
    options.progress = [&](int done, int total) { steps.emplace_back(done, total); };

    ASSERT_TRUE(RunUpdateCore(tree.path("a.htm"), true, reporter, options).completed);
    // After a.htm the step is (1, 3); b.htm is passed over as the same file, so the total drops to
    // 2 while done stays at 1; c.htm then gives (2, 2).
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>> {{0, 3}, {1, 3}, {1, 2}, {2, 2}}));
    EXPECT_EQ(reporter.transcript(), "information: 2 web pages checked\n\n2 updates made\n");
}

// A site run tells of each folder it leaves out for its twin, and a listing does too.
TEST(RunUpdateCore, ReportsFoldersLeftOutForTheirTwin)
{
    TempTree tree;
    tree.file("index.htm", Page(1));
    tree.file("www/a.htm", Page(1));
    tree.file("www/b/c.php", Page(1));
    // www holds a folder of its own name, and the run leaves www out for www/www, so the pages
    // inside www stay as they were.
    tree.folder("www/www");
    std::vector<std::string> reports;
    const auto record = [&](const std::string& folder, int pages, const std::string& twin) {
        reports.push_back(folder + " " + std::to_string(pages) + " " + twin);
    };
    // The folder left out ends with the platform separator and the twin does not; 2 counts the
    // pages below www, a.htm and b/c.php.
    const std::vector<std::string> expected {tree.path("www") + kSeparator + " 2 " + tree.path("www/www")};

    RecordingReporter reporter;
    UpdateOptions options;
    options.folderLeftOut = record;
    ASSERT_TRUE(RunUpdateCore(tree.path("index.htm"), true, reporter, options).completed);
    EXPECT_EQ(reports, expected);
    EXPECT_EQ(tree.read("www/a.htm"), Page(1));

    reports.clear();
    SiteListOptions listOptions;
    listOptions.folderLeftOut = record;
    // ListSite must report the same folder left out, with the same arguments, through its own
    // options.
    ASSERT_TRUE(ListSite(tree.path("index.htm"), true, reporter, listOptions).completed);
    EXPECT_EQ(reports, expected);
}

// Several names that lead to one file: the file is checked once, under the first name in
// list order (a.htm in every row), and counted once; the other names are passed over,
// naming it; the dry run counts as the real run does.
struct SameFileCase
{
    const char* name;
    std::function<void(const TempTree&)> make; // the site, besides index.htm
    std::vector<std::string> skipped; // names passed over, in order
    // The hard-link row sets this false, since it needs no symbolic links and so can run where
    // those cannot be made.
    bool symbolicLinks = true; // the site holds symbolic links
};

void PrintTo(const SameFileCase& row, std::ostream* os)
{
    *os << row.name;
}

class SameFileUnderSeveralNames : public ::testing::TestWithParam<SameFileCase>
{
};

TEST_P(SameFileUnderSeveralNames, IsCheckedAndCountedOnce)
{
    const SameFileCase& c = GetParam();
    if (c.symbolicLinks && !TempTree::CanMakeLinks())
        GTEST_SKIP() << "this system cannot make symbolic links";
    // Each mode gets a fresh tree, since the real run rewrites the shared file.
    for (const bool dryRun : {true, false}) {
        TempTree tree;
        tree.file("index.htm", Page(0));
        c.make(tree);
        RecordingReporter reporter;
        std::vector<std::string> skipped;
        UpdateOptions options;
        options.dryRun = dryRun;
        // Every name passed over must give the same reason, naming a.htm as the name the file was
        // checked under.
        options.pageSkipped = [&](const std::string& path, const std::string& why) {
            skipped.push_back(path);
            EXPECT_EQ(why, "the same file as " + tree.path("a.htm") + ", checked already");
        };

        const UpdateResult result = RunUpdateCore(tree.path("index.htm"), true, reporter, options);

        EXPECT_TRUE(result.completed);
        // index.htm, which has no anchors, and the one shared file make 2 pages checked; the
        // shared file's two anchors are counted once, so 2 updates in both modes.
        EXPECT_EQ(reporter.transcript(),
                  std::string("information: 2 web pages checked\n\n")
                      + (dryRun ? "2 updates would be made\n" : "2 updates made\n"));
        std::vector<std::string> expected;
        for (const std::string& name : c.skipped)
            expected.push_back(tree.path(name));
        EXPECT_EQ(skipped, expected) << (dryRun ? "dry run" : "real run");
    }
}

INSTANTIATE_TEST_SUITE_P(
    RunUpdateCore, SameFileUnderSeveralNames,
    ::testing::Values(SameFileCase {"LinkAfterItsTarget",
                                    [](const TempTree& t) {
                                        t.file("a.htm", Page(2));
                                        // b.htm links to a.htm, which comes first in list order,
                                        // so the link is the name passed over.
                                        t.symlink("a.htm", "b.htm");
                                    },
                                    {"b.htm"}},
                      SameFileCase {"LinkBeforeItsTarget",
                                    [](const TempTree& t) {
                                        t.file("sub/z.htm", Page(2));
                                        t.symlink("sub/z.htm", "a.htm");
                                    },
                                    {"sub/z.htm"}},
                      SameFileCase {"HardLinks",
                                    [](const TempTree& t) {
                                        t.file("a.htm", Page(2));
                                        // Second names both beside a.htm and in subfolder c; both
                                        // are passed over in favour of a.htm.
                                        std::filesystem::create_hard_link(t.path("a.htm"), t.path("b.php"));
                                        t.folder("c");
                                        std::filesystem::create_hard_link(t.path("a.htm"),
                                                                          t.path("c/d.html"));
                                    },
                                    {"b.php", "c/d.html"},
                                    false},
                      SameFileCase {"LinkToLinkAndHardLink",
                                    [](const TempTree& t) {
                                        // m.htm and a.htm are hard links to one file, b.htm links
                                        // to a.htm, and z.htm links to b.htm, so all four names
                                        // lead to that file and, after a.htm, b.htm, m.htm and
                                        // z.htm are passed over in that order.
                                        t.file("m.htm", Page(2));
                                        std::filesystem::create_hard_link(t.path("m.htm"), t.path("a.htm"));
                                        t.symlink("a.htm", "b.htm");
                                        t.symlink("b.htm", "z.htm");
                                    },
                                    {"b.htm", "m.htm", "z.htm"}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the real run would find out before writing, the dry run reports in the same words
// and with the same outcome: the page's and its folder's write permissions, for the user
// who runs it.
struct BlockedCase
{
    const char* name;
    std::function<void(const TempTree&)> block; // on a site of a.htm, b.htm, c.htm
    // Set where the block relies on ownership, which binds only an unprivileged user, so the run
    // must take place in a child without privileges.
    bool unprivileged;
};

void PrintTo(const BlockedCase& row, std::ostream* os)
{
    *os << row.name;
}

class DryRunFindsWhatBlocksTheRealRun : public ::testing::TestWithParam<BlockedCase>
{
};

TEST_P(DryRunFindsWhatBlocksTheRealRun, WithTheSameMessage)
{
    const BlockedCase& c = GetParam();
#ifdef _WIN32
    if (c.unprivileged)
        GTEST_SKIP() << "pages and folders of another user are POSIX's";
#endif
    // Index 0 holds the dry run's text and index 1 the real run's.
    std::string transcripts[2];
    for (const bool dryRun : {true, false}) {
        TempTree tree;
        tree.file("a.htm", Page(1));
        tree.file("sub/b.htm", Page(1));
        tree.file("sub/c.htm", Page(1));
        c.block(tree);
        const auto run = [&] {
            RecordingReporter reporter;
            UpdateOptions options;
            options.dryRun = dryRun;
            const UpdateResult result = RunUpdateCore(tree.path("a.htm"), true, reporter, options);
            std::string text = result.completed ? "completed\n" : "ended\n";
            text += reporter.transcript();
            // The failure reasons are appended, so the system's reason text must match between the
            // runs as well as the message.
            for (const Failure& failure : reporter.failures)
                text += "reason: " + failure.reason + "\n";
            return text;
        };
#ifdef _WIN32
        const std::optional<std::string> outcome = run();
#else
        // Unprivileged rows run in a child; the others run here, wrapped in an optional so both
        // branches give one type.
        const auto outcome
            = c.unprivileged ? testing::RunWithoutPrivileges("", run) : std::optional<std::string>(run());
#endif
        ASSERT_TRUE(outcome.has_value()) << "could not run as an unprivileged user";
        // The same for both runs, in their own trees.
        std::string text = *outcome;
        // Each run has its own tree, so its root is replaced by {site} wherever it appears before
        // the two texts are compared.
        for (std::size_t at; (at = text.find(tree.root())) != std::string::npos;)
            text.replace(at, tree.root().size(), "{site}");
        // Separators become '/' so that one expected text holds on every platform.
        std::replace(text.begin(), text.end(), kSeparator, '/');
        transcripts[dryRun ? 0 : 1] = text;
        // Neither run may change the blocked page or the page after it.
        EXPECT_EQ(tree.read("sub/b.htm"), Page(1));
        EXPECT_EQ(tree.read("sub/c.htm"), Page(1));
    }
    EXPECT_EQ(transcripts[0], transcripts[1]);
    // Both runs must stop at sub/b.htm with "Permission denied" and no summary, so the dry run
    // cannot complete where the real run would fail.
    EXPECT_EQ(transcripts[1],
              "ended\nerror: Failed to write file {site}/sub/b.htm\nreason: Permission denied\n");
}

// The folder "sub" and its pages belong to "nobody" where the run is unprivileged, so
// that only what the row takes away stands in the way.
void GiveToNobody(const TempTree& tree)
{
#ifdef _WIN32
    static_cast<void>(tree);
#else
    // The account is looked up by name, and a system without one fails the row.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The empty name is the tree's root itself; lchown changes each entry itself rather than
    // anything a symbolic link points to.
    for (const char* name : {"", "sub", "sub/b.htm", "sub/c.htm", "a.htm"})
        ASSERT_EQ(::lchown(tree.path(name).c_str(), nobody->pw_uid, nobody->pw_gid), 0) << name;
#endif
}

INSTANTIATE_TEST_SUITE_P(
    RunUpdateCore, DryRunFindsWhatBlocksTheRealRun,
    ::testing::Values(BlockedCase {"PageWithoutOwnerWriteBit",
                                   [](const TempTree& t) {
                                       // Only read bits, for owner and group, so no one holds a
                                       // write bit on sub/b.htm; this row runs as the test's own
                                       // user.
                                       t.permissions("sub/b.htm",
                                                     std::filesystem::perms::owner_read
                                                         | std::filesystem::perms::group_read);
                                   },
                                   false},
                      BlockedCase {"PageOfAnotherUser",
                                   [](const TempTree& t) {
                                       GiveToNobody(t);
#ifndef _WIN32
                                       // After everything else goes to nobody, sub/b.htm alone
                                       // goes back to user and group 0, so the unprivileged run
                                       // meets a page it does not own.
                                       ASSERT_EQ(::lchown(t.path("sub/b.htm").c_str(), 0, 0), 0);
#endif
                                   },
                                   true},
                      BlockedCase {"ReadOnlyFolder",
                                   [](const TempTree& t) {
                                       GiveToNobody(t);
                                       // sub keeps read and search for its owner but loses write,
                                       // so its pages can be read but nothing can be created,
                                       // renamed or removed in it.
                                       t.permissions("sub",
                                                     std::filesystem::perms::owner_read
                                                         | std::filesystem::perms::owner_exec);
                                   },
                                   true},
                      // Rewritten in its own file, but its copy cannot be made beside it.
                      BlockedCase {"HardLinkedPageInReadOnlyFolder",
                                   [](const TempTree& t) {
                                       // b-link.txt gives sub/b.htm a second name outside sub, and
                                       // its .txt extension keeps it out of the scan.
                                       std::filesystem::create_hard_link(t.path("sub/b.htm"),
                                                                         t.path("b-link.txt"));
                                       GiveToNobody(t);
                                       t.permissions("sub",
                                                     std::filesystem::perms::owner_read
                                                         | std::filesystem::perms::owner_exec);
                                   },
                                   true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace linkveil
