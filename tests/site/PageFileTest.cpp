/*
 * Tests ProcessPageFile, WriteWholeFile and FormatMessage on real files in a temporary tree. The
 * PageFile fixture writes pages into the tree and records what is reported. Most tests write a
 * page, call ProcessPageFile and check four things: its result (anchors rewritten, 0 for an
 * untouched page, -1 on failure), the bytes left on disk, the reported errors and failure reason,
 * and the tree's names, so that nothing is left beside the page. Parameterised tables cover
 * untouched pages, unreadable paths and Windows attributes, and cases a platform cannot build are
 * skipped.
 */
#include "support/RecordingReporter.h"
#include "support/TempTree.h"
#ifndef _WIN32
#include "support/Unprivileged.h"
#endif
#include "site/PageFile.h"
#include "site/Reporter.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace linkveil;

using linkveil::testing::TempTree;

namespace {

// N counts the literal's terminating zero, so N - 1 keeps every byte including embedded zeros,
// which a const char* constructor would cut at the first one; Bytes("a\0b") has N = 4 and gives 3
// bytes.
template<std::size_t N> std::string Bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}

// An anchor whose link carries a query string, the kind these tests expect ProcessPageFile to
// rewrite; kHandlers is the text expected in place of its closing '>'.
const std::string kAnchor = "<a href=\"http://www.example.com/buy.php?id=7\">Buy</a>\r\n";
const std::string kHandlers = " onMouseOver=\"window.status='http://www.example.com';return true;\" "
                              "onMouseOut=\"window.status=' ';return true;\">";

class PageFile : public ::testing::Test
{
protected:
    std::string path(const std::string& name) const { return m_tree.path(name); }

    std::string write(const std::string& name, const std::string& bytes) const
    {
        m_tree.file(name, bytes);
        return path(name);
    }

    // The system's reason given with the one failure reported.
    std::string Reason() const
    {
        // Any count other than one becomes a message instead of a reason, so a test comparing
        // against a reason fails visibly rather than indexing past the end.
        if (m_reporter.failures.size() != 1)
            return std::to_string(m_reporter.failures.size()) + " failures";
        return m_reporter.failures[0].reason;
    }

    static void setOldTime(const std::string& file)
    {
        // Moving the time 48 hours back makes any later write show up as a changed time, whatever
        // the file system's timestamp granularity.
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(48));
    }

    linkveil::testing::TempTree m_tree;
    linkveil::testing::RecordingReporter m_reporter;
};

TEST_F(PageFile, threeAnchorsRewriteOnceWithExactLength)
{
    const std::string page = "<html>\r\n" + kAnchor + kAnchor + "<p>x</p>\n" + kAnchor + "</html>";
    const std::string file = write("index.html", page);
    EXPECT_EQ(ProcessPageFile(file, m_reporter), 3);
    const std::string after = TempTree::ReadFile(file);
    // Each anchor grows by kHandlers' 111 bytes less the one '>' it replaces, 110 bytes, so three
    // anchors add 330.
    EXPECT_EQ(after.size(), page.size() + 3 * (88 + 22));
    std::string expected = page;
    // Each '>' that closes an anchor is swapped for kHandlers. kHandlers itself ends in the same
    // quote-bracket pair before "Buy", so the search restarts past the inserted text, or it would
    // find that pair again forever.
    for (std::size_t at = expected.find("\">Buy"); at != std::string::npos;
         at = expected.find("\">Buy", at + 1)) {
        expected.replace(at + 1, 1, kHandlers);
        at += kHandlers.size();
    }
    EXPECT_EQ(after, expected);
    EXPECT_TRUE(m_reporter.errors().empty());
    // Only the page remains, so no temporary file outlived the rewrite.
    EXPECT_EQ(m_tree.names(), std::vector<std::string> {"index.html"});
}

struct UntouchedCase
{
    const char* name;
    std::string bytes;
};

class PageFileUntouched : public PageFile, public ::testing::WithParamInterface<UntouchedCase>
{
};

TEST_P(PageFileUntouched, keepsBytesAndModificationTime)
{
    const std::string file = write("page.htm", GetParam().bytes);
    // With the time set back, an unwanted rewrite of identical bytes would still change the time
    // compared below.
    setOldTime(file);
    const auto before = fs::last_write_time(file);
    EXPECT_EQ(ProcessPageFile(file, m_reporter), 0);
    EXPECT_EQ(TempTree::ReadFile(file), GetParam().bytes);
    EXPECT_EQ(fs::last_write_time(file), before);
    EXPECT_TRUE(m_reporter.errors().empty());
}

