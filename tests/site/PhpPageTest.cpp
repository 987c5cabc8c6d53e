// PHP pages: a page whose name ends in ".php" (any case) keeps its PHP code as it is, so
// it still parses after a run; any other page is markup through and through.

#include "site/PageFile.h"
#include "support/RecordingReporter.h"
#include "support/TempTree.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#ifndef _WIN32
#include <sys/wait.h>
#endif

using namespace linkveil;
using linkveil::testing::TempTree;

namespace {

// An anchor echoed by PHP, a template in an href, and a plain affiliate anchor.
const std::string kPhpPage = "<?php echo '<a href=\"go.php?id=1\">Buy</a>'; ?>\n"
                             "<a href=\"<?php echo $url ?>\">Go</a>\n"
                             "<a href=<?= $shop ?>/item.php?id=7>Item</a>\n"
                             "<a href=\"http://shop.example/item.php?id=7\">Item</a>\n";
const std::string kHandlers = " onMouseOver=\"window.status='http://shop.example';return true;\" "
                              "onMouseOut=\"window.status=' ';return true;\">";

struct NameCase
{
    const char* name;
    const char* file;
    bool php;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c)
{
    return os << c.name;
}

class PhpPageName : public ::testing::TestWithParam<NameCase>
{
};

// In a PHP page only the plain anchor is rewritten; elsewhere the echoed anchor and the
// one whose href holds "<?=" are rewritten too.
TEST_P(PhpPageName, decidesWhetherPhpIsLeftAlone)
{
    const NameCase& c = GetParam();
    TempTree tree;
    tree.file(c.file, kPhpPage);
    linkveil::testing::RecordingReporter reporter;

    EXPECT_EQ(ProcessPageFile(tree.path(c.file), reporter), c.php ? 1 : 3);

    const std::string after = tree.read(c.file);
    const std::string plain = "<a href=\"http://shop.example/item.php?id=7\"" + kHandlers;
    EXPECT_NE(after.find(plain), std::string::npos) << after;
    EXPECT_EQ(after.find("<?php echo '<a href=\"go.php?id=1\">Buy</a>'; ?>") != std::string::npos, c.php)
        << after;
    EXPECT_EQ(after.find("<a href=<?= $shop ?>/item.php?id=7>Item</a>") != std::string::npos, c.php) << after;
    EXPECT_EQ(reporter.transcript(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhpPageName,
    ::testing::Values(NameCase {"lowerCase", "shop.php", true}, NameCase {"upperCase", "SHOP.PHP", true},
                      NameCase {"mixedCase", "shop.Php", true},
                      NameCase {"phpAfterHtml", "shop.html.php", true}, NameCase {"html", "shop.html", false},
                      NameCase {"htm", "shop.htm", false}, NameCase {"phpBeforeHtml", "shop.php.html", false},
                      NameCase {"phpInName", "php", false},
                      NameCase {"phpFolder", "site.php/page.htm", false}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// php -l on a file: true when it parses.
bool PhpParses(const std::string& file)
{
    const std::string command = "php -l '" + file + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool HavePhp()
{
    const int status = std::system("php -v >/dev/null 2>&1");
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The page parses before and after a run as page.php; the same text run as page.html (all
// markup to the engine) no longer parses, which shows the check can tell.
#endif

TEST(PhpPage, staysValidPhpAfterRun)
{
#ifdef _WIN32
    GTEST_SKIP() << "php -l is the host's, run on POSIX systems";
#else
    if (!HavePhp())
        GTEST_SKIP() << "php is not installed (scripts/deps installs php-cli)";
    TempTree tree;
    tree.file("page.php", kPhpPage);
    tree.file("page.html", kPhpPage);
    ASSERT_TRUE(PhpParses(tree.path("page.php")));
    linkveil::testing::RecordingReporter reporter;

    ASSERT_EQ(ProcessPageFile(tree.path("page.php"), reporter), 1);
    ASSERT_EQ(ProcessPageFile(tree.path("page.html"), reporter), 3);

    EXPECT_TRUE(PhpParses(tree.path("page.php"))) << tree.read("page.php");
    EXPECT_FALSE(PhpParses(tree.path("page.html"))) << tree.read("page.html");
#endif
}

} // namespace
