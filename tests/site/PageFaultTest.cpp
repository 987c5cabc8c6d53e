// Faults around writing a page: whatever happens, the page on disk is the complete old
// content or the complete new content, and no temporary file is left behind.

#include "../support/ChildProcess.h"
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
using linkveil::test::RunInChild;

namespace {

class Silent : public Reporter
{
public:
    void error(const std::string& text) override { errors.push_back(text); }
    void information(const std::string&) override {}
    bool question(const std::string&) override { return false; }
    std::vector<std::string> errors;
};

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
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "linkveil-fault-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fs::permissions(m_dir, fs::perms::all); // reachable for the unprivileged child
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string write(const std::string& name, const std::string& bytes)
    {
        const std::string file = (m_dir / name).string();
        std::ofstream(file, std::ios::binary) << bytes;
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
        return file;
    }

    static std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> listing() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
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
        Silent reporter;
        const int result = ProcessPageFile(file, reporter);
        return result == -1 && reporter.errors == std::vector<std::string>{"Failed to write file " + file} ? 0 : 1;
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(read(file), page);
    EXPECT_EQ(listing(), std::vector<std::string>{"big.htm"});
}

TEST_F(PageFault, pageReadOnlyForAnotherUserIsReported)
{
    const std::string page = Page(3);
    const std::string file = write("p.htm", page);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const auto child = RunInChild([&] {
        if (!test::DropToNobodyIfRoot())
            return test::kNoPrivilegeDrop;
        Silent reporter;
        return ProcessPageFile(file, reporter) == -1 && reporter.errors.size() == 1 ? 0 : 1;
    });
    ASSERT_TRUE(child.exited);
    ASSERT_NE(child.exitCode, test::kNoPrivilegeDrop);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(read(file), page);
    EXPECT_EQ(listing(), std::vector<std::string>{"p.htm"});
}

// Killed at any moment of a write, the page is old or new, never cut.
TEST_F(PageFault, killDuringWritesLeavesOldOrNewPage)
{
    const std::string page = Page(2000);
    std::string rewritten = page;
    {
        Silent reporter;
        const std::string probe = write("probe.htm", page);
        ASSERT_EQ(ProcessPageFile(probe, reporter), 2000);
        rewritten = read(probe);
        fs::remove(probe);
    }
    const std::string file = write("p.htm", page);
    for (int round = 0; round < 20; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Silent reporter;
            for (;;) {
                WriteWholeFile(file, page, reporter);
                ProcessPageFile(file, reporter);
            }
        }
        ::usleep(1000 + round * 700);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = read(file);
        EXPECT_TRUE(now == page || now == rewritten) << "round " << round << ": " << now.size() << " bytes";
    }
}

} // namespace