// The third argument names each instance after its row, so failures read as
// Table/PageFileUntouched.keepsBytesAndModificationTime/utf16.
INSTANTIATE_TEST_SUITE_P(
    Table, PageFileUntouched,
    ::testing::Values(UntouchedCase {"noAffiliateLink", "<a href=\"http://www.example.com/\">x</a> text"},
                      UntouchedCase {"alreadyMasked", "<a href=\"go.php?i=1\" onMouseOver=\"x\">x</a> text"},
                      // Empty pages are ordinary placeholders, not failures.
                      UntouchedCase {"zeroBytes", ""},
                      UntouchedCase {"zeroByteFirst", Bytes("\0<a href=\"go.php?i=1\">x</a>")},
                      // UTF-16: the text ends at the first zero byte.
                      UntouchedCase {"utf16", Bytes("\xFF\xFE<\0a\0 \0h\0r\0e\0f\0=\0")}),
    [](const auto& info) { return std::string(info.param.name); });

// Once rewritten, the anchor carries its handlers and is not counted again, and the unchanged time
// shows the second run wrote nothing.
TEST_F(PageFile, secondRunFindsNothingAndDoesNotWrite)
{
    const std::string file = write("p.htm", kAnchor + "text");
    ASSERT_EQ(ProcessPageFile(file, m_reporter), 1);
    setOldTime(file);
    const auto before = fs::last_write_time(file);
    EXPECT_EQ(ProcessPageFile(file, m_reporter), 0);
    EXPECT_EQ(fs::last_write_time(file), before);
}

TEST_F(PageFile, bytesAfterZeroByteSurvive)
{
    // The tail holds an anchor after the zero byte; it must come back byte for byte, so nothing
    // past the zero is rewritten or dropped.
    const std::string tail = Bytes("\0binary\xFF tail <a href=\"x.php?y=1\">z</a>");
    const std::string file = write("p.htm", kAnchor + tail);
    EXPECT_EQ(ProcessPageFile(file, m_reporter), 1);
    const std::string after = TempTree::ReadFile(file);
    ASSERT_GE(after.size(), tail.size());
    EXPECT_EQ(after.substr(after.size() - tail.size()), tail);
    EXPECT_NE(after.find(kHandlers), std::string::npos);
}

// What stands at a page's path when it cannot be read as a page, and the reason given.
struct UnreadableCase
{
    const char* name;
    void (*make)(const std::string& path); // nothing for a missing page
    const char* reason;
    const char* posixOnly = nullptr; // why the case cannot be made elsewhere
};

// Google Test prints parameters with PrintTo, so a failing row shows its name rather than raw
// struct bytes.
void PrintTo(const UnreadableCase& row, std::ostream* os)
{
    *os << row.name;
}

class PageFileUnreadable : public PageFile, public ::testing::WithParamInterface<UnreadableCase>
{
};

