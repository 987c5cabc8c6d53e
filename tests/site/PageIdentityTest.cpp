// A rewritten page stays the file it was: owner, group, mode bits (setuid and setgid
// included), ACLs and other extended attributes, all its hard links, and a name of any
// length the file system allows. Nothing of ours is left beside it.

#include "site/PageFile.h"
#include "support/AffiliatePage.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include "support/Unprivileged.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace linkveil;
using linkveil::testing::RecordingReporter;
using linkveil::testing::TempTree;

namespace {

const std::string& kPage = linkveil::testing::kAffiliatePage;

std::string Rewritten()
{
    return linkveil::testing::RewrittenAffiliatePage();
}

#ifdef _WIN32
TEST(PageIdentity, survivesTheRewrite)
{
    GTEST_SKIP() << "owners, groups, mode bits, ACLs and extended attributes are POSIX's; "
                    "PageFileAttributes covers the attributes of a Windows file";
}
#else
// A group nobody is in.
constexpr gid_t kForeignGroup = 4242;

uid_t Nobody()
{
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_uid : 65534;
}

gid_t NobodysGroup()
{
    const passwd* nobody = ::getpwnam("nobody");
    return nobody ? nobody->pw_gid : 65534;
}

void Shell(const std::string& command)
{
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

// Every extended attribute of a file (ACLs are among them), name and value.
std::map<std::string, std::string> Attributes(const std::string& path)
{
    std::map<std::string, std::string> found;
    std::string names(65536, '\0');
    const ssize_t size = ::llistxattr(path.c_str(), &names[0], names.size());
    for (ssize_t at = 0; at < size;) {
        const std::string name(&names[static_cast<std::size_t>(at)]);
        std::string value(65536, '\0');
        const ssize_t got = ::lgetxattr(path.c_str(), name.c_str(), &value[0], value.size());
        value.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
        found[name] = value;
        at += static_cast<ssize_t>(name.size()) + 1;
    }
    return found;
}

// What makes a file the one it is, apart from its content and times.
struct Identity
{
    ino_t inode = 0;
    nlink_t links = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    std::map<std::string, std::string> attributes;
};

Identity IdentityOf(const std::string& path)
{
    struct stat st
    {
    };
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_ino, st.st_nlink, st.st_uid, st.st_gid, st.st_mode & 07777, Attributes(path)};
}

struct IdentityCase
{
    const char* name;
    // Prepares "site/p.htm" (holding kPage) in the tree, as root.
    std::function<void(const TempTree&, const std::string& page)> setup;
    bool unprivileged; // the run as "nobody", to whom the folder "site" belongs
    bool sameFile; // rewritten in its own file: the inode stays
};

void PrintTo(const IdentityCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageIdentity : public ::testing::TestWithParam<IdentityCase>
{
};

TEST_P(PageIdentity, survivesTheRewrite)
{
    const IdentityCase& c = GetParam();
    TempTree tree;
    tree.file("site/p.htm", kPage);
    const std::string page = tree.path("site/p.htm");
    if (c.unprivileged) {
        ASSERT_EQ(::chown(tree.path("site").c_str(), Nobody(), NobodysGroup()), 0);
    }
    c.setup(tree, page);
    if (HasFatalFailure())
        return;
    const Identity before = IdentityOf(page);

    const auto run = [&] {
        RecordingReporter reporter;
        const int result = ProcessPageFile(page, reporter);
        return std::to_string(result) + " " + reporter.transcript();
    };
    const auto outcome = c.unprivileged ? linkveil::testing::RunWithoutPrivileges("", run)
                                        : std::optional<std::string>(run());
    ASSERT_TRUE(outcome.has_value()) << "could not run as an unprivileged user";
    EXPECT_EQ(*outcome, "1 ");

    EXPECT_EQ(tree.read("site/p.htm"), Rewritten());
    const Identity after = IdentityOf(page);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.group, before.group);
    EXPECT_EQ(after.mode, before.mode) << std::oct << after.mode << " was " << before.mode;
    EXPECT_EQ(after.attributes, before.attributes);
    EXPECT_EQ(after.links, before.links);
    if (c.sameFile) {
        EXPECT_EQ(after.inode, before.inode);
    }
    for (const std::string& name : tree.names("site"))
        EXPECT_EQ(name.find(".lv"), std::string::npos) << name << " left beside the page";
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageIdentity,
    ::testing::Values(IdentityCase {"aclAndUserAttribute",
                                    [](const TempTree&, const std::string& page) {
                                        Shell("setfacl -m u:nobody:rw,g::r,m::rw,o::- " + Quoted(page));
                                        Shell("setfattr -n user.origin -v editor " + Quoted(page));
                                    },
                                    false, false},
                      // The new file must not take up an ACL that the page never had.
                      IdentityCase {"folderDefaultAclNotTakenUp",
                                    [](const TempTree& tree, const std::string&) {
                                        Shell("setfacl -d -m u:nobody:rwx " + Quoted(tree.path("site")));
                                    },
                                    false, false},
                      IdentityCase {"setuidAndSetgidOfAnotherOwner",
                                    [](const TempTree&, const std::string& page) {
                                        ASSERT_EQ(::chown(page.c_str(), Nobody(), kForeignGroup), 0);
                                        ASSERT_EQ(::chmod(page.c_str(), 06775), 0);
                                    },
                                    false, false},
                      IdentityCase {"aclOfAnUnprivilegedOwner",
                                    [](const TempTree&, const std::string& page) {
                                        ASSERT_EQ(::chown(page.c_str(), Nobody(), NobodysGroup()), 0);
                                        Shell("setfacl -m u:root:r,m::rw " + Quoted(page));
                                        Shell("setfattr -n user.origin -v editor " + Quoted(page));
                                    },
                                    true, false},
                      IdentityCase {"ownPageOfAGroupWeAreNotIn",
                                    [](const TempTree&, const std::string& page) {
                                        ASSERT_EQ(::chown(page.c_str(), Nobody(), kForeignGroup), 0);
                                        ASSERT_EQ(::chmod(page.c_str(), 0664), 0);
                                    },
                                    true, true},
                      IdentityCase {"anotherOwnersPageWritableByOurGroup",
                                    [](const TempTree&, const std::string& page) {
                                        ASSERT_EQ(::chown(page.c_str(), 0, NobodysGroup()), 0);
                                        ASSERT_EQ(::chmod(page.c_str(), 0664), 0);
                                    },
                                    true, true},
                      IdentityCase {"hardLinks",
                                    [](const TempTree& tree, const std::string& page) {
                                        fs::create_hard_link(page, tree.path("site/other-name.htm"));
                                    },
                                    false, true}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

// How many names a file has. (The standard library of MinGW always says 1 there.)
std::uintmax_t LinkCount(const std::string& path)
{
#ifdef _WIN32
    const HANDLE file = ::CreateFileW(TempTree::Long(path).c_str(), FILE_READ_ATTRIBUTES, 7, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info {};
    const bool known = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    return known ? info.nNumberOfLinks : 0;
#else
    return fs::hard_link_count(path);
#endif
}

// Every name of a page with several hard links shows the new text.
TEST(PageHardLinks, allNamesShowTheNewText)
{
    TempTree tree;
    tree.file("a.htm", kPage);
    fs::create_hard_link(tree.path("a.htm"), tree.path("b.htm"));
    tree.folder("sub");
    fs::create_hard_link(tree.path("a.htm"), tree.path("sub/c.txt"));
    RecordingReporter reporter;
    EXPECT_EQ(ProcessPageFile(tree.path("a.htm"), reporter), 1);
    EXPECT_EQ(tree.read("a.htm"), Rewritten());
    EXPECT_EQ(tree.read("b.htm"), Rewritten());
    EXPECT_EQ(tree.read("sub/c.txt"), Rewritten());
    EXPECT_EQ(LinkCount(tree.path("a.htm")), 3u);
    EXPECT_EQ(tree.names(), (std::vector<std::string> {"a.htm", "b.htm", "sub"}));
}

// Names up to the file system's limit: the temporary file and the copy beside the page get
// names that fit, cut before a whole character.
struct LongNameCase
{
    const char* name;
    std::string fileName;
    bool hardLinked; // rewritten in its own file, through a copy beside it
    bool westernCodePage = false; // bytes above 127 meant as Windows code page 1252
};

void PrintTo(const LongNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class PageLongName : public ::testing::TestWithParam<LongNameCase>
{
};

TEST_P(PageLongName, isRewrittenAndLeavesNothing)
{
    const LongNameCase& c = GetParam();
#ifdef _WIN32
    if (c.westernCodePage && ::GetACP() != 1252)
        GTEST_SKIP() << "the name is written in the Western European code page (1252)";
#endif
    TempTree tree;
    tree.file(c.fileName, kPage);
    if (c.hardLinked)
        fs::create_hard_link(TempTree::Fs(tree.path(c.fileName)), TempTree::Fs(tree.path("link.htm")));
    RecordingReporter reporter;
    EXPECT_EQ(ProcessPageFile(tree.path(c.fileName), reporter), 1) << reporter.transcript();
    EXPECT_TRUE(reporter.failures.empty()) << (reporter.failures.empty() ? "" : reporter.failures[0].reason);
    EXPECT_EQ(tree.read(c.fileName), Rewritten());
    std::vector<std::string> expected = {c.fileName};
    if (c.hardLinked)
        expected.push_back("link.htm");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tree.names(), expected);
}

std::string NameOf(std::size_t bytes, const std::string& filler = "n")
{
    std::string name;
    while (name.size() + filler.size() + 4 <= bytes)
        name += filler;
    while (name.size() + 4 < bytes)
        name += "n";
    return name + ".htm";
}

std::vector<LongNameCase> LongNameCases()
{
    std::vector<LongNameCase> cases = {
        {"bytes242", NameOf(242), false},          {"bytes248", NameOf(248), false},
        {"bytes255", NameOf(255), false},          {"bytes242HardLinked", NameOf(242), true},
        {"bytes255HardLinked", NameOf(255), true},
    };
#ifdef _WIN32
    // 100 accented letters of the code page and plain ones, 155 characters: the limit of 255
    // is counted in characters here, but a file system that counts it in bytes (a share
    // served from another system; Wine's host) takes this name in its 255 UTF-8 bytes and
    // nothing longer beside it.
    const std::string accented = std::string(100, '\xE9') + std::string(51, 'n') + ".htm";
    cases.push_back({"codePageNameAtAByteLimit", accented, false, true});
    cases.push_back({"codePageNameAtAByteLimitHardLinked", accented, true, true});
#else
    // Two-byte characters: the cut falls inside one unless it is moved.
    cases.push_back({"utf8Bytes255", NameOf(255, "\xC3\xA9"), false});
    cases.push_back({"utf8Bytes254HardLinked", NameOf(254, "\xE2\x82\xAC"), true});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, PageLongName, ::testing::ValuesIn(LongNameCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
