// A whole-site run does no needless work: each page is opened once, a page with nothing
// to rewrite is never written, and a large page costs memory in proportion to itself.

#include "rewrite/LinkMask.h"
#include "site/PageFile.h"
#include "site/Update.h"
#include "support/RecordingReporter.h"
#include "support/Sanitizers.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

namespace {

using linkveil::testing::RecordingReporter;
using linkveil::testing::TempTree;

const std::string kAffiliatePage = "<p><a href=\"http://shop.example/go?id=1\">buy</a></p>\n";
const std::string kPlainPage = "<p><a href=\"/about.html\">about</a></p>\n";

// Which file a page is, and when it was last written, in whole seconds.
struct Stamp
{
    std::uint64_t file;
    std::int64_t modified;
};

#ifdef _WIN32
Stamp StampOf(const std::string& path)
{
    const HANDLE handle = ::CreateFileW(TempTree::Long(path).c_str(), FILE_READ_ATTRIBUTES, 7, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info {};
    EXPECT_TRUE(::GetFileInformationByHandle(handle, &info)) << path;
    ::CloseHandle(handle);
    const std::uint64_t ticks
        = (std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
    return {(std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
            static_cast<std::int64_t>(ticks / 10000000)};
}

// The last write time put back to 2001.
void MakeOld(const std::string& path)
{
    const std::uint64_t ticks = 12622780800ull * 10000000; // 2001-01-01 in the system's time
    const FILETIME old {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    const HANDLE handle = ::CreateFileW(TempTree::Long(path).c_str(), FILE_WRITE_ATTRIBUTES, 7, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << path;
    EXPECT_TRUE(::SetFileTime(handle, nullptr, &old, &old));
    ::CloseHandle(handle);
}
#else
Stamp StampOf(const std::string& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_mtim.tv_sec)};
}

void MakeOld(const std::string& path)
{
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
}
#endif

TEST(SiteRunWork, PagesWithNothingToRewriteAreNeverWritten)
{
    TempTree tree;
    tree.file("index.html", kAffiliatePage);
    tree.file("plain.htm", kPlainPage);
    tree.file("sub/plain.php", kPlainPage);
    tree.file("sub/shop.html", kAffiliatePage);
    // An old time stamp, so a rewrite of the same bytes would show.
    for (const char* page : {"plain.htm", "sub/plain.php", "index.html"})
        MakeOld(tree.path(page));
    const Stamp plainBefore = StampOf(tree.path("plain.htm"));
    const Stamp subPlainBefore = StampOf(tree.path("sub/plain.php"));
    const Stamp indexBefore = StampOf(tree.path("index.html"));

    RecordingReporter reporter;
    const auto result = linkveil::RunUpdateCore(tree.path("index.html"), true, reporter);
    ASSERT_TRUE(result.completed);
    EXPECT_EQ(result.pagesChanged, 2);

    for (const auto& [page, before] :
         {std::pair {"plain.htm", plainBefore}, std::pair {"sub/plain.php", subPlainBefore}}) {
        const Stamp after = StampOf(tree.path(page));
        EXPECT_EQ(after.file, before.file) << page;
        EXPECT_EQ(after.modified, before.modified) << page;
    }
    // The control: a page that was rewritten is a new file.
    EXPECT_NE(StampOf(tree.path("index.html")).modified, indexBefore.modified);
}

TEST(SiteRunWork, EveryPageIsOpenedOnce)
{
#ifdef _WIN32
    GTEST_SKIP() << "opens are counted with inotify, which is Linux's";
#else
    TempTree tree;
    tree.file("index.html", kAffiliatePage);
    tree.file("a.htm", kPlainPage);
    tree.file("b.php", kAffiliatePage + kAffiliatePage);

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, tree.root().c_str(), IN_OPEN), 0);

    RecordingReporter reporter;
    ASSERT_TRUE(linkveil::RunUpdateCore(tree.path("index.html"), true, reporter).completed);

    std::map<std::string, int> opens;
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0)
                ++opens[event->name];
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    EXPECT_EQ(opens["index.html"], 1);
    EXPECT_EQ(opens["a.htm"], 1);
    EXPECT_EQ(opens["b.php"], 1);
#endif
}

// Peak memory while a large page is rewritten: the page, its rewrite and a little
// bookkeeping; never a copy per anchor or a buffer that doubles past the result.
struct MemoryCase
{
    const char* name;
    std::string line; // repeated to make the page
    double pageShare; // allowed peak growth: this many times the page...
    double resultShare; // ...plus this many times the rewritten page
};

class PageMemory : public ::testing::TestWithParam<MemoryCase>
{
};

TEST_P(PageMemory, PeakStaysNearPageAndResult)
{
#if defined(_WIN32)
    GTEST_SKIP() << "peak memory is measured in a forked child through /proc";
#elif defined(LINKVEIL_UNDER_ASAN)
    GTEST_SKIP() << "the address sanitizer's own memory hides the program's";
#else
    const MemoryCase& c = GetParam();
    TempTree tree;
    std::string page;
    const std::size_t target = 40u << 20;
    page.reserve(target + c.line.size());
    while (page.size() < target)
        page += c.line;
    std::string result = page;
    ASSERT_GT(linkveil::LinkMaskPass(result), 0);
    const double size = static_cast<double>(page.size());
    const double resultSize = static_cast<double>(result.size());
    tree.file("big.html", page);
    std::string().swap(page);
    std::string().swap(result);

    const std::string path = tree.path("big.html");
    const double allowed = c.pageShare * size + c.resultShare * resultSize + (16 << 20);
    const auto child = linkveil::testing::RunInChild([&] {
        long residentKb = 0;
        {
            std::ifstream statm("/proc/self/statm");
            long pages = 0, resident = 0;
            statm >> pages >> resident;
            residentKb = resident * (::sysconf(_SC_PAGESIZE) / 1024);
        }
        RecordingReporter reporter;
        if (linkveil::ProcessPageFile(path, reporter) < 1)
            return 2;
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        const double grown = static_cast<double>(usage.ru_maxrss - residentKb) * 1024.0;
        std::fprintf(stderr, "%s: page %.0f, result %.0f, peak growth %.0f bytes (%.2f x the page)\n", c.name,
                     size, resultSize, grown, grown / size);
        return grown <= allowed ? 0 : 1;
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 0) << "peak memory above " << allowed << " bytes";
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Pages, PageMemory,
    ::testing::Values(
        // Ordinary density: an affiliate link every few hundred bytes; at most three pages.
        MemoryCase {
            "typical",
            "<p>Our pick this week: <a href=\"http://shop.example/t?id=7\">the garden hose</a>, "
            "sturdy and cheap, with <a href=\"/reviews/hose.html\">our review</a> and more words "
            "about gardens, hoses, water and summer afternoons.</p>\n<!-- c --><script>s()</script>\n",
            3.0, 0.0},
        // Nothing but links: the result alone is over twice the page; page plus result
        // plus a little for the list of rewrites.
        MemoryCase {"linksOnly", "<a href=\"http://shop.example/t?id=7\">x</a>\n", 1.0, 1.15}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
