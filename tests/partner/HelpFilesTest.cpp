/*
 * Exercises ShowHelpPage and DeleteHelpFiles against a scratch tree. Each test points the
 * environment at a runtime or shared temporary folder and calls Help through the fixture. It then
 * checks where the page and picture land, what they hold, what the opener received and what the
 * reporter recorded. The page and picture paths are fixture fields that the first call fills and
 * later calls reuse, so tests that call Help twice depend on that order. ScopedEnv puts every
 * changed variable back when the fixture ends. The POSIX cases test permissions, ownership and
 * symbolic links; the Windows cases test how the temporary folder is chosen.
 */
#include "partner/HelpFolder.h"
#include "partner/HelpPage.h"
#include "partner/Partner.h"
#include "partner/RecordingOpener.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include "support/Unprivileged.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace linkveil;
using linkveil::testing::RecordingOpener;
using linkveil::testing::RecordingReporter;
using linkveil::testing::TempTree;

namespace {

const std::string kLink = "http://www.reseller.example/join?ref=1&x=2";
// Reported alone when the opener refuses, and as the second message after a failed write.
const std::string kHelpFailed = "Unable to show help through your Internet browser";
#ifdef _WIN32
const char kOwnTemporaryFolder[]
    = "Windows gives each user a temporary folder of their own: no shared one, no folder of ours in it";
#endif

#ifdef _WIN32
// The process environment that the system's own calls (the temporary folder) read, which
// the C library's copy is not.
std::optional<std::string> GetEnv(const char* name)
{
    // 32768 bytes hold the longest value Windows allows, 32767 characters plus the terminator.
    char value[32768];
    const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
    // Zero means unset, but also an empty value, which is therefore restored as unset; a length at
    // or above the buffer size is the size the call would need, so the value did not fit.
    if (length == 0 || length >= sizeof value)
        return std::nullopt;
    return std::string(value, length);
}

// A null value makes SetEnvironmentVariableA delete the variable.
void SetEnv(const char* name, const std::optional<std::string>& value)
{
    ::SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
}
#else
std::optional<std::string> GetEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void SetEnv(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}
#endif

// Sets or clears an environment variable for one test and puts the old value back after.
class ScopedEnv
{
public:
    // The old value is read before the new one is set; in the other order the destructor would
    // restore the test's own value.
    ScopedEnv(const char* name, const std::optional<std::string>& value)
        : m_name(name)
        , m_old(GetEnv(name))
    {
        SetEnv(name, value);
    }
    // An old value of nullopt removes the variable again.
    ~ScopedEnv() { SetEnv(m_name, m_old); }
    const char* name() const { return m_name; }
    // Copying is deleted so that each saved value is restored by exactly one destructor.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals or the name of another ScopedEnv.
    const char* m_name;
    std::optional<std::string> m_old;
};

#ifndef _WIN32
// lstat reports a symbolic link itself rather than its target; a missing path gives 0, which
// matches no file type.
mode_t ModeOf(const std::string& path)
{
    struct stat st
    {
    };
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

bool IsLink(const std::string& path)
{
    return S_ISLNK(ModeOf(path));
}
#endif

class HelpFiles : public ::testing::Test
{
protected:
    HelpFiles()
    {
        m_tree.folder("runtime");
        // The runtime folder starts owner-only, 0700, the mode under which it is accepted; one
        // test opens it to 0777 to see it refused.
        m_tree.permissions("runtime", fs::perms::owner_all);
        m_tree.folder("shared");
#ifndef _WIN32
        // Like /tmp: everyone may create names, the sticky bit keeps them apart.
        fs::permissions(m_tree.path("shared"), fs::perms(01777));
#endif
    }

#ifdef _WIN32
    // The user's own temporary folder, as the system gives it, is the place of the help files.
    void useRuntimeFolder()
    {
        // Set through the system call above so that the system's own temporary-folder lookup sees
        // this TMP.
        m_runtime.emplace("TMP", m_tree.path("runtime"));
    }
#else
    // The session's runtime folder (owner-only) as the place of the help files.
    void useRuntimeFolder()
    {
        m_runtime.emplace("XDG_RUNTIME_DIR", m_tree.path("runtime"));
        // TMPDIR points at the shared folder too, so a refused runtime folder falls back to a
        // folder there, the one ownFolder() names.
        m_tmpdir.emplace("TMPDIR", m_tree.path("shared"));
    }
    // No runtime folder, a temporary folder that every user can write to.
    void useSharedTemp()
    {
        // With XDG_RUNTIME_DIR cleared, the help files are expected under ownFolder() in the
        // shared folder.
        m_runtime.emplace("XDG_RUNTIME_DIR", std::nullopt);
        m_tmpdir.emplace("TMPDIR", m_tree.path("shared"));
    }

    std::string ownFolder() const
    {
        // The folder name ends in the effective user id: for uid 1000 it is shared/linkveil-1000.
        return m_tree.path("shared/linkveil-" + std::to_string(::geteuid()));
    }
#endif

    void help()
    {
        // The path fields start empty and the first call fills them; later calls read them back,
        // so one fixture keeps one pair of paths for all its Help calls.
        ShowHelpPage(m_pagePath, m_picturePath, kLink, m_opener, m_reporter);
    }

    TempTree m_tree;
    // Optional so each test sets only the variables it needs. Declared after m_tree, they are
    // destroyed before it, so the environment is restored before the tree goes.
    std::optional<ScopedEnv> m_runtime;
    std::optional<ScopedEnv> m_tmpdir;
    std::string m_pagePath;
    std::string m_picturePath;
    RecordingOpener m_opener;
    RecordingReporter m_reporter;
};

TEST_F(HelpFiles, firstHelpWritesPageAndPictureAndOpensThePage)
{
    useRuntimeFolder();
    help();
    EXPECT_EQ(m_pagePath, m_tree.path("runtime/temp_linkveil_help.html"));
    EXPECT_EQ(m_picturePath, m_tree.path("runtime/temp_linkveil_gif.gif"));
    EXPECT_EQ(TempTree::ReadFile(m_pagePath), help::BuildHelpPage(kLink));
    EXPECT_EQ(TempTree::ReadFile(m_picturePath), std::string(help::HelpPicture()));
    EXPECT_EQ(m_opener.opened, std::vector<std::string> {m_pagePath});
    EXPECT_EQ(m_reporter.transcript(), "");
}

TEST_F(HelpFiles, secondHelpReusesThePathsAndOverwrites)
{
    useRuntimeFolder();
    help();
    const std::string page = m_pagePath;
    const std::string picture = m_picturePath;
    // Stale contents show that the second Help rewrites both files rather than keeping them.
    m_tree.file("runtime/temp_linkveil_help.html", "stale");
    m_tree.file("runtime/temp_linkveil_gif.gif", "stale");
    // The folder is not asked for again.
    m_tree.folder("elsewhere");
    // emplace first destroys the current ScopedEnv, which puts the original value back. The new
    // one then records that original and restores it at the end.
    m_runtime.emplace(m_runtime->name(), m_tree.path("elsewhere"));

    help();
    EXPECT_EQ(m_pagePath, page);
    EXPECT_EQ(m_picturePath, picture);
    EXPECT_EQ(TempTree::ReadFile(page), help::BuildHelpPage(kLink));
    EXPECT_EQ(TempTree::ReadFile(picture), std::string(help::HelpPicture()));
    // An empty folder here shows that the paths from the first call were kept.
    EXPECT_EQ(m_tree.names("elsewhere"), std::vector<std::string> {});
    EXPECT_EQ(m_opener.opened, (std::vector<std::string> {page, page}));
}

TEST_F(HelpFiles, refusedOpenShowsOnlyTheHelpMessageAndKeepsTheFiles)
{
    useRuntimeFolder();
    m_opener.accept = false;
    help();
    // Only one message: the files were written, so no write failure is reported.
    EXPECT_EQ(m_reporter.transcript(), "error: " + kHelpFailed + "\n");
    EXPECT_TRUE(fs::is_regular_file(m_pagePath));
    EXPECT_TRUE(fs::is_regular_file(m_picturePath));
}

struct WriteFailureCase
{
    const char* name;
    const char* blocked; // the file name made unwritable (a folder stands there)
    // The page is written before the picture, so blocking the picture still leaves a page behind.
    bool pageWritten;
};

class HelpWriteFailure : public HelpFiles, public ::testing::WithParamInterface<WriteFailureCase>
{
};

TEST_P(HelpWriteFailure, reportsTwiceOpensNothingAndKeepsThePaths)
{
    const WriteFailureCase& row = GetParam();
    useRuntimeFolder();
    m_tree.folder(std::string("runtime/") + row.blocked);
    help();
    const std::string blockedPath = m_tree.path(std::string("runtime/") + row.blocked);
    // The write failure comes first and names the blocked path; the general help failure follows.
    EXPECT_EQ(m_reporter.transcript(),
              "error: Failed to write file " + blockedPath + "\nerror: " + kHelpFailed + "\n");
    EXPECT_TRUE(m_opener.opened.empty());
    EXPECT_EQ(fs::is_regular_file(m_pagePath), row.pageWritten);
    EXPECT_FALSE(fs::is_regular_file(m_picturePath));

    // Put right, the next Help uses the same paths.
    const std::string page = m_pagePath;
    fs::remove(blockedPath);
    // Cleared so that the transcript check below sees the second Help only.
    m_reporter.messages.clear();
    help();
    EXPECT_EQ(m_pagePath, page);
    EXPECT_EQ(m_reporter.transcript(), "");
    // The failed call opened nothing, so this one entry comes from the second call.
    EXPECT_EQ(m_opener.opened, std::vector<std::string> {page});
}

INSTANTIATE_TEST_SUITE_P(Table, HelpWriteFailure,
                         ::testing::Values(WriteFailureCase {"page", "temp_linkveil_help.html", false},
                                           WriteFailureCase {"picture", "temp_linkveil_gif.gif", true}),
                         [](const ::testing::TestParamInfo<WriteFailureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(HelpFiles, deleteRemovesBothFiles)
{
    useRuntimeFolder();
    help();
    DeleteHelpFiles(m_pagePath, m_picturePath);
    EXPECT_EQ(m_tree.names("runtime"), std::vector<std::string> {});
}

TEST_F(HelpFiles, deleteWithoutHelpTouchesNothing)
{
    useRuntimeFolder();
    m_tree.file("runtime/temp_linkveil_help.html", "someone else's");
    // Empty paths mean Help was never shown, so a file with the help page's name is left alone.
    DeleteHelpFiles("", "");
    EXPECT_EQ(m_tree.read("runtime/temp_linkveil_help.html"), "someone else's");
}

TEST_F(HelpFiles, deleteIgnoresAMissingPicture)
{
    useRuntimeFolder();
    // A folder at the picture's name makes its write fail, yet the picture path is still filled
    // in. Once the folder is removed, that path names nothing.
    m_tree.folder("runtime/temp_linkveil_gif.gif");
    help(); // the picture write fails
    fs::remove(m_picturePath);
    DeleteHelpFiles(m_pagePath, m_picturePath);
    EXPECT_EQ(m_tree.names("runtime"), std::vector<std::string> {});
}

TEST_F(HelpFiles, runtimeFolderOpenToOthersIsNotUsed)
{
#ifdef _WIN32
    GTEST_SKIP() << "a folder open to other users is a matter of POSIX permission bits";
#else
    useRuntimeFolder();
    // At 0777 the runtime folder is open to others. It is passed over for a folder of our own in
    // the shared one, and nothing is written into it.
    fs::permissions(m_tree.path("runtime"), fs::perms(0777));
    help();
    EXPECT_EQ(m_pagePath, ownFolder() + "/temp_linkveil_help.html");
    EXPECT_EQ(m_tree.names("runtime"), std::vector<std::string> {});
#endif
}

TEST_F(HelpFiles, privateTemporaryFolderIsUsedAsItIs)
{
#ifdef _WIN32
    GTEST_SKIP() << "TMPDIR is not where Windows programs find their temporary folder";
#else
    m_runtime.emplace("XDG_RUNTIME_DIR", std::nullopt);
    // A TMPDIR with mode 0700 is written into directly, and its trailing slash gives no doubled
    // separator in the page path.
    m_tmpdir.emplace("TMPDIR", m_tree.path("runtime") + "/");
    help();
    EXPECT_EQ(m_pagePath, m_tree.path("runtime/temp_linkveil_help.html"));
    EXPECT_EQ(m_reporter.transcript(), "");
#endif
}

TEST_F(HelpFiles, sharedTemporaryFolderGetsAnOwnerOnlyFolderOfOurs)
{
#ifdef _WIN32
    GTEST_SKIP() << kOwnTemporaryFolder;
#else
    useSharedTemp();
    // Planted by another user where a program writing straight into the shared folder
    // would write: the write must not land in the victim.
    m_tree.file("victim", "precious");
    m_tree.symlink(m_tree.path("victim"), "shared/temp_linkveil_help.html");
    m_tree.symlink(m_tree.path("victim"), "shared/temp_linkveil_gif.gif");

    help();
    // Both files go to ownFolder() instead of the planted names.
    EXPECT_EQ(m_pagePath, ownFolder() + "/temp_linkveil_help.html");
    EXPECT_EQ(m_picturePath, ownFolder() + "/temp_linkveil_gif.gif");
    // Masking with 07777 keeps the set-id and sticky bits, so the folder must be exactly 0700.
    EXPECT_EQ(ModeOf(ownFolder()) & 07777, 0700u);
    EXPECT_EQ(m_tree.read("victim"), "precious");
    EXPECT_EQ(TempTree::ReadFile(m_pagePath), help::BuildHelpPage(kLink));
    EXPECT_EQ(m_reporter.transcript(), "");
#endif
}

TEST_F(HelpFiles, ourFolderNameTakenByALinkGivesAFreshFolder)
{
#ifdef _WIN32
    GTEST_SKIP() << kOwnTemporaryFolder;
#else
    useSharedTemp();
    m_tree.folder("trap");
    // A symbolic link stands at our folder's name and points into trap.
    m_tree.symlink(m_tree.path("trap"), "shared/linkveil-" + std::to_string(::geteuid()));

    help();
    const std::string folder = fs::path(m_pagePath).parent_path().string();
    // rfind at position 0 is a prefix test: the folder must be ownFolder() followed by a dash and
    // a suffix.
    EXPECT_EQ(folder.rfind(ownFolder() + "-", 0), 0u) << folder;
    EXPECT_FALSE(IsLink(folder));
    EXPECT_EQ(ModeOf(folder) & 07777, 0700u);
    EXPECT_EQ(m_tree.names("trap"), std::vector<std::string> {});
    EXPECT_EQ(m_reporter.transcript(), "");
#endif
}

TEST_F(HelpFiles, linkAtTheFileNameIsReplacedNeverWrittenThrough)
{
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows, and the user's own temporary folder is "
                    "closed to others";
#else
    useRuntimeFolder();
    m_tree.file("victim", "precious");
    // Links at the file names are replaced by regular files, and the write does not follow them
    // into the victim file.
    m_tree.symlink(m_tree.path("victim"), "runtime/temp_linkveil_help.html");
    m_tree.symlink(m_tree.path("victim"), "runtime/temp_linkveil_gif.gif");

    help();
    EXPECT_EQ(m_tree.read("victim"), "precious");
    EXPECT_FALSE(IsLink(m_pagePath));
    EXPECT_FALSE(IsLink(m_picturePath));
    EXPECT_EQ(TempTree::ReadFile(m_pagePath), help::BuildHelpPage(kLink));
    EXPECT_EQ(TempTree::ReadFile(m_picturePath), std::string(help::HelpPicture()));
#endif
}

TEST_F(HelpFiles, ourFolderRemovedBetweenHelpsIsMadeAgain)
{
#ifdef _WIN32
    GTEST_SKIP() << kOwnTemporaryFolder;
#else
    useSharedTemp();
    help();
    fs::remove_all(ownFolder()); // a temporary-folder cleaner ran
    help();
    // Help makes the folder again with mode 0700 and writes the page into it.
    EXPECT_EQ(ModeOf(ownFolder()) & 07777, 0700u);
    EXPECT_TRUE(fs::is_regular_file(m_pagePath));
    EXPECT_EQ(m_reporter.transcript(), "");
#endif
}

TEST_F(HelpFiles, ourFolderOpenedToOthersIsNotWritten)
{
#ifdef _WIN32
    GTEST_SKIP() << "a folder open to other users is a matter of POSIX permission bits";
#else
    useSharedTemp();
    help();
    fs::remove(m_pagePath);
    // The folder keeps its name and the page path is unchanged, but at 0777 the folder is refused.
    // The write fails and the page is not opened.
    fs::permissions(ownFolder(), fs::perms(0777));
    m_opener.opened.clear();
    help();
    EXPECT_EQ(m_reporter.transcript(),
              "error: Failed to write file " + m_pagePath + "\nerror: " + kHelpFailed + "\n");
    EXPECT_FALSE(fs::exists(m_pagePath));
    EXPECT_TRUE(m_opener.opened.empty());
#endif
}

// The real setting: another account has created our folder's name in the shared folder
// before us. Runs as an ordinary user, so ownership means what it does for users.
TEST_F(HelpFiles, folderNamePlantedByAnotherUserIsNotUsed)
{
#ifdef _WIN32
    GTEST_SKIP() << "acting as another user needs POSIX users and fork";
#else
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    // The name carries nobody's uid, but root makes the folder here with mode 0755. The
    // expectations take the child to run as nobody, so for the child the name is held by a folder
    // it does not own.
    const std::string planted = m_tree.path("shared/linkveil-" + std::to_string(nobody->pw_uid));
    m_tree.folder("shared/linkveil-" + std::to_string(nobody->pw_uid));
    fs::permissions(planted, fs::perms(0755)); // closed to others, but not ours
    const std::string shared = m_tree.path("shared");

    // The environment is changed inside the child only, so the parent's variables stay as they
    // were.
    const std::optional<std::string> result = linkveil::testing::RunWithoutPrivileges("", [&]() {
        ::unsetenv("XDG_RUNTIME_DIR");
        ::setenv("TMPDIR", shared.c_str(), 1);
        std::string page;
        std::string picture;
        RecordingOpener opener;
        RecordingReporter reporter;
        ShowHelpPage(page, picture, kLink, opener, reporter);
        struct stat st
        {
        };
        const std::string folder = fs::path(page).parent_path().string();
        // A folder counts as ours if it is a real directory owned by the child's effective uid,
        // with no group or other permission bits.
        const bool ours = ::lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
            && (st.st_mode & 077) == 0;
        // The three answers are joined with | so the parent can check each; an empty transcript
        // leaves | as the last character.
        return folder + "|" + (ours ? "ours" : "not ours") + "|" + reporter.transcript();
    });
    ASSERT_TRUE(result.has_value()) << "the unprivileged child failed";
    // The first planted.size()+1 characters must be the planted name and a dash, which means a
    // fresh folder was made next to it.
    EXPECT_EQ(result->substr(0, planted.size() + 1), planted + "-") << *result;
    EXPECT_NE(result->find("|ours|"), std::string::npos) << *result;
    EXPECT_EQ(result->substr(result->size() - 1), "|") << "messages: " << *result;
    EXPECT_EQ(m_tree.names("shared/linkveil-" + std::to_string(nobody->pw_uid)), std::vector<std::string> {});
#endif
}

#ifdef _WIN32
struct TempPathCase
{
    const char* name;
    std::string tmp; // what TMP, the first place the system looks, says
    std::string folder;
};

class HelpFolderOnWindows : public ::testing::TestWithParam<TempPathCase>
{
};

// The folder text exactly as the system returns it, ending in a backslash; the root of
// drive C: when the system has none to give.
TEST_P(HelpFolderOnWindows, isTheTemporaryFolderOrDriveCRoot)
{
    const TempPathCase& row = GetParam();
    const ScopedEnv tmp("TMP", row.tmp);
    // ChooseHelpFolder reads TMP, which is set for this row only and restored afterwards.
    EXPECT_EQ(help::ChooseHelpFolder(), row.folder);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HelpFolderOnWindows,
    ::testing::Values(TempPathCase {"folderGetsItsBackslash", "C:\\Users\\Ann\\Temp",
                                    "C:\\Users\\Ann\\Temp\\"},
                      TempPathCase {"oneBackslashAtTheEnd", "D:\\tmp\\", "D:\\tmp\\"},
                      TempPathCase {"driveRoot", "D:\\", "D:\\"},
                      // Longer than the system's path limit: it reports no temporary folder.
                      TempPathCase {"noTemporaryFolder", "C:\\" + std::string(300, 't'), "c:\\"}),
    [](const ::testing::TestParamInfo<TempPathCase>& info) { return std::string(info.param.name); });

TEST(HelpFilesOnWindows, withoutATemporaryFolderBothFilesGoToTheRootOfDriveC)
{
    // The files are deleted right after Help so nothing is left in the drive root; the paths stay
    // in the variables for the checks.
    const ScopedEnv tmp("TMP", "C:\\" + std::string(300, 't'));
    std::string page;
    std::string picture;
    RecordingOpener opener;
    RecordingReporter reporter;
    ShowHelpPage(page, picture, kLink, opener, reporter);
    DeleteHelpFiles(page, picture);
    // The fallback path is spelled with a lower-case drive letter.
    EXPECT_EQ(page, "c:\\temp_linkveil_help.html");
    EXPECT_EQ(picture, "c:\\temp_linkveil_gif.gif");
}
#endif

} // namespace
