// Pages and site folders with names no one should give them, run through the real
// linkveil-cli: each is processed, and every message names the path by its bytes as they are.

#include "CliRun.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace linkveil {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::TempTree;

const std::string kPage = "<p><a href=\"http://shop.example/buy.php?id=7\">Buy</a></p>\n";
const std::string kRewritten = "<p><a href=\"http://shop.example/buy.php?id=7\" "
                               "onMouseOver=\"window.status='http://shop.example';return true;\" "
                               "onMouseOut=\"window.status=' ';return true;\">Buy</a></p>\n";

struct NameCase
{
    const char* row;
    std::string name; // a page is this name with ".htm", a site folder this name itself
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.row;
}

class CliHostileName : public ::testing::TestWithParam<NameCase>
{
protected:
    std::string page() const { return GetParam().name + ".htm"; }
    TempTree m_tree;
};

// By its bare name from its own folder, after "--": the page is "./NAME.htm".
TEST_P(CliHostileName, pageGivenByItsBareNameIsRewritten)
{
    m_tree.file(page(), kPage);
    m_tree.file("other.htm", kPage);

    const CliRun run = RunCli({"--verbose", "--", page()}, m_tree.root());

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "./" + page() + ": 1 update made\n1 update made\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(m_tree.read(page()), kRewritten);
    EXPECT_EQ(m_tree.read("other.htm"), kPage);
    EXPECT_EQ(m_tree.names().size(), 2u) << "a file was left beside the page";
}

// By its full path: a dry run names it and leaves it alone.
TEST_P(CliHostileName, pageGivenByItsFullPathIsNamedByADryRun)
{
    m_tree.file(page(), kPage);
    const std::string path = m_tree.path(page());

    const CliRun run = RunCli({"--dry-run", path});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, path + ": 1 update would be made\n1 update would be made\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(m_tree.read(page()), kPage);
}

// A site folder with the name, and a page with it below: the walk takes both pages.
TEST_P(CliHostileName, siteFolderIsWalkedAndItsPagesNamed)
{
    const std::string folder = GetParam().name;
    m_tree.file(folder + "/index.htm", kPage);
    m_tree.file(folder + "/sub/" + page(), kPage);
    m_tree.file(folder + "/sub/notes.txt", kPage);

    const CliRun run = RunCli({"--site", "--verbose", "--", folder}, m_tree.root());

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              folder + "/index.htm: 1 update made\n" + folder + "/sub/" + page() + ": 1 update made\n"
                  + "2 web pages checked\n\n2 updates made\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(m_tree.read(folder + "/index.htm"), kRewritten);
    EXPECT_EQ(m_tree.read(folder + "/sub/" + page()), kRewritten);
    EXPECT_EQ(m_tree.read(folder + "/sub/notes.txt"), kPage);
}

TEST_P(CliHostileName, missingPageIsNamedByItsBytes)
{
    const CliRun run = RunCli({"--", page()}, m_tree.root());

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "linkveil-cli: Unable to read file: ./" + page() + "\n");
}

TEST_P(CliHostileName, missingSiteFolderIsNamedByItsBytes)
{
    const std::string folder = m_tree.path(GetParam().name);

    const CliRun run = RunCli({"--site", folder + "/index.htm"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "linkveil-cli: Unable to scan folder \n\n" + folder + "/\n");
}

INSTANTIATE_TEST_SUITE_P(Names, CliHostileName,
                         ::testing::Values(NameCase{"Latin1NotUtf8", "caf\xE9"},
                                           NameCase{"CutUtf8Sequence", "cut\xC3("},
                                           NameCase{"BytesNeverInUtf8", "\xFF\xFE stray"},
                                           NameCase{"Spaces", " two  spaces "},
                                           NameCase{"Quotes", "quote\"s and 'apostrophes'"},
                                           NameCase{"Newline", "new\nline"},
                                           NameCase{"LeadingDash", "-dash"},
                                           NameCase{"LooksLikeAnOption", "--site"},
                                           NameCase{"FormatDirectives", "%s%n%d"},
                                           NameCase{"ShellCharacters", "$(x) `y` *; & |"}),
                         [](const auto& info) { return std::string(info.param.row); });

} // namespace
} // namespace linkveil
