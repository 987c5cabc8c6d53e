#include "site/SiteFileList.h"

#include "site/Paths.h"
#include "support/DeepTree.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"
#ifndef _WIN32
#include "support/Unprivileged.h"
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace linkveil {
namespace {

using testing::RecordingReporter;
using testing::TempTree;

// The list as lines "path" for files and "path/" for folders, "/" for the separator, so a
// failure shows the whole list.
std::vector<std::string> Listed(const SiteFileList& list)
{
    std::vector<std::string> lines;
    for (const SiteFileEntry& entry : list.entries()) {
        std::string line = entry.relativePath;
        std::replace(line.begin(), line.end(), kSeparator, '/');
        if (entry.isFolder)
            line += '/';
        lines.push_back(line);
    }
    return lines;
}

// A folder tree in memory: the items of each folder, delivered in the order `order` gives.
class TreeLister : public FolderLister
{
public:
    void Start(const std::string&) override { }
    int List(const std::string& relative, std::vector<FoundItem>& items) override
    {
        const auto found = folders.find(relative);
        if (found == folders.end())
            return ENOENT;
        items = found->second;
        if (order)
            order(items);
        return 0;
    }
    bool Exists(const std::string& relative) override { return existing.count(relative) > 0; }

    std::map<std::string, std::vector<FoundItem>> folders; // by path below the root, "" for it
    std::set<std::string> existing; // what Exists finds
    std::function<void(std::vector<FoundItem>&)> order;
};

std::string TooManyFiles()
{
    return "There are too many files for this sofware to handle";
}

std::string UnableToScan(const std::string& folderWithSeparator)
{
    return "Unable to scan folder \n\n" + folderWithSeparator;
}

// The sorted list of the example site: the underscore before letters, the dot before the
// separator, the separator before letters, a folder before its own contents.
void MakeExampleSite(const TempTree& tree)
{
    for (const char* file : {"_private", "a_b.htm", "ab.htm", "about.htm", "img/logo.gif", "index.html",
                             "sub.htm", "Sub/page.php", "Zeta.htm"})
        tree.file(file, "x");
}

const std::vector<std::string> kExampleListed
    = {"_private",   "a_b.htm", "ab.htm",  "about.htm",    "img/",    "img/logo.gif",
       "index.html", "Sub/",    "sub.htm", "Sub/page.php", "Zeta.htm"};

TEST(SiteFileList, NewListIsEmpty)
{
    RecordingReporter reporter;
    SiteFileList list(reporter);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.siteRoot().empty());
}

TEST(SiteFileList, ListsTheExampleSiteInEntryOrder)
{
    TempTree tree;
    MakeExampleSite(tree);
    RecordingReporter reporter;
    SiteFileList list(reporter);

    ASSERT_TRUE(list.ScanSite(tree.path("index.html"))) << reporter.transcript();
    EXPECT_EQ(list.siteRoot(), tree.root() + kSeparator);
    EXPECT_EQ(Listed(list), kExampleListed);
    EXPECT_TRUE(reporter.messages.empty()) << reporter.transcript();
}

TEST(SiteFileList, AnyDeliveryOrderGivesTheSameList)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 50; ++round) {
        auto lister = std::make_unique<TreeLister>();
        lister->folders[""]
            = {{"_private", FoundKind::File},  {"a_b.htm", FoundKind::File}, {"ab.htm", FoundKind::File},
               {"about.htm", FoundKind::File}, {"img", FoundKind::Folder},   {"index.html", FoundKind::File},
               {"sub.htm", FoundKind::File},   {"Sub", FoundKind::Folder},   {"Zeta.htm", FoundKind::File},
               {".", FoundKind::Folder},       {"..", FoundKind::Folder}};
        lister->folders["img"]
            = {{"logo.gif", FoundKind::File}, {".", FoundKind::Folder}, {"..", FoundKind::Folder}};
        lister->folders["Sub"]
            = {{"..", FoundKind::Folder}, {"page.php", FoundKind::File}, {".", FoundKind::Folder}};
        lister->order
            = [&](std::vector<FoundItem>& items) { std::shuffle(items.begin(), items.end(), random); };
        RecordingReporter reporter;
        SiteFileList list(reporter, kMaxSiteEntries, std::move(lister));
        ASSERT_TRUE(list.ScanSite("/site/index.html")) << reporter.transcript();
        ASSERT_EQ(Listed(list), kExampleListed) << "round " << round;
    }
}