TEST_P(PageFileUnreadable, isAReadFailureWithItsReason)
{
    const UnreadableCase& c = GetParam();
#ifdef _WIN32
    if (c.posixOnly)
        GTEST_SKIP() << c.posixOnly;
#endif
    const std::string file = path("page.htm");
    // A null make leaves nothing at the path, which is the missing-page row.
    if (c.make)
        c.make(file);
    // A FIFO opened like a file would hang here, waiting for a writer.
    EXPECT_EQ(ProcessPageFile(file, m_reporter), -1);
    // The error names the path, while the system's reason is checked separately through Reason.
    EXPECT_EQ(m_reporter.errors(), std::vector<std::string> {"Unable to read file: " + file});
    EXPECT_EQ(Reason(), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageFileUnreadable,
    ::testing::Values(UnreadableCase {"missing", nullptr, "No such file or directory"},
                      UnreadableCase {"folder", [](const std::string& p) { fs::create_directory(p); },
                                      "Is a directory"},
                      UnreadableCase {"fifo",
                                      [](const std::string& p) {
#ifndef _WIN32
                                          // The FIFO is created with mode 0644, so only its file
                                          // type makes it unreadable as a page.
                                          ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
#else
                                          (void)p;
#endif
                                      },
                                      "Not a regular file", "FIFOs in the file system are POSIX's"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageFile, readOnlyPageIsNotWrittenEvenByRoot)
{
    const std::string page = kAnchor + "text";
    const std::string file = write("ro.htm", page);
    // All write bits are cleared; the expected -1 and "Permission denied" hold whoever runs the
    // test, root included, and the page keeps its bytes.
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(ProcessPageFile(file, m_reporter), -1);
    EXPECT_EQ(m_reporter.errors(), std::vector<std::string> {"Failed to write file " + file});
    EXPECT_EQ(Reason(), "Permission denied");
    EXPECT_EQ(TempTree::ReadFile(file), page);
    EXPECT_EQ(m_tree.names(), std::vector<std::string> {"ro.htm"});
}

TEST_F(PageFile, unwritableFolderFailsWithoutTemporaryFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "folder permissions for another user are POSIX's";
#else
    const std::string page = kAnchor + "text";
    const std::string file = write("p.htm", page);
    // The lambda runs as another user who cannot write to the folder, which is left
    // read-and-search only. Its result and reporter output are folded into one string, since the
    // outcome comes back as an optional value that is empty when no such user could be used.
    const auto transcript = linkveil::testing::RunWithoutPrivileges(m_tree.root(), [&] {
        fs::permissions(m_tree.root(), fs::perms::owner_read | fs::perms::owner_exec);
        linkveil::testing::RecordingReporter reporter;
        const int result = ProcessPageFile(file, reporter);
        return std::to_string(result) + " " + reporter.transcript()
            + "reason: " + (reporter.failures.empty() ? std::string() : reporter.failures[0].reason);
    });
    ASSERT_TRUE(transcript.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*transcript, "-1 error: Failed to write file " + file + "\nreason: Permission denied");
    EXPECT_EQ(TempTree::ReadFile(file), page);
    // Owner permissions are restored before listing the tree, so the listing and the tree's
    // cleanup can reach the folder again.
    fs::permissions(m_tree.root(), fs::perms::owner_all);
    EXPECT_EQ(m_tree.names(), std::vector<std::string> {"p.htm"});
#endif
}

TEST_F(PageFile, rewriteKeepsPermissions)
{
#ifdef _WIN32
    GTEST_SKIP() << "POSIX mode bits; PageFileAttributes covers Windows";
#else
    const std::string file = write("p.php", kAnchor + "x");
    ::chmod(file.c_str(), 0640);
    // Mode 0640 is set before the rewrite, and the mask of 07777 compares the permission, setuid,
    // setgid and sticky bits afterwards.
    ASSERT_EQ(ProcessPageFile(file, m_reporter), 1);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
#endif
}

#ifdef _WIN32
struct AttributeCase
{
    const char* name;
    DWORD attributes; // the page's, besides archive
    bool hardLinked; // rewritten in its own file, through a copy beside it
};

void PrintTo(const AttributeCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageFileAttributes : public PageFile, public ::testing::WithParamInterface<AttributeCase>
{
};

// A rewritten page keeps its attributes, and is marked for the next backup as after any
// other program's write; nothing of ours is left beside it.
TEST_P(PageFileAttributes, surviveTheRewrite)
{
    const AttributeCase& c = GetParam();
    const std::string file = write("p.htm", kAnchor + "x");
    // The second name q.htm makes the page hard-linked, the case rewritten through a copy beside
    // it.
    if (c.hardLinked)
        fs::create_hard_link(TempTree::Fs(file), TempTree::Fs(path("q.htm")));
    ASSERT_TRUE(::SetFileAttributesW(TempTree::Long(file).c_str(), c.attributes));
    EXPECT_EQ(ProcessPageFile(file, m_reporter), 1) << m_reporter.transcript();
    EXPECT_NE(TempTree::ReadFile(file).find(kHandlers), std::string::npos);
    // The archive bit is expected set after the rewrite whatever the page had, so the
    // archiveCleared row with attributes 0 expects the archive bit alone.
    const DWORD kept
        = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    EXPECT_EQ(::GetFileAttributesW(TempTree::Long(file).c_str()) & kept,
              c.attributes | FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(m_tree.names(),
              c.hardLinked ? (std::vector<std::string> {"p.htm", "q.htm"})
                           : std::vector<std::string> {"p.htm"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageFileAttributes,
    ::testing::Values(AttributeCase {"hidden", FILE_ATTRIBUTE_HIDDEN, false},
                      AttributeCase {"system", FILE_ATTRIBUTE_SYSTEM, false},
                      AttributeCase {"hiddenSystem", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
                      AttributeCase {"archiveCleared", 0, false},
                      AttributeCase {"hiddenHardLinked", FILE_ATTRIBUTE_HIDDEN, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The read-only attribute is the no-write case, for the dry run as for the real one.
TEST_F(PageFile, readOnlyAttributeIsReportedByADryRunToo)
{
    const std::string page = kAnchor + "text";
    const std::string file = write("ro.htm", page);
    // The page is made read-only and hidden, and the dry run must report the same write failure as
    // a real run and leave the bytes alone.
    ASSERT_TRUE(
        ::SetFileAttributesW(TempTree::Long(file).c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    PageFileOptions options;
    options.dryRun = true;
    EXPECT_EQ(ProcessPageFile(file, m_reporter, options), -1);
    EXPECT_EQ(m_reporter.errors(), std::vector<std::string> {"Failed to write file " + file});
    EXPECT_EQ(Reason(), "Permission denied");
    EXPECT_EQ(TempTree::ReadFile(file), page);
}
#endif

TEST_F(PageFile, linkIsWrittenThroughAndStaysALink)
{
    if (!TempTree::CanMakeLinks())
        GTEST_SKIP() << "this system cannot make symbolic links";
    // The link is relative to its folder and points into real/, and the final names show it is
    // still the only entry besides real.
    const std::string target = write("real/page.htm", kAnchor + "x");
    const std::string link = path("link.htm");
    m_tree.symlink("real/page.htm", "link.htm");
    EXPECT_EQ(ProcessPageFile(link, m_reporter), 1);
#ifdef _WIN32
    EXPECT_TRUE(::GetFileAttributesW(TempTree::Long(link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    EXPECT_TRUE(fs::is_symlink(link));
#endif
    EXPECT_NE(TempTree::ReadFile(target).find(kHandlers), std::string::npos);
    EXPECT_EQ(m_tree.names(), (std::vector<std::string> {"link.htm", "real"}));
}

TEST_F(PageFile, dryRunCountsButDoesNotWrite)
{
    const std::string page = kAnchor + kAnchor + "x";
    const std::string file = write("p.htm", page);
    PageFileOptions options;
    options.dryRun = true;
    // The dry run returns the count of two anchors it would rewrite while the file keeps its
    // original bytes.
    EXPECT_EQ(ProcessPageFile(file, m_reporter, options), 2);
    EXPECT_EQ(TempTree::ReadFile(file), page);
}

TEST_F(PageFile, writeWholeFileCreatesAndReplaces)
{
    const std::string file = path("new.html");
    ASSERT_TRUE(WriteWholeFile(file, "first", m_reporter));
    EXPECT_EQ(TempTree::ReadFile(file), "first");
    // The second write replaces the first, keeps its embedded zero byte and leaves no other name
    // in the tree.
    ASSERT_TRUE(WriteWholeFile(file, Bytes("se\0cond"), m_reporter));
    EXPECT_EQ(TempTree::ReadFile(file), Bytes("se\0cond"));
    EXPECT_EQ(m_tree.names(), std::vector<std::string> {"new.html"});
}

TEST_F(PageFile, writeWholeFileIntoFolderFails)
{
    fs::create_directory(path("dir.htm"));
    // A folder at the target path fails with the system's "Is a directory" and stays a folder.
    EXPECT_FALSE(WriteWholeFile(path("dir.htm"), "x", m_reporter));
    EXPECT_EQ(m_reporter.errors(), std::vector<std::string> {"Failed to write file " + path("dir.htm")});
    EXPECT_EQ(Reason(), "Is a directory");
    EXPECT_TRUE(fs::is_directory(path("dir.htm")));
}

TEST_F(PageFile, nonUtf8FileNameWorks)
{
    // The name holds bytes that are not valid UTF-8, and the page must still be found, read and
    // rewritten.
    const std::string file = write("caf\xE9-\xFF.htm", kAnchor + "x");
    EXPECT_EQ(ProcessPageFile(file, m_reporter), 1);
    EXPECT_NE(TempTree::ReadFile(file).find(kHandlers), std::string::npos);
}

TEST(FormatMessage, replacesTheSlot)
{
    // Only the format's slot is replaced; the "%d" inside the argument stays literal, and newlines
    // in the format are kept.
    EXPECT_EQ(FormatMessage("Unable to read file: %s", "/a b/%d.htm"), "Unable to read file: /a b/%d.htm");
    EXPECT_EQ(FormatMessage("Unable to scan folder \n\n%s", "/x/"), "Unable to scan folder \n\n/x/");
}

} // namespace
