// Faults around writing a page: whatever happens, the page on disk is the complete old
// content or the complete new content, and no temporary file is left behind.

#include "site/PageFile.h"
#include "site/Reporter.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include "support/ChildProcess.h"
#include "support/Unprivileged.h"

#include <sys/mount.h>
#include <sys/resource.h>
#endif

namespace fs = std::filesystem;
using namespace linkveil;

using linkveil::testing::TempTree;

namespace {

// Why the cases below that need them cannot run on Windows.
[[maybe_unused]] constexpr char kNoSignals[] = "stop signals (SIGINT, SIGTERM, SIGHUP) are POSIX's";
[[maybe_unused]] constexpr char kNoSizeLimit[] = "a file size limit (setrlimit, SIGXFSZ) is POSIX's";
[[maybe_unused]] constexpr char kNoOtherUser[] = "pages of another user, by permission bits, are POSIX's";
[[maybe_unused]] constexpr char kNoMount[] = "a small file system of its own is mounted with POSIX calls";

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
#ifdef _WIN32
    GTEST_SKIP() << kNoSizeLimit;
#else
    using linkveil::testing::RunInChild;
    const std::string page = Page(200);
    const std::string file = write("big.htm", page);
    const auto child = RunInChild([&] {
        std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG instead of killing us
        const rlimit limit {page.size() + 1000, page.size() + 1000};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 3;
        linkveil::testing::RecordingReporter reporter;
        const int result = ProcessPageFile(file, reporter);
        return result == -1 && reporter.errors() == std::vector<std::string> {"Failed to write file " + file}
            ? 0
            : 1;
    });
    ASSERT_TRUE(child.exited);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_EQ(TempTree::ReadFile(file), page);
    EXPECT_EQ(m_tree.names(), std::vector<std::string> {"big.htm"});
#endif
}

TEST_F(PageFault, pageReadOnlyForAnotherUserIsReported)
{
#ifdef _WIN32
    GTEST_SKIP() << kNoOtherUser;
#else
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
    EXPECT_EQ(m_tree.names(), std::vector<std::string> {"p.htm"});
#endif
}

#ifndef _WIN32

// A write stopped at a known step: the child process pauses there and is sent a signal.
// Returns how the child ended; `reached` tells whether it got to the step at all.
linkveil::testing::ChildResult StopAtStep(const std::string& file, WriteStep at, int signal, bool& reached)
{
    int ready[2];
    int hold[2];
    reached = false;
    if (::pipe(ready) != 0 || ::pipe(hold) != 0)
        return {};
    const pid_t child = ::fork();
    if (child < 0)
        return {};
    if (child == 0) {
        ::close(ready[0]);
        ::close(hold[1]);
        PageFileOptions options;
        options.writeStep = [&](WriteStep step, const std::string&) {
            if (step != at)
                return;
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1)
                ::_exit(5);
            // Waits for the signal; the test never writes to this pipe.
            while (::read(hold[0], &byte, 1) != 0) { }
        };
        linkveil::testing::RecordingReporter reporter;
        ProcessPageFile(file, reporter, options);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(hold[0]);
    char byte = 0;
    reached = ::read(ready[0], &byte, 1) == 1;
    ::kill(child, signal);
    ::close(ready[0]);
    const linkveil::testing::ChildResult result = linkveil::testing::WaitForChild(child);
    ::close(hold[1]);
    return result;
}

#endif

// The names in the page's folder afterwards: the page, and its second name when it has one.
std::vector<std::string> Names(bool hardLinked)
{
    if (hardLinked)
        return {"p.htm", "q.htm"};
    return {"p.htm"};
}

// The page as a rewrite leaves it.
std::string RewrittenPage(const std::string& page)
{
    TempTree tree;
    tree.file("probe.htm", page);
    linkveil::testing::RecordingReporter reporter;
    EXPECT_GT(ProcessPageFile(tree.path("probe.htm"), reporter), 0);
    return tree.read("probe.htm");
}

// Large enough that a page rewritten in its own file is written in more than one piece.
const std::string& BigPage()
{
    static const std::string page = Page(2000);
    return page;
}