struct OrderCase
{
    const char* name;
    std::string before;
    std::string after;
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const OrderCase& row, std::ostream* os)
{
    *os << row.name;
}

class EntryOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(EntryOrder, SortsTheFirstBeforeTheSecond)
{
    const OrderCase& c = GetParam();
    const std::string before = TempTree::Native(c.before);
    const std::string after = TempTree::Native(c.after);
    EXPECT_TRUE(SiteEntryLess(before, after));
    EXPECT_FALSE(SiteEntryLess(after, before));
}

INSTANTIATE_TEST_SUITE_P(SiteEntryLess, EntryOrder,
                         ::testing::Values(OrderCase {"UnderscoreBeforeLetters", "_private", "a"},
                                           OrderCase {"LetterCaseIgnored", "about.htm", "Index.html"},
                                           OrderCase {"UpperCaseAfterUnderscore", "a_b", "aB"},
                                           OrderCase {"DotBeforeSeparator", "sub.htm", "Sub/page.php"},
                                           OrderCase {"SeparatorBeforeLetters", "img/logo.gif", "index.html"},
                                           OrderCase {"SeparatorAfterDigitsAndUpperCase", "a9", "a/b"},
                                           OrderCase {"PrefixFirst", "Sub", "sub.htm"},
                                           OrderCase {"BytesUnsigned", "zeta", "\xC3\xA9t\xC3\xA9"},
                                           // Names that differ only in case can both exist on a
                                           // case-sensitive file system; their raw bytes then fix the order.
                                           OrderCase {"CaseOnlyDifferenceByRawBytes", "Index.htm",
                                                      "index.htm"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The example list as a Windows user sees it, backslashes as written. Any other byte than
// the separator is compared as it is, so the order is the same everywhere.
TEST(SiteEntryLess, SortsTheExampleListWithBackslashesFromAnyOrder)
{
    const std::vector<std::string> sorted
        = {"_private",   "a_b.htm", "ab.htm",  "about.htm",     "img",     "img\\logo.gif",
           "index.html", "Sub",     "sub.htm", "Sub\\page.php", "Zeta.htm"};
    std::vector<std::string> paths = sorted;
    std::mt19937 random(20240612);
    for (int round = 0; round < 20; ++round) {
        std::shuffle(paths.begin(), paths.end(), random);
        std::sort(paths.begin(), paths.end(), SiteEntryLess);
        ASSERT_EQ(paths, sorted) << "round " << round;
    }
}

struct SkipCase
{
    const char* name;
    std::vector<std::string> files; // relative paths of files to create
    std::vector<std::string> folders; // relative paths of empty folders to create
    std::vector<std::string> listed;
    // Each folder left out for its twin, as "FOLDER/ PAGES TWIN" below the site folder.
    std::vector<std::string> leftOut = {};
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const SkipCase& row, std::ostream* os)
{
    *os << row.name;
}

class SkipRules : public ::testing::TestWithParam<SkipCase>
{
};

TEST_P(SkipRules, LeaveOutTheRightItems)
{
    const SkipCase& c = GetParam();
    TempTree tree;
    tree.file("index.htm", "x");
    for (const std::string& file : c.files)
        tree.file(file, "x");
    for (const std::string& folder : c.folders)
        tree.folder(folder);
    RecordingReporter reporter;
    SiteFileList list(reporter);
    std::vector<std::string> leftOut;
    const std::string root = FolderOfPath(tree.path("index.htm"));
    list.ReportLeftOutFolders([&](const std::string& folder, int pages, const std::string& twin) {
        ASSERT_EQ(folder.rfind(root, 0), 0u) << folder;
        ASSERT_EQ(twin.rfind(root, 0), 0u) << twin;
        std::string line
            = folder.substr(root.size()) + " " + std::to_string(pages) + " " + twin.substr(root.size());
        std::replace(line.begin(), line.end(), kSeparator, '/');
        leftOut.push_back(line);
    });

    ASSERT_TRUE(list.ScanSite(tree.path("index.htm"))) << reporter.transcript();
    std::sort(leftOut.begin(), leftOut.end());
    EXPECT_EQ(leftOut, c.leftOut);
    std::vector<std::string> expected = c.listed;
    expected.push_back("index.htm");
    std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
        return SiteEntryLess(TempTree::Native(a), TempTree::Native(b));
    });
    EXPECT_EQ(Listed(list), expected);
}

INSTANTIATE_TEST_SUITE_P(
    AddFoundEntry, SkipRules,
    ::testing::Values(SkipCase {"IgnoredFileAnyCase",
                                {"ZIUWGUYWVRGSAD.DAT", "sub/ziuwguywvrgsad.dat", "sub/zIuWgUyWvRgSaD.dAt",
                                 "sub/page.htm"},
                                {},
                                {"sub/", "sub/page.htm"}},
                      SkipCase {"IgnoredFolderWithContents",
                                {"Ziuwguywvrgsad.dat/page.htm", "a/ZIUWGUYWVRGSAD.DAT/x.htm"},
                                {},
                                {"a/"}},
                      SkipCase {"SimilarNamesKept",
                                {"ziuwguywvrgsad.dat.bak", "xziuwguywvrgsad.dat"},
                                {},
                                {"ziuwguywvrgsad.dat.bak", "xziuwguywvrgsad.dat"}},
                      SkipCase {"FolderHoldingItsOwnNameAsFile",
                                {"images/images", "images/page.htm", "other/page.htm"},
                                {},
                                {"other/", "other/page.htm"},
                                {"images/ 1 images/images"}},
                      SkipCase {"FolderHoldingItsOwnNameAsFolder",
                                {"images/page.htm"},
                                {"images/images"},
                                {},
                                {"images/ 1 images/images"}},
                      // Every page at any depth is counted, whatever letter case its extension has; other
                      // files are not, nor the items the walk never lists.
                      SkipCase {"LeftOutFolderCountsItsPages",
                                {"www/www/index.html", "www/a.HTM", "www/b/c.php", "www/b/d/e.html",
                                 "www/logo.gif", "www/ziuwguywvrgsad.dat/f.htm", "www/g.html.bak"},
                                {},
                                {},
                                {"www/ 4 www/www"}},
                      // The test path is built on the site root: a/b goes because b/b exists at the root,
                      // although a/b/b does not.
                      SkipCase {"FolderTestUsesTheSiteRoot",
                                {"a/b/page.htm", "a/c/page.htm", "b/b"},
                                {},
                                {"a/", "a/c/", "a/c/page.htm"},
                                {"a/b/ 1 b/b", "b/ 0 b/b"}},
                      // ... and a/b/b stays although it exists, because b/b does not.
                      SkipCase {"FolderTestIgnoresTheSearchedFolder",
                                {"a/b/b/page.htm"},
                                {},
                                {"a/", "a/b/", "a/b/b/", "a/b/b/page.htm"}},
                      SkipCase {"EmptyFolderListed", {}, {"empty"}, {"empty/"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SiteFileList, ListsLinksToFilesOnly)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows, and it has no FIFOs";
#else
    TempTree tree;
    tree.file("index.htm", "x");
    tree.file("real/page.htm", "x");
    tree.symlink(tree.path("real/page.htm"), "linked.htm");
    tree.symlink(tree.path("real"), "linked-folder");
    tree.symlink(tree.path(""), "loop");
    tree.symlink(tree.path("missing.htm"), "dangling.htm");
    ASSERT_EQ(mkfifo(tree.path("pipe.htm").c_str(), 0644), 0);
    RecordingReporter reporter;
    SiteFileList list(reporter);

    ASSERT_TRUE(list.ScanSite(tree.path("index.htm"))) << reporter.transcript();
    EXPECT_EQ(Listed(list), (std::vector<std::string> {"index.htm", "linked.htm", "real/", "real/page.htm"}));
#endif
}

TEST(SiteFileList, KeepsLongRelativePathsWhole)
{
    TempTree tree;
    const std::string relative
        = std::string(120, 'a') + "/" + std::string(120, 'b') + "/" + std::string(120, 'c') + ".htm";
    tree.file(relative, "x");
    RecordingReporter reporter;
    SiteFileList list(reporter);

    ASSERT_TRUE(list.ScanSite(tree.path("index.htm"))) << reporter.transcript();
    ASSERT_EQ(list.count(), 3);
    EXPECT_GT(relative.size(), 259u);
    EXPECT_EQ(list.entries()[2].relativePath, TempTree::Native(relative));
}

#ifdef _WIN32
// A page selected in a drive's root folder: the site root is "D:\" and the relative paths
// have no leading backslash. The folders are read from memory, so no drive D: is needed.
TEST(SiteFileList, DriveRootSiteGivesRelativePathsWithoutLeadingBackslash)
{
    auto lister = std::make_unique<TreeLister>();
    lister->folders[""]
        = {{"Zeta.htm", FoundKind::File}, {"index.htm", FoundKind::File}, {"sub", FoundKind::Folder}};
    lister->folders["sub"] = {{"page.php", FoundKind::File}};
    RecordingReporter reporter;
    SiteFileList list(reporter, kMaxSiteEntries, std::move(lister));

    ASSERT_TRUE(list.ScanSite("D:\\index.htm")) << reporter.transcript();
    EXPECT_EQ(list.siteRoot(), "D:\\");
    std::vector<std::string> relative;
    for (const SiteFileEntry& entry : list.entries())
        relative.push_back(entry.relativePath);
    EXPECT_EQ(relative, (std::vector<std::string> {"index.htm", "sub", "sub\\page.php", "Zeta.htm"}));
}

// Names in the system's code page, one of them a character that UTF-8 would take for the
// start of a sequence: listed as the bytes they were made with, and found again by them.
TEST(SiteFileList, NamesInTheSystemCodePageComeBackAsTheyWere)
{
    if (::GetACP() != 1252)
        GTEST_SKIP() << "the names are written in the Western European code page (1252)";
    TempTree tree;
    const std::vector<std::string> names = {"caf\xE9.htm", "broken-\xC3(.htm", "\xC9t\xE9/d\xE9j\xE0.php"};
    for (const std::string& name : names)
        tree.file(name, "x");
    RecordingReporter reporter;
    SiteFileList list(reporter);

    ASSERT_TRUE(list.ScanSite(tree.path("index.htm"))) << reporter.transcript();
    EXPECT_EQ(Listed(list),
              (std::vector<std::string> {"broken-\xC3(.htm", "caf\xE9.htm", "\xC9t\xE9/",
                                         "\xC9t\xE9/d\xE9j\xE0.php"}));
    for (const SiteFileEntry& entry : list.entries())
        EXPECT_TRUE(tree.exists(entry.relativePath)) << entry.relativePath;
}
#endif

TEST(SiteFileList, ScanningAgainStartsFromAnEmptyList)
{
    TempTree first;
    first.file("a.htm", "x");
    first.file("b.htm", "x");
    TempTree second;
    second.file("c.htm", "x");
    RecordingReporter reporter;
    SiteFileList list(reporter);

    ASSERT_TRUE(list.ScanSite(first.path("a.htm")));
    ASSERT_TRUE(list.ScanSite(second.path("c.htm")));
    EXPECT_EQ(Listed(list), (std::vector<std::string> {"c.htm"}));
    EXPECT_EQ(list.siteRoot(), second.root() + kSeparator);
}

TEST(SiteFileList, EmptySiteFolderIsNoError)
{
    TempTree tree;
    RecordingReporter reporter;
    SiteFileList list(reporter);

    EXPECT_TRUE(list.ScanSite(tree.path("index.htm")));
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(reporter.messages.empty()) << reporter.transcript();
}

TEST(SiteFileList, BareFileNameListsTheCurrentFolder)
{
    TempTree tree;
    tree.file("index.htm", "x");
    tree.file("sub/page.htm", "x");
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(tree.root());
    RecordingReporter reporter;
    SiteFileList list(reporter);
    const bool scanned = list.ScanSite("index.htm");
    std::filesystem::current_path(previous);

    ASSERT_TRUE(scanned) << reporter.transcript();
    EXPECT_EQ(list.siteRoot(), "");
    EXPECT_EQ(Listed(list), (std::vector<std::string> {"index.htm", "sub/", "sub/page.htm"}));
}

TEST(SiteFileList, MissingSiteFolderFails)
{
    TempTree tree;
    RecordingReporter reporter;
    SiteFileList list(reporter);

    EXPECT_FALSE(list.ScanSite(tree.path("gone/index.htm")));
    EXPECT_EQ(reporter.transcript(), "error: " + UnableToScan(tree.path("gone/")) + "\n");
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].reason, "No such file or directory");
}

struct LockedCase
{
    const char* name;
    std::filesystem::perms perms; // of the subfolder, for the user who runs the scan
    const char* reason;
};

void PrintTo(const LockedCase& row, std::ostream* os)
{
    *os << row.name;
}

class LockedSubfolder : public ::testing::TestWithParam<LockedCase>
{
};

// A subfolder that cannot be listed, or listed but not searched (so nothing in it could be
// opened), ends the scan with a message naming it; it is never passed over in silence.
TEST_P(LockedSubfolder, FailsTheWholeScan)
{
#ifdef _WIN32
    GTEST_SKIP() << "folder permissions for another user are POSIX's";
#else
    const LockedCase& c = GetParam();
    TempTree tree;
    tree.file("index.htm", "x");
    tree.file("a/locked/page.htm", "x");
    tree.file("z.htm", "x");
    tree.permissions("a/locked", c.perms);

    const auto outcome = testing::RunWithoutPrivileges(tree.root(), [&] {
        RecordingReporter reporter;
        SiteFileList list(reporter);
        const bool scanned = list.ScanSite(tree.path("index.htm"));
        return std::string(scanned ? "true\n" : "false\n") + reporter.transcript()
            + "reason: " + (reporter.failures.empty() ? std::string() : reporter.failures[0].reason);
    });

    ASSERT_TRUE(outcome.has_value()) << "the child could not drop its privileges";
    EXPECT_EQ(*outcome, "false\nerror: " + UnableToScan(tree.path("a/locked/")) + "\nreason: " + c.reason);
#endif
}

INSTANTIATE_TEST_SUITE_P(
    ScanSite, LockedSubfolder,
    ::testing::Values(LockedCase {"Unreadable", std::filesystem::perms::none, "Permission denied"},
                      LockedCase {"ReadableNotSearchable",
                                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
                                      | std::filesystem::perms::group_read
                                      | std::filesystem::perms::others_read,
                                  "Permission denied"}),
    [](const auto& info) { return std::string(info.param.name); });

// Folders deeper than the system's path length limit are listed like any others.
TEST(SiteFileList, ListsItemsBeyondThePathLengthLimit)
{
    TempTree tree;
    tree.file("index.htm", "x");
    const testing::DeepTree deep(tree.root(), testing::kDeepTreeLevels, 200);
    deep.write("bottom.htm", "x");
    const std::string bottom = TempTree::Native(deep.relative() + "/bottom.htm");
    ASSERT_GT(tree.root().size() + 1 + bottom.size(), static_cast<std::size_t>(PATH_MAX));
    RecordingReporter reporter;
    SiteFileList list(reporter);

    ASSERT_TRUE(list.ScanSite(tree.path("index.htm"))) << reporter.transcript();
    EXPECT_EQ(list.count(), testing::kDeepTreeLevels + 2);
    const auto& entries = list.entries();
    const bool listed = std::any_of(entries.begin(), entries.end(),
                                    [&](const SiteFileEntry& entry) { return entry.relativePath == bottom; });
    EXPECT_TRUE(listed);
}

// A tree of `items` listed items: `inFolder` files in a folder (which counts too) and the
// rest at the root, plus items that are never listed and so never count.
void MakeTreeOf(const TempTree& tree, int items)
{
    const int inFolder = 1500;
    tree.folder("many");
    for (int i = 0; i < inFolder; ++i)
        tree.file("many/" + std::to_string(i) + ".htm");
    for (int i = inFolder + 1; i < items; ++i)
        tree.file(std::to_string(i) + ".gif");
    tree.file("ZIUWGUYWVRGSAD.DAT");
    tree.file("many/ziuwguywvrgsad.dat");
    tree.file("images/images");
    tree.file("images/page.htm");
}

TEST(SiteFileList, HoldsExactlyTwoThousandItems)
{
    TempTree tree;
    MakeTreeOf(tree, kMaxSiteEntries);
    RecordingReporter reporter;
    SiteFileList list(reporter);

    EXPECT_TRUE(list.ScanSite(tree.path("index.htm"))) << reporter.transcript();
    EXPECT_EQ(list.count(), 2000);
    EXPECT_TRUE(reporter.messages.empty()) << reporter.transcript();
}

TEST(SiteFileList, FailsOnItemTwoThousandAndOne)
{
    TempTree tree;
    MakeTreeOf(tree, kMaxSiteEntries + 1);
    RecordingReporter reporter;
    SiteFileList list(reporter);

    EXPECT_FALSE(list.ScanSite(tree.path("index.htm")));
    EXPECT_EQ(list.count(), 2000);
    EXPECT_EQ(reporter.transcript(), "error: " + TooManyFiles() + "\n");
}

// A root of exactly the limit in files, with every kind of item that is never listed; then
// one more file.
TEST(SiteFileList, IgnoredItemsPassAFullList)
{
    for (const bool oneMore : {false, true}) {
        auto lister = std::make_unique<TreeLister>();
        std::vector<FoundItem>& root = lister->folders[""];
        for (int i = 0; i < kMaxSiteEntries; ++i)
            root.push_back({std::to_string(i), FoundKind::File});
        root.push_back({".", FoundKind::Folder});
        root.push_back({"..", FoundKind::Folder});
        root.push_back({"Ziuwguywvrgsad.dat", FoundKind::File});
        root.push_back({"images", FoundKind::Folder});
        root.push_back({"fifo", FoundKind::Other});
        lister->existing.insert(TempTree::Native("images/images"));
        if (oneMore)
            root.push_back({"one-more.htm", FoundKind::File});
        RecordingReporter reporter;
        SiteFileList list(reporter, kMaxSiteEntries, std::move(lister));

        EXPECT_EQ(list.ScanSite("/site/index.htm"), !oneMore) << reporter.transcript();
        EXPECT_EQ(list.count(), kMaxSiteEntries);
        EXPECT_EQ(reporter.transcript(), oneMore ? "error: " + TooManyFiles() + "\n" : "")
            << "one more: " << oneMore;
    }
}

} // namespace
} // namespace linkveil
