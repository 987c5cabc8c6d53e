// Pages no one should feed the program, which it must still survive: a clear message or
// an ordinary result, never a hang, a crash or a lost byte.

#include "site/PageFile.h"
#include "site/Reporter.h"
#include "site/Update.h"
#include "support/HostilePages.h"
#include "support/RecordingReporter.h"
#include "support/Sanitizers.h"
#include "support/TempTree.h"
#ifdef _WIN32
#include "site/WindowsFiles.h"
#else
#include "support/ChildProcess.h"
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <ostream>
#include <random>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <unistd.h>
#endif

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
    EXPECT_EQ(m_reporter.errors(), std::vector<std::string> {"Unable to read file: " + file});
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

// A page of nothing but anchors "<a href=x?y>", `bytes` long; each but the last becomes
// 101 bytes. Written in pieces, so the test never holds it whole.
[[maybe_unused]] void WriteAnchorPage(const std::string& file, std::size_t bytes)
{
    const std::string tag = "<a href=x?y>";
    std::string piece;
    for (std::size_t i = 0; i < (1u << 20) / tag.size(); ++i)
        piece += tag;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (std::size_t written = 0; written < bytes; written += piece.size())
        out.write(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), bytes - written)));
    ASSERT_TRUE(out.good());
}

struct FileState
{
    std::uintmax_t size;
    fs::file_time_type modified;
    bool operator==(const FileState& o) const { return size == o.size && modified == o.modified; }
};

[[maybe_unused]] FileState StateOf(const std::string& file)
{
    return {fs::file_size(file), fs::last_write_time(file)};
}

// A page just under the 4 GB limit (its text, a zero byte, and zeros up to the limit) whose
// two anchors take its rewrite past the limit: refused before anything is written, and
// the dry run says so too.
TEST_F(HostilePage, resultOverFourGigabytesIsRefusedAlsoInADryRun)
{
#if defined(LINKVEIL_UNDER_ASAN)
    GTEST_SKIP() << "gigabytes of pages take too long under the address sanitizer";
#else
#ifdef _WIN32
    if (windows::RunsOnWine())
        GTEST_SKIP() << "gigabytes of pages take minutes under Wine, which fills memory slowly";
#endif
    const std::uintmax_t limit = (std::uintmax_t(1) << 32) - 5;
    m_tree.file("huge.htm",
                std::string("<a href=\"go.php?i=1\">x</a> <a href=\"go.php?i=2\">y</a> end") + '\0');
    const std::string file = m_tree.path("huge.htm");
    fs::resize_file(file, limit - 50);
    const FileState before = StateOf(file);
    for (const bool dryRun : {true, false}) {
        linkveil::testing::RecordingReporter reporter;
        PageFileOptions options;
        options.dryRun = dryRun;
        EXPECT_EQ(ProcessPageFile(file, reporter, options), -1) << (dryRun ? "dry run" : "real run");
        ASSERT_EQ(reporter.failures.size(), 1u) << reporter.transcript();
        EXPECT_EQ(reporter.failures[0].pattern, "Failed to write file %s");
        EXPECT_EQ(reporter.failures[0].reason, "The result would exceed the 4 GB limit");
    }
    EXPECT_TRUE(StateOf(file) == before);
    EXPECT_EQ(m_tree.names(), std::vector<std::string> {"huge.htm"});
#endif
}

// Out of memory (a limit on the address space) while the page is read, or while its rewrite
// is built: the run ends with the message for that step and the page stays as it is.
struct MemoryCase
{
    const char* name;
    std::size_t headroom; // address space allowed beyond what the test process uses
    const char* pattern;
};

void PrintTo(const MemoryCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageOutOfMemory : public ::testing::TestWithParam<MemoryCase>
{
};

TEST_P(PageOutOfMemory, isReportedAndKeepsThePage)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a limit on the address space (setrlimit) is POSIX's";
#elif defined(LINKVEIL_UNDER_ASAN)
    GTEST_SKIP() << "the address sanitizer needs an address space without limit";
#else
    const MemoryCase& c = GetParam();
    linkveil::testing::TempTree tree;
    const std::string file = tree.path("anchors.htm");
    WriteAnchorPage(file, std::size_t(100) << 20);
    const FileState before = StateOf(file);
    const auto child = linkveil::testing::RunInChild([&] {
        long pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
        const rlimit limit {used + c.headroom, used + c.headroom};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            return 3;
        linkveil::testing::RecordingReporter reporter;
        const UpdateResult result = RunUpdateCore(file, false, reporter);
        const bool reported = reporter.failures.size() == 1 && reporter.failures[0].pattern == c.pattern
            && reporter.failures[0].subject == file && reporter.failures[0].reason == "Out of memory";
        return !result.completed && reported ? 0 : 1;
    });
    EXPECT_TRUE(child.exited) << "ended by signal " << child.signal;
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_TRUE(StateOf(file) == before);
    EXPECT_EQ(tree.names(), std::vector<std::string> {"anchors.htm"});
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageOutOfMemory,
    ::testing::Values(MemoryCase {"whileReading", std::size_t(40) << 20, "Unable to read file: %s"},
                      MemoryCase {"whileRewriting", std::size_t(400) << 20, "Failed to write file %s"}),
    [](const auto& info) { return std::string(info.param.name); });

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
    EXPECT_TRUE(after == c.expected) << "page differs; sizes " << after.size() << " and "
                                     << c.expected.size();
    if (c.count == 0) {
        EXPECT_EQ(fs::last_write_time(file), before) << "a page with nothing to rewrite was written";
    }
    EXPECT_EQ(m_tree.names(), std::vector<std::string> {name});
}

INSTANTIATE_TEST_SUITE_P(Table, HostilePageFile, ::testing::ValuesIn(linkveil::testing::HostilePageRows()),
                         [](const auto& info) { return std::string(info.param->name); });

} // namespace
