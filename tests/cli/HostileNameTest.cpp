// Pages and site folders with names no one should give them, run through the real
// linkveil-cli: each is processed, and every line printed names the path by its bytes as
// they are, except control bytes, which are shown as C escapes so that no name can forge an
// output line or send the terminal a command.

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

const std::string kSep(1, TempTree::Separator());

const std::string kPage = "<p><a href=\"http://shop.example/buy.php?id=7\">Buy</a></p>\n";
const std::string kRewritten = "<p><a href=\"http://shop.example/buy.php?id=7\" "
                               "onMouseOver=\"window.status='http://shop.example';return true;\" "
                               "onMouseOut=\"window.status=' ';return true;\">Buy</a></p>\n";

struct NameCase
{
    const char* row;
    std::string name; // a page is this name with ".htm", a site folder this name itself
    std::string shown; // the name as printed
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
    std::string shownPage() const { return GetParam().shown + ".htm"; }
    TempTree m_tree;
};

// By its bare name from its own folder, after "--": the page is "./NAME.htm".
TEST_P(CliHostileName, pageGivenByItsBareNameIsRewritten)
{
    m_tree.file(page(), kPage);
    m_tree.file("other.htm", kPage);

    const CliRun run = RunCli({"--verbose", "--", page()}, m_tree.root());

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "." + kSep + shownPage() + ": 1 update made\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(m_tree.read(page()), kRewritten);
    EXPECT_EQ(m_tree.read("other.htm"), kPage);
    EXPECT_EQ(m_tree.names().size(), 2u) << "a file was left beside the page";
}

// By its full path: a dry run names it and leaves it alone.
TEST_P(CliHostileName, pageGivenByItsFullPathIsNamedByADryRun)
{
    m_tree.file(page(), kPage);

    const CliRun run = RunCli({"--dry-run", m_tree.path(page())});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, m_tree.root() + kSep + shownPage() + ": 1 update would be made\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(m_tree.read(page()), kPage);
}

// A site folder with the name, and a page with it below: the walk takes both pages.
TEST_P(CliHostileName, siteFolderIsWalkedAndItsPagesNamed)
{
    const std::string folder = GetParam().name;
    const std::string shown = GetParam().shown;
    m_tree.file(folder + "/index.htm", kPage);
    m_tree.file(folder + "/sub/" + page(), kPage);
    m_tree.file(folder + "/sub/notes.txt", kPage);

    const CliRun run = RunCli({"--site", "--verbose", "--", folder}, m_tree.root());

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              shown + kSep + "index.htm: 1 update made\n" + shown + kSep + "sub" + kSep + shownPage()
                  + ": 1 update made\n" + "2 web pages checked\n2 updates made\n");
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
    EXPECT_EQ(run.err,
              "linkveil-cli: Unable to read file: ." + kSep + shownPage() + ": No such file or directory\n");
}

TEST_P(CliHostileName, missingSiteFolderIsNamedByItsBytes)
{
    const CliRun run = RunCli({"--site", m_tree.path(GetParam().name) + kSep + "index.htm"});

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "linkveil-cli: Unable to scan folder " + m_tree.root() + kSep + GetParam().shown + kSep
                  + ": No such file or directory\n");
}

// A folder given without --site is named, escaped, with the hint.
TEST_P(CliHostileName, folderWithoutSiteIsNamedByItsBytes)
{
    m_tree.file(GetParam().name + "/index.htm", kPage);

    const CliRun run = RunCli({"--", GetParam().name}, m_tree.root());

    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "linkveil-cli: Unable to read file: ." + kSep + GetParam().shown
                  + ": Is a directory (use --site to process the web site in it)\n");
    EXPECT_EQ(m_tree.read(GetParam().name + "/index.htm"), kPage);
}

std::vector<NameCase> NameCases()
{
#ifdef _WIN32
    // Windows names hold no control characters, quotes, backslashes, "*", "|" or trailing
    // spaces; their bytes above 127 are characters of the system's code page.
    return {NameCase {"CodePageLetter", "caf\xE9", "caf\xE9"},
            NameCase {"Utf8BytesAsCodePage", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
            NameCase {"CutUtf8Sequence", "cut\xC3(", "cut\xC3("},
            NameCase {"BytesNeverInUtf8", "\xFF\xFE stray", "\xFF\xFE stray"},
            NameCase {"Spaces", " two  spaces", " two  spaces"},
            NameCase {"Apostrophes", "it's 'quoted'", "it's 'quoted'"},
            NameCase {"Delete", "del\x7F", "del\\x7F"},
            NameCase {"LeadingDash", "-dash", "-dash"},
            NameCase {"LooksLikeAnOption", "--site", "--site"},
            NameCase {"FormatDirectives", "%s%n%d", "%s%n%d"},
            NameCase {"ShellCharacters", "$(x) `y` ; & ^ %PATH%", "$(x) `y` ; & ^ %PATH%"}};
#else
    return {NameCase {"Latin1NotUtf8", "caf\xE9", "caf\xE9"},
            NameCase {"Utf8", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
            NameCase {"CutUtf8Sequence", "cut\xC3(", "cut\xC3("},
            NameCase {"BytesNeverInUtf8", "\xFF\xFE stray", "\xFF\xFE stray"},
            NameCase {"Spaces", " two  spaces ", " two  spaces "},
            NameCase {"Quotes", "quote\"s and 'apostrophes'", "quote\"s and 'apostrophes'"},
            NameCase {"Backslashes", "back\\slash\\n", "back\\slash\\n"},
            NameCase {"Newline", "new\nline", "new\\nline"},
            NameCase {"ForgedLine", "x.htm: 9 updates made\n3 web pages checked\n",
                      "x.htm: 9 updates made\\n3 web pages checked\\n"},
            NameCase {"TabAndCarriageReturn", "tab\there\rback", "tab\\there\\rback"},
            NameCase {"TerminalEscape", "\x1B]0;owned\x07\x1B[2Jred", "\\x1B]0;owned\\x07\\x1B[2Jred"},
            NameCase {"DeleteAndOtherControls", "del\x7F\x01\x1F", "del\\x7F\\x01\\x1F"},
            NameCase {"LeadingDash", "-dash", "-dash"},
            NameCase {"LooksLikeAnOption", "--site", "--site"},
            NameCase {"FormatDirectives", "%s%n%d", "%s%n%d"},
            NameCase {"ShellCharacters", "$(x) `y` *; & |", "$(x) `y` *; & |"}};
#endif
}

INSTANTIATE_TEST_SUITE_P(Names, CliHostileName, ::testing::ValuesIn(NameCases()),
                         [](const auto& info) { return std::string(info.param.row); });

} // namespace
} // namespace linkveil
