// Faults around writing a page: whatever happens, the page on disk is the complete old
// content or the complete new content, and no temporary file is left behind.

#include "support/ChildProcess.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"
#include "support/Unprivileged.h"
#include "site/PageFile.h"
#include "site/Reporter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <vector>

namespace fs = std::filesystem;
using namespace linkveil;
using linkveil::testing::RunInChild;

using linkveil::testing::TempTree;

namespace {

std::string Page(int anchors)
{
    std::string page = "<html><body>\n";
    for (int i = 0; i < anchors; ++i)
        page += "<a href=\"http://shop.example.com/item.php?id=" + std::to_string(i) + "\">item</a><br>\n";
    return page + "</body></html>\n";
}

class PageFault : public ::testing::Test
{
protected:
    std::string write(const std::string& name, const std::string& bytes)
    {
        m_tree.file(name, bytes);
        return m_tree.path(name);
    }

    linkveil::testing::TempTree m_tree;
};

// The write runs into the file size limit part-way, as on a full disk.
TEST_F(PageFault, fileSizeLimitMidWriteKeepsOldPage)
{
    const std::string page = Page(200);
    const std::string file = write("big.htm", page);
    const auto child = RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of killing us
        const rlimit limit{page.size() + 1000, page.size() + 1000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
        linkveil::testing::RecordingReporter reporter;
        const int result = ProcessPageFile(file, reporter);
        return result == -1 && reporter.errors() == std::vector<std::string>{"Failed to write file " + file} ? 0 : 1;
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(TempTree::ReadFile(file), page);
    EXPECT_EQ(m_tree.names(), std::vector<std::string>{"big.htm"});
}

TEST_F(PageFault, pageReadOnlyForAnotherUserIsReported)
{
    const std::string page = Page(3);
    const std::string file = write("p.htm", page);
    const auto transcript = linkveil::testing::RunWithoutPrivileges("", [&] {
        linkveil::testing::RecordingReporter reporter;
        const int result = ProcessPageFile(file, reporter);
        return std::to_string(result) + " " + reporter.transcript();
    });
    ASSERT_TRUE(transcript.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*transcript, "-1 error: Failed to write file " + file + "\n");
    EXPECT_EQ(TempTree::ReadFile(file), page);
    EXPECT_EQ(m_tree.names(), std::vector<std::string>{"p.htm"});
}

// Killed at any moment of a write, the page is old or new, never cut.
TEST_F(PageFault, killDuringWritesLeavesOldOrNewPage)
{
    const std::string page = Page(2000);
    std::string rewritten = page;
    {
        linkveil::testing::RecordingReporter reporter;
        const std::string probe = write("probe.htm", page);
        ASSERT_EQ(ProcessPageFile(probe, reporter), 2000);
        rewritten = TempTree::ReadFile(probe);
        fs::remove(probe);
    }
    const std::string file = write("p.htm", page);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            linkveil::testing::RecordingReporter reporter;
            for (;;) {
                WriteWholeFile(file, page, reporter);
                ProcessPageFile(file, reporter);
            }
        }
        ::usleep(1000 + round * 700);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = TempTree::ReadFile(file);
        EXPECT_TRUE(now == page || now == rewritten) << "round " << round << ": " << now.size() << " bytes";
    }
}

} // namespace
