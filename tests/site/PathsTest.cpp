#include "site/Paths.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace linkveil {
namespace {

// Test paths are written with "/" and run with the platform's separator.
std::string N(std::string path)
{
    for (char& c : path) {
        if (c == '/')
            c = kSeparator;
    }
    return path;
}

struct PathCase
{
    const char* name;
    std::string (*operation)(const std::string&);
    std::string path;
    std::string expected;
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const PathCase& row, std::ostream* os)
{
    *os << row.name;
}

class PathOperations : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(PathOperations, GiveTheExpectedText)
{
    const PathCase& c = GetParam();
    const std::string argument = N(c.path);
    const std::string before = argument;
    EXPECT_EQ(c.operation(argument), N(c.expected)) << "path: " << argument;
    EXPECT_EQ(argument, before);
}

INSTANTIATE_TEST_SUITE_P(
    FolderOfPath, PathOperations,
    ::testing::Values(PathCase{"FileInSubfolder", FolderOfPath, "/site/index.html", "/site/"},
                      PathCase{"FileInRootFolder", FolderOfPath, "/index.htm", "/"},
                      PathCase{"NoSeparator", FolderOfPath, "index.htm", ""},
                      PathCase{"Empty", FolderOfPath, "", ""},
                      PathCase{"DotsInFolderNames", FolderOfPath, "/my.site/v1.2/readme", "/my.site/v1.2/"},
                      PathCase{"TrailingSeparator", FolderOfPath, "/site/", "/site/"},
                      PathCase{"RelativePath", FolderOfPath, "site/sub/page.php", "site/sub/"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    FolderOfPathNoSlash, PathOperations,
    ::testing::Values(PathCase{"FileInSubfolder", FolderOfPathNoSlash, "/site/index.html", "/site"},
                      PathCase{"FileInRootFolder", FolderOfPathNoSlash, "/index.htm", ""},
                      PathCase{"NoSeparator", FolderOfPathNoSlash, "index.htm", ""},
                      PathCase{"DotsInFolderNames", FolderOfPathNoSlash, "/my.site/v1.2/readme", "/my.site/v1.2"},
                      PathCase{"TrailingSeparator", FolderOfPathNoSlash, "/site/", "/site"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    ExtensionOfPath, PathOperations,
    ::testing::Values(PathCase{"UpperCaseLowered", ExtensionOfPath, "/site/Page.PHP", ".php"},
                      PathCase{"LastDotCounts", ExtensionOfPath, "/site/archive.tar.GZ", ".gz"},
                      PathCase{"DotInFolderName", ExtensionOfPath, "my.site/readme", ".site/readme"},
                      PathCase{"NoDotGivesWholePathLowered", ExtensionOfPath, "/Site/README", "/site/readme"},
                      PathCase{"TrailingTilde", ExtensionOfPath, "/site/page.htm~", ".htm~"},
                      PathCase{"DotFile", ExtensionOfPath, "/site/.htaccess", ".htaccess"},
                      PathCase{"EndsInDot", ExtensionOfPath, "/site/page.", "."},
                      // Only A-Z are lowered: UTF-8 bytes ("\xC3\x84" is an upper-case A umlaut) stay as they are.
                      PathCase{"NonAsciiBytesKept", ExtensionOfPath, "/site/page.\xC3\x84HTM", ".\xC3\x84htm"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace linkveil
