// Whole-site runs while the site changes under them, or the run is killed: every page ends
// up complete (old or new), the failure is reported once and the run stops there.

#include "site/PageFile.h"
#include "site/Update.h"
#include "support/AffiliatePage.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include "support/Unprivileged.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace linkveil;
using linkveil::testing::RecordingReporter;
using linkveil::testing::TempTree;

namespace {

// The page text every test starts from; Rewritten gives what the update turns it into.
const std::string& kPage = linkveil::testing::kAffiliatePage;

std::string Rewritten()
{
    return linkveil::testing::RewrittenAffiliatePage();
}

// Three pages a.htm, b.htm, c.htm; `between` runs after a.htm is done, before b.htm is read.
struct MidRunCase
{
    const char* name;
    // Called with the tree once, from the first pageDone callback, while the run is still going.
    std::function<void(const TempTree&)> between;
    // Only the first {b} is replaced, by the full path of b.htm, before the comparison with the
    // transcript.
    std::string expectedError; // with {b} for b.htm's full path
    // When set, the row is skipped on Windows and this text is given as the reason.
    const char* posixOnly = nullptr; // why the row cannot run on Windows
    // Rows that set this are skipped where TempTree cannot make symbolic links.
    bool symbolicLinks = false; // the change makes a symbolic link
};

// Lets googletest print a row by its name alone.
std::ostream& operator<<(std::ostream& os, const MidRunCase& c)
{
    return os << c.name;
}

class SiteChangesMidRun : public ::testing::TestWithParam<MidRunCase>
{
};

TEST_P(SiteChangesMidRun, stopsAtTheChangedPageWithItsMessage)
{
    const MidRunCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly)
        GTEST_SKIP() << c.posixOnly;
#endif
    if (c.symbolicLinks && !TempTree::CanMakeLinks())
        GTEST_SKIP() << "this system cannot make symbolic links";
    TempTree tree;
    for (const char* name : {"a.htm", "b.htm", "c.htm"})
        tree.file(name, kPage);
    RecordingReporter reporter;
    UpdateOptions options;
    // The flag keeps the change to a single call, after the first page is done, so the pages
    // checked later see the changed site.
    bool changed = false;
    options.pageDone = [&](const std::string&, int) {
        if (!changed)
            c.between(tree);
        changed = true;
    };
    const UpdateResult result = RunUpdateCore(tree.path("a.htm"), true, reporter, options);

    std::string expected = c.expectedError;
    expected.replace(expected.find("{b}"), 3, tree.path("b.htm"));
    // The run must stop at b.htm: a.htm keeps its rewrite, c.htm is never touched, exactly one
    // error line is reported, and no file whose name contains .lvtmp is left in the folder.
    EXPECT_FALSE(result.completed);
    EXPECT_EQ(reporter.transcript(), "error: " + expected + "\n");
    EXPECT_EQ(tree.read("a.htm"), Rewritten());
    EXPECT_EQ(tree.read("c.htm"), kPage);
    for (const auto& entry : fs::directory_iterator(tree.root()))
        EXPECT_EQ(entry.path().filename().string().find(".lvtmp"), std::string::npos) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    Table, SiteChangesMidRun,
    ::testing::Values(MidRunCase {"pageMadeReadOnly",
                                  [](const TempTree& t) {
                                      // The page can still be read but not written, so the failure
                                      // comes at the write rather than the read.
                                      t.permissions("b.htm", fs::perms::owner_read | fs::perms::group_read);
                                  },
                                  "Failed to write file {b}"},
                      MidRunCase {"pageDeleted", [](const TempTree& t) { fs::remove(t.path("b.htm")); },
                                  "Unable to read file: {b}"},
                      MidRunCase {"pageReplacedByFolder",
                                  [](const TempTree& t) {
                                      fs::remove(t.path("b.htm"));
                                      t.folder("b.htm");
                                  },
                                  "Unable to read file: {b}"},
                      MidRunCase {"pageReplacedByLinkToFolder",
                                  [](const TempTree& t) {
                                      fs::remove(t.path("b.htm"));
                                      t.folder("real");
                                      t.symlink("real", "b.htm");
                                  },
                                  "Unable to read file: {b}", nullptr, true},
                      MidRunCase {"pageReplacedByFifo",
                                  [](const TempTree& t) {
                                      // On POSIX the page becomes a FIFO with no writer; the
                                      // expected message requires that it be reported as
                                      // unreadable and not that the run wait on it. The row is
                                      // skipped on Windows before this lambda can run.
                                      fs::remove(t.path("b.htm"));
#ifndef _WIN32
                                      ::mkfifo(t.path("b.htm").c_str(), 0644);
#endif
                                  },
                                  "Unable to read file: {b}", "FIFOs in the file system are POSIX's"}),
    [](const auto& info) { return std::string(info.param.name); });

