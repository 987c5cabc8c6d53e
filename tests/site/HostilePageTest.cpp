// Pages no one should feed the program, which it must still survive: a clear message or
// an ordinary result, never a hang, a crash or a lost byte.

#include "support/HostilePages.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"
#include "site/PageFile.h"
#include "site/Reporter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace linkveil;

namespace {

class HostilePage : public ::testing::Test
{
protected:
    std::string sparse(const std::string& name, std::uintmax_t size)
    {
        m_tree.file(name);
        const std::string file = m_tree.path(name);
        fs::resize_file(file, size);
        return file;
    }

    linkveil::testing::TempTree m_tree;
    linkveil::testing::RecordingReporter m_reporter;
};

TEST_F(HostilePage, fileOverFourGigabytesIsRefusedWithMessage)
{
    const std::string file = sparse("x.htm", (std::uintmax_t(1) << 32) + 10);
    EXPECT_EQ(ProcessPageFile(file, m_reporter), -1);
    EXPECT_EQ(m_reporter.errors(), std::vector<std::string>{"Unable to read file: " + file});
    EXPECT_EQ(fs::file_size(file), (std::uintmax_t(1) << 32) + 10);
}

TEST_F(HostilePage, oneGigabyteOfZerosIsAnEmptyPage)
{
    const std::string file = sparse("huge.htm", std::uintmax_t(1) << 30);
    const auto before = fs::last_write_time(file);
    EXPECT_EQ(ProcessPageFile(file, m_reporter), 0);
    EXPECT_TRUE(m_reporter.errors().empty());
    EXPECT_EQ(fs::last_write_time(file), before);
}

TEST_F(HostilePage, binaryFilesNamedLikePagesKeepEveryByte)
{
    std::mt19937 random(20261211);
    for (int round = 0; round < 20; ++round) {
        std::string bytes(4096, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random());
        // Affiliate anchors inside the noise, some before the first zero byte.
        bytes.insert(random() % 64, "<a href=\"go.php?i=1\">x</a>");
        const std::string name = "bin" + std::to_string(round) + ".htm";
        m_tree.file(name, bytes);
        const std::string file = m_tree.path(name);
        const int result = ProcessPageFile(file, m_reporter);
        ASSERT_GE(result, 0);
        const std::string after = m_tree.read(name);
        const std::size_t zero = bytes.find('\0');
        // Whatever was rewritten, the bytes from the first zero on are the original ones.
        ASSERT_GE(after.size(), bytes.size());
        EXPECT_EQ(after.substr(after.size() - (bytes.size() - zero)), bytes.substr(zero));
        if (result == 0) {
            EXPECT_EQ(after, bytes);
        }
    }
    EXPECT_TRUE(m_reporter.errors().empty());
}

// The engine's hostile pages as files: the page on disk ends up as worked out by hand, and
// a page with nothing to rewrite is not written at all.
class HostilePageFile : public ::testing::TestWithParam<const linkveil::testing::HostilePage*>
{
protected:
    linkveil::testing::TempTree m_tree;
};

TEST_P(HostilePageFile, isRewrittenAsWorkedOut)
{
    const auto& c = *GetParam();
    const std::string name = c.php ? "page.php" : "page.htm";
    m_tree.file(name, c.page);
    const std::string file = m_tree.path(name);
    const auto before = fs::last_write_time(file);
    linkveil::testing::RecordingReporter reporter;

    EXPECT_EQ(ProcessPageFile(file, reporter), c.count);

    EXPECT_EQ(reporter.transcript(), "");
    const std::string after = m_tree.read(name);
    EXPECT_TRUE(after == c.expected) << "page differs; sizes " << after.size() << " and " << c.expected.size();
    if (c.count == 0) {
        EXPECT_EQ(fs::last_write_time(file), before) << "a page with nothing to rewrite was written";
    }
    EXPECT_EQ(m_tree.names(), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePageFile, ::testing::ValuesIn(linkveil::testing::HostilePageRows()),
                         [](const auto& info) { return std::string(info.param->name); });

} // namespace