#ifdef _WIN32

// This program started again to write a page and be killed at a step of the write: the
// child runs the case below, which the parent names, and which runs nowhere else.
constexpr char kChildPage[] = "LINKVEIL_TEST_KILLED_PAGE";
constexpr char kChildStep[] = "LINKVEIL_TEST_KILLED_STEP";

TEST(PageKilledMidWriteChild, DISABLED_writesUntilKilled)
{
    const char* page = std::getenv(kChildPage);
    const char* step = std::getenv(kChildStep);
    if (!page || !step)
        GTEST_SKIP() << "run by PageKilledMidWrite as its child";
    PageFileOptions options;
    options.writeStep = [&](WriteStep at, const std::string&) {
        if (static_cast<int>(at) != std::atoi(step))
            return;
        std::fputs("reached\n", stdout);
        std::fflush(stdout);
        ::Sleep(INFINITE); // until killed
    };
    linkveil::testing::RecordingReporter reporter;
    ProcessPageFile(page, reporter, options);
}

// Writes the big page as p.htm (with a second name, q.htm, when hardLinked), has a child
// rewrite it and kills the child (TerminateProcess) at `step`. False when the write never
// got there.
bool KillBigPage(const TempTree& tree, WriteStep step, bool hardLinked)
{
    tree.file("p.htm", BigPage());
    if (hardLinked)
        fs::create_hard_link(tree.path("p.htm"), tree.path("q.htm"));
    wchar_t self[MAX_PATH];
    if (::GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
        return false;
    SECURITY_ATTRIBUTES inherit {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return false;
    ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = L"\"" + std::wstring(self)
        + L"\" --gtest_also_run_disabled_tests "
          L"--gtest_filter=PageKilledMidWriteChild.DISABLED_writesUntilKilled";
    ::SetEnvironmentVariableA(kChildPage, tree.path("p.htm").c_str());
    ::SetEnvironmentVariableA(kChildStep, std::to_string(static_cast<int>(step)).c_str());
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child {};
    const bool started = ::CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                          &startup, &child);
    ::SetEnvironmentVariableA(kChildPage, nullptr);
    ::SetEnvironmentVariableA(kChildStep, nullptr);
    ::CloseHandle(writeEnd);
    if (!started) {
        ::CloseHandle(readEnd);
        return false;
    }
    // Everything the child says until it reaches the step, or ends without reaching it.
    std::string said;
    char buffer[256];
    DWORD got = 0;
    // (The child's standard output is in text mode: its line ends arrive as CR LF.)
    while (said.find("reached") == std::string::npos
           && ::ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
        said.append(buffer, got);
    ::TerminateProcess(child.hProcess, 9);
    ::WaitForSingleObject(child.hProcess, INFINITE);
    ::CloseHandle(child.hProcess);
    ::CloseHandle(child.hThread);
    ::CloseHandle(readEnd);
    return said.find("reached") != std::string::npos;
}

#else

// Writes the big page as p.htm (with a second name, q.htm, when hardLinked) and stops its
// rewrite at `step` with `signal`; nothing when the write never got there.
std::optional<linkveil::testing::ChildResult> StopBigPage(const TempTree& tree, WriteStep step,
                                                          bool hardLinked, int signal)
{
    tree.file("p.htm", BigPage());
    if (hardLinked)
        fs::create_hard_link(tree.path("p.htm"), tree.path("q.htm"));
    bool reached = false;
    const auto child = StopAtStep(tree.path("p.htm"), step, signal, reached);
    if (!reached)
        return std::nullopt;
    return child;
}

#endif

#ifdef _WIN32
TEST(PageStoppedMidWrite, undoesTheWriteAndEndsWithTheSignal)
{
    GTEST_SKIP() << kNoSignals;
}
#else
struct StopCase
{
    const char* name;
    WriteStep step;
    bool hardLinked; // rewritten in its own file, through a copy beside it
    int signal;
};

void PrintTo(const StopCase& c, std::ostream* os)
{
    *os << c.name;
}

// Told to stop part-way (SIGINT, SIGTERM, SIGHUP), a write takes back what it did, the
// page is the old one (or the new one once written), nothing is left beside it, and the
// program ends with that signal.
class PageStoppedMidWrite : public ::testing::TestWithParam<StopCase>
{
};

TEST_P(PageStoppedMidWrite, undoesTheWriteAndEndsWithTheSignal)
{
    const StopCase& c = GetParam();
    TempTree tree;
    const auto child = StopBigPage(tree, c.step, c.hardLinked, c.signal);
    ASSERT_TRUE(child.has_value()) << "the write never got to the step";
    EXPECT_FALSE(child->exited);
    EXPECT_EQ(child->signal, c.signal);
    const bool written = c.step == WriteStep::Written;
    EXPECT_TRUE(tree.read("p.htm") == (written ? RewrittenPage(BigPage()) : BigPage()))
        << tree.read("p.htm").size() << " bytes";
    EXPECT_EQ(tree.names(), Names(c.hardLinked));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageStoppedMidWrite,
    ::testing::Values(StopCase {"temporaryWrittenInterrupted", WriteStep::TemporaryWritten, false, SIGINT},
                      StopCase {"temporaryWrittenTerminated", WriteStep::TemporaryWritten, false, SIGTERM},
                      StopCase {"beforeReplaceHungUp", WriteStep::BeforeReplace, false, SIGHUP},
                      StopCase {"beforeReplaceTerminated", WriteStep::BeforeReplace, false, SIGTERM},
                      StopCase {"replacedTerminated", WriteStep::Written, false, SIGTERM},
                      StopCase {"backupMadeInterrupted", WriteStep::BackupMade, true, SIGINT},
                      StopCase {"partWrittenTerminated", WriteStep::PartWritten, true, SIGTERM},
                      StopCase {"partWrittenHungUp", WriteStep::PartWritten, true, SIGHUP},
                      StopCase {"writtenInPlaceInterrupted", WriteStep::Written, true, SIGINT}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

struct KillCase
{
    const char* name;
    WriteStep step;
    bool hardLinked;
    const char* expected; // "old", "new" or "copy": the old text is in the copy beside it
};

void PrintTo(const KillCase& c, std::ostream* os)
{
    *os << c.name;
}

// Killed outright at a known step of the write, the page is old or new, never cut; a page
// rewritten in its own file may be part new, and then its old text is in the copy beside it.
class PageKilledMidWrite : public ::testing::TestWithParam<KillCase>
{
};

TEST_P(PageKilledMidWrite, leavesOldOrNewPage)
{
    const KillCase& c = GetParam();
    TempTree tree;
#ifdef _WIN32
    ASSERT_TRUE(KillBigPage(tree, c.step, c.hardLinked)) << "the write never got to the step";
#else
    const auto child = StopBigPage(tree, c.step, c.hardLinked, SIGKILL);
    ASSERT_TRUE(child.has_value()) << "the write never got to the step";
    EXPECT_EQ(child->signal, SIGKILL);
#endif

    const std::string now = tree.read("p.htm");
    std::vector<std::string> ours;
    for (const std::string& name : tree.names()) {
        if (name != "p.htm" && name != "q.htm")
            ours.push_back(name);
    }
    const std::string expected = c.expected;
    if (expected == "new") {
        EXPECT_TRUE(now == RewrittenPage(BigPage()));
        EXPECT_TRUE(ours.empty());
    } else if (expected == "old") {
        EXPECT_TRUE(now == BigPage()) << now.size() << " bytes";
        // A killed write can leave its hidden temporary file, or the copy of the old text;
        // never a page.
        for (const std::string& name : ours) {
            EXPECT_TRUE(name.rfind(".p.htm.lvtmp-", 0) == 0 || name.rfind(".p.htm.lvbak-", 0) == 0) << name;
            if (name.rfind(".p.htm.lvbak-", 0) == 0) {
                EXPECT_TRUE(tree.read(name) == BigPage());
            }
        }
    } else {
        ASSERT_EQ(ours.size(), 1u);
        EXPECT_EQ(ours[0].rfind(".p.htm.lvbak-", 0), 0u) << ours[0];
        EXPECT_TRUE(tree.read(ours[0]) == BigPage());
        EXPECT_TRUE(now != BigPage() && now != RewrittenPage(BigPage())) << "the page should be part new";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PageKilledMidWrite,
                         ::testing::Values(KillCase {"temporaryWritten", WriteStep::TemporaryWritten, false,
                                                     "old"},
                                           KillCase {"beforeReplace", WriteStep::BeforeReplace, false, "old"},
                                           KillCase {"replaced", WriteStep::Written, false, "new"},
                                           KillCase {"backupMade", WriteStep::BackupMade, true, "old"},
                                           KillCase {"partWritten", WriteStep::PartWritten, true, "copy"},
                                           KillCase {"writtenInPlace", WriteStep::Written, true, "new"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file size limit met part-way with the signal's default action: the write fails with a
// message instead of the program ending, and nothing is left behind.
TEST_F(PageFault, fileSizeLimitWithDefaultSignalFailsTheWrite)
{
#ifdef _WIN32
    GTEST_SKIP() << kNoSizeLimit;
#else
    using linkveil::testing::RunInChild;
    for (const bool hardLinked : {false, true}) {
        TempTree tree;
        const std::string page = Page(200);
        tree.file("p.htm", page);
        if (hardLinked)
            fs::create_hard_link(tree.path("p.htm"), tree.path("q.htm"));
        const std::string file = tree.path("p.htm");
        const auto child = RunInChild([&] {
            std::signal(SIGXFSZ, SIG_DFL);
            const rlimit limit {page.size() + 1000, page.size() + 1000};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 3;
            linkveil::testing::RecordingReporter reporter;
            const int result = ProcessPageFile(file, reporter);
            const bool reported = reporter.failures.size() == 1
                && reporter.failures[0].pattern == "Failed to write file %s"
                && reporter.failures[0].subject == file && reporter.failures[0].reason == "File too large";
            return result == -1 && reported ? 0 : 1;
        });
        EXPECT_TRUE(child.exited) << "ended by signal " << child.signal
                                  << (hardLinked ? " (hard-linked)" : "");
        EXPECT_EQ(child.exitCode, 0) << (hardLinked ? "hard-linked" : "");
        EXPECT_EQ(tree.read("p.htm"), page);
        EXPECT_EQ(tree.names(), Names(hardLinked));
    }
#endif
}

// A really full disk: a small file system of its own (root only).
class PageOnFullDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
#ifdef _WIN32
        GTEST_SKIP() << kNoMount;
#else
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting a file system needs root";
        m_disk = m_tree.path("disk");
        fs::create_directory(m_disk);
        ASSERT_EQ(::mount("tmpfs", m_disk.c_str(), "tmpfs", 0, "size=64k"), 0) << std::strerror(errno);
        m_mounted = true;
#endif
    }
    void TearDown() override
    {
#ifndef _WIN32
        if (m_mounted)
            ::umount2(m_disk.c_str(), MNT_DETACH);
#endif
    }

    TempTree m_tree;
    std::string m_disk;
    bool m_mounted = false;
};

// About 20 KB that the rewrite takes to over 50 KB: the copy of the old text fits beside
// it, the new text does not.
TEST_F(PageOnFullDisk, writeFailsWithTheReasonAndKeepsThePage)
{
    const std::string page = Page(330);
    for (const bool hardLinked : {false, true}) {
        const std::string file = m_disk + "/p.htm";
        fs::remove_all(m_disk + "/q.htm");
        {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << page;
        }
        if (hardLinked)
            fs::create_hard_link(file, m_disk + "/q.htm");
        linkveil::testing::RecordingReporter reporter;
        EXPECT_EQ(ProcessPageFile(file, reporter), -1);
        ASSERT_EQ(reporter.failures.size(), 1u) << reporter.transcript();
        EXPECT_EQ(reporter.failures[0].pattern, "Failed to write file %s");
        EXPECT_EQ(reporter.failures[0].reason, "No space left on device")
            << (hardLinked ? "hard-linked" : "");
        EXPECT_EQ(TempTree::ReadFile(file), page);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_disk))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, Names(hardLinked));
    }
}

} // namespace