// A page replaced by a link to an ordinary file is not an error: the run completes, the link stays
// a link, and the rewrite lands in the file it points to.
TEST(SiteChangesMidRunLink, pageReplacedByLinkToPageIsProcessedThroughIt)
{
    if (!TempTree::CanMakeLinks())
        GTEST_SKIP() << "this system cannot make symbolic links";
    TempTree tree;
    for (const char* name : {"a.htm", "b.htm", "c.htm"})
        tree.file(name, kPage);
    tree.file("elsewhere/target.txt", kPage);
    RecordingReporter reporter;
    UpdateOptions options;
    bool changed = false;
    // Runs once, after a.htm is done, so b.htm is a link before it is read.
    options.pageDone = [&](const std::string&, int) {
        if (changed)
            return;
        changed = true;
        fs::remove(tree.path("b.htm"));
        tree.symlink("elsewhere/target.txt", "b.htm");
    };
    const UpdateResult result = RunUpdateCore(tree.path("a.htm"), true, reporter, options);
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(reporter.transcript(), "information: 3 web pages checked\n\n3 updates made\n");
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(tree.path("b.htm")));
#endif
    EXPECT_EQ(tree.read("elsewhere/target.txt"), Rewritten());
}

TEST(SiteChangesMidRunUnprivileged, folderMadeUnwritableStopsTheRun)
{
#ifdef _WIN32
    GTEST_SKIP() << "folder permissions for another user are POSIX's";
#else
    TempTree tree;
    for (const char* name : {"a.htm", "sub/b.htm", "sub/c.htm"})
        tree.file(name, kPage);
    // Run as an unprivileged user because root ignores the folder's permission bits; the result
    // has no value when that could not be done.
    const auto outcome = linkveil::testing::RunWithoutPrivileges(tree.root(), [&] {
        RecordingReporter reporter;
        UpdateOptions options;
        options.pageDone = [&](const std::string& path, int) {
            // Taking write permission away from sub after a.htm makes the write of sub/b.htm fail,
            // and the run must stop there.
            if (path == tree.path("a.htm"))
                fs::permissions(tree.path("sub"), fs::perms::owner_read | fs::perms::owner_exec);
        };
        RunUpdateCore(tree.path("a.htm"), true, reporter, options);
        return reporter.transcript();
    });
    ASSERT_TRUE(outcome.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*outcome, "error: Failed to write file " + tree.path("sub/b.htm") + "\n");
    // Write permission is given back first so the checks below, and later removal of the tree, can
    // reach the folder; two entries means no temporary file was left in sub.
    fs::permissions(tree.path("sub"), fs::perms::owner_all);
    EXPECT_EQ(tree.read("a.htm"), Rewritten());
    EXPECT_EQ(tree.read("sub/b.htm"), kPage);
    EXPECT_EQ(tree.read("sub/c.htm"), kPage);
    EXPECT_EQ(std::distance(fs::directory_iterator(tree.path("sub")), fs::directory_iterator()), 2);
#endif
}

TEST(SiteKilledMidRun, pagesWrittenSoFarAreCompleteAndTheRestUntouched)
{
#ifdef _WIN32
    GTEST_SKIP() << "a forked child killed part-way is POSIX's; PageKilledMidWrite kills a write on Windows";
#else
    TempTree tree;
    // Pages pa.htm to pl.htm, in the order the checks below expect them to be done.
    const int pages = 12;
    for (int i = 0; i < pages; ++i)
        tree.file("p" + std::string(1, static_cast<char>('a' + i)) + ".htm", kPage);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child runs the update and kills itself with SIGKILL after the fifth page, so no cleanup
    // or destructor runs; _exit(0) is reached only if that never happens, which the parent then
    // fails.
    if (child == 0) {
        RecordingReporter reporter;
        UpdateOptions options;
        int done = 0;
        options.pageDone = [&](const std::string&, int) {
            if (++done == 5)
                ::raise(SIGKILL);
        };
        RunUpdateCore(tree.path("pa.htm"), true, reporter, options);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    for (int i = 0; i < pages; ++i) {
        const std::string name = "p" + std::string(1, static_cast<char>('a' + i)) + ".htm";
        // Pages pa.htm to pe.htm, the five done before the kill, must hold the full rewrite, and
        // every later page its original text.
        EXPECT_EQ(tree.read(name), i < 5 ? Rewritten() : kPage) << name;
    }
#endif
}

// Another program changes the page after we read it: our rewrite of the old text must
// not replace the new one.
struct ChangeCase
{
    const char* name;
    // Receives the full path of the page and changes or removes it the way another program would.
    std::function<void(const std::string& file)> change;
};

std::ostream& operator<<(std::ostream& os, const ChangeCase& c)
{
    return os << c.name;
}

class PageChangedByAnotherProgram : public ::testing::TestWithParam<ChangeCase>
{
};

TEST_P(PageChangedByAnotherProgram, isReportedAndKeepsTheOtherVersion)
{
    TempTree tree;
    tree.file("p.htm", kPage);
    const std::string file = tree.path("p.htm");
    std::string other;
    PageFileOptions options;
    // The hook acts only at WriteStep::PageRead, after the page has been read and before it is
    // written, and records what the other program left, or "(no file)" if the page is gone.
    options.writeStep = [&](WriteStep step, const std::string& path) {
        if (step != WriteStep::PageRead)
            return;
        GetParam().change(path);
        other = tree.exists("p.htm") ? tree.read("p.htm") : "(no file)";
    };
    RecordingReporter reporter;
    // ProcessPageFile must return -1, report the write failure once with the reason given, and
    // leave the file exactly as the other program made it.
    EXPECT_EQ(ProcessPageFile(file, reporter, options), -1);
    EXPECT_EQ(reporter.transcript(), "error: Failed to write file " + file + "\n");
    ASSERT_EQ(reporter.failures.size(), 1u);
    EXPECT_EQ(reporter.failures[0].reason, "The page changed while it was being processed");
    EXPECT_EQ(tree.exists("p.htm") ? tree.read("p.htm") : "(no file)", other);
}

#ifdef _WIN32
// The last write time of a file, or puts it back.
FILETIME LastWriteTime(const std::string& file)
{
    FILETIME written {};
    // Share mode 7 is FILE_SHARE_READ, FILE_SHARE_WRITE and FILE_SHARE_DELETE together, so the
    // open works while other handles to the file are open.
    const HANDLE handle = ::CreateFileW(TempTree::Long(file).c_str(), FILE_READ_ATTRIBUTES, 7, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE) << file;
    EXPECT_TRUE(::GetFileTime(handle, nullptr, nullptr, &written));
    ::CloseHandle(handle);
    return written;
}

void SetLastWriteTime(const std::string& file, const FILETIME& written)
{
    // Only the last write time is set; the null arguments leave the creation and access times as
    // they are.
    const HANDLE handle = ::CreateFileW(TempTree::Long(file).c_str(), FILE_WRITE_ATTRIBUTES, 7, nullptr,
                                        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << file;
    EXPECT_TRUE(::SetFileTime(handle, nullptr, nullptr, &written));
    ::CloseHandle(handle);
}
#else
// Waits until the system clock has moved past the file's change time, so that a change
// made now gets a change time of its own even where the clock advances in coarse steps.
void WaitForClockPast(const std::string& file)
{
    struct stat st
    {
    };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // Polls at most 1000 times with one millisecond sleeps, about one second, then returns even if
    // the clock has not moved past the change time.
    for (int i = 0; i < 1000; ++i) {
        timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        // Seconds are compared first, and nanoseconds only when the seconds are equal.
        if (now.tv_sec > st.st_ctim.tv_sec
            || (now.tv_sec == st.st_ctim.tv_sec && now.tv_nsec > st.st_ctim.tv_nsec))
            return;
        ::usleep(1000);
    }
}
#endif

INSTANTIATE_TEST_SUITE_P(
    Table, PageChangedByAnotherProgram,
    ::testing::Values(
        // Same size, and the modification time put back, as `touch -r` or `rsync --inplace -t` do.
        ChangeCase {"editedInPlaceKeepingSizeAndTime",
                    [](const std::string& file) {
#ifdef _WIN32
                        // The change time moves on with the write and again with the time put
                        // back; the system keeps it in steps of its clock's tick at most.
                        const FILETIME written = LastWriteTime(file);
                        ::Sleep(20);
                        {
                            std::fstream page(TempTree::Fs(file),
                                              std::ios::binary | std::ios::in | std::ios::out);
                            page.seekp(0);
                            page << "<P>";
                        }
                        SetLastWriteTime(file, written);
#else
                        // The times are taken before the write so they can be put back after it.
                        struct stat st
                        {
                        };
                        ASSERT_EQ(::stat(file.c_str(), &st), 0);
                        WaitForClockPast(file);
                        {
                            // Overwrites the first three bytes in place, so the size of the file
                            // does not change.
                            std::fstream page(file, std::ios::binary | std::ios::in | std::ios::out);
                            page.seekp(0);
                            page << "<P>";
                        }
                        // Puts back both the access and the modification time, so the size and
                        // modification time look unchanged.
                        const timespec times[2] = {st.st_atim, st.st_mtim};
                        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
#endif
                    }},
        ChangeCase {"editedInPlace",
                    [](const std::string& file) {
                        // Appending makes the file larger than it was when it was read.
                        std::ofstream(file, std::ios::binary | std::ios::app)
                            << "<p>added by an editor</p>\n";
                    }},
        ChangeCase {"replacedByRename",
                    [](const std::string& file) {
                        // The text is written to a separate file and renamed over the page, so the
                        // page is replaced by a different file rather than edited.
                        std::ofstream(file + ".new", std::ios::binary) << "<p>saved by an editor</p>\n";
                        fs::rename(file + ".new", file);
                    }},
        ChangeCase {"deleted", [](const std::string& file) { fs::remove(file); }}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
