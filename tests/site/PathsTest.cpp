#include "site/Paths.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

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
    ::testing::Values(PathCase {"FileInSubfolder", FolderOfPath, "/site/index.html", "/site/"},
                      PathCase {"FileInRootFolder", FolderOfPath, "/index.htm", "/"},
                      PathCase {"NoSeparator", FolderOfPath, "index.htm", ""},
                      PathCase {"Empty", FolderOfPath, "", ""},
                      PathCase {"DotsInFolderNames", FolderOfPath, "/my.site/v1.2/readme", "/my.site/v1.2/"},
                      PathCase {"TrailingSeparator", FolderOfPath, "/site/", "/site/"},
                      PathCase {"RelativePath", FolderOfPath, "site/sub/page.php", "site/sub/"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    FolderOfPathNoSlash, PathOperations,
    ::testing::Values(PathCase {"FileInSubfolder", FolderOfPathNoSlash, "/site/index.html", "/site"},
                      PathCase {"FileInRootFolder", FolderOfPathNoSlash, "/index.htm", ""},
                      PathCase {"NoSeparator", FolderOfPathNoSlash, "index.htm", ""},
                      PathCase {"DotsInFolderNames", FolderOfPathNoSlash, "/my.site/v1.2/readme",
                                "/my.site/v1.2"},
                      PathCase {"TrailingSeparator", FolderOfPathNoSlash, "/site/", "/site"}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<PathCase> ExtensionCases()
{
    std::vector<PathCase> cases = {
        PathCase {"UpperCaseLowered", ExtensionOfPath, "/site/Page.PHP", ".php"},
        PathCase {"LastDotCounts", ExtensionOfPath, "/site/archive.tar.GZ", ".gz"},
        PathCase {"DotInFolderName", ExtensionOfPath, "my.site/readme", ".site/readme"},
        PathCase {"NoDotGivesWholePathLowered", ExtensionOfPath, "/Site/README", "/site/readme"},
        PathCase {"TrailingTilde", ExtensionOfPath, "/site/page.htm~", ".htm~"},
        PathCase {"DotFile", ExtensionOfPath, "/site/.htaccess", ".htaccess"},
        PathCase {"EndsInDot", ExtensionOfPath, "/site/page.", "."},
    };
#ifndef _WIN32
    // Only A-Z are lowered: UTF-8 bytes ("\xC3\x84" is an upper-case A umlaut) stay as they are.
    cases.push_back(
        PathCase {"NonAsciiBytesKept", ExtensionOfPath, "/site/page.\xC3\x84HTM", ".\xC3\x84htm"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(ExtensionOfPath, PathOperations, ::testing::ValuesIn(ExtensionCases()),
                         [](const auto& info) { return std::string(info.param.name); });

#ifdef _WIN32
// Windows paths as a user gives them: backslashes and drive letters, taken as they are.
INSTANTIATE_TEST_SUITE_P(
    WindowsPaths, PathOperations,
    ::testing::Values(
        PathCase {"FolderOfFileInDriveRoot", FolderOfPath, "D:\\index.htm", "D:\\"},
        PathCase {"FolderOfFileInFolder", FolderOfPath, "C:\\site\\index.html", "C:\\site\\"},
        PathCase {"FolderOfDriveOnly", FolderOfPath, "D:", ""},
        PathCase {"FolderOfNetworkShare", FolderOfPath, "\\\\server\\site\\index.htm", "\\\\server\\site\\"},
        PathCase {"FolderNoSlashOfFileInDriveRoot", FolderOfPathNoSlash, "D:\\index.htm", "D:"},
        PathCase {"FolderNoSlashOfFileInFolder", FolderOfPathNoSlash, "C:\\site\\sub\\page.php",
                  "C:\\site\\sub"},
        PathCase {"ExtensionLowered", ExtensionOfPath, "C:\\site\\Page.PHP", ".php"},
        PathCase {"ExtensionFromDotInFolderName", ExtensionOfPath, "my.site\\readme", ".site\\readme"},
        PathCase {"ExtensionOfDriveLetterPathWithoutDot", ExtensionOfPath, "C:\\SITE\\README",
                  "c:\\site\\readme"}),
    [](const auto& info) { return std::string(info.param.name); });

// Paths are in the system's code page. Each row is written for one code page and runs in
// the process that has it (the test program runs once more with the Japanese one).
struct CodePageCase
{
    const char* name;
    unsigned codePage;
    std::string (*operation)(const std::string&);
    std::string path;
    std::string expected;
};

void PrintTo(const CodePageCase& row, std::ostream* os)
{
    *os << row.name;
}

class CodePagePaths : public ::testing::TestWithParam<CodePageCase>
{
};

TEST_P(CodePagePaths, GiveTheExpectedText)
{
    const CodePageCase& c = GetParam();
    if (::GetACP() != c.codePage)
        GTEST_SKIP() << "written for code page " << c.codePage << "; this process has " << ::GetACP();
    EXPECT_EQ(c.operation(c.path), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SystemCodePage, CodePagePaths,
    ::testing::Values(
        // Western: letters beyond A-Z are lowered too ("\xC9" is E acute, "\xE9" its small form).
        CodePageCase {"WesternLettersLowered", 1252, ExtensionOfPath, "C:\\Caf\xC9\\Page.\xC9X", ".\xE9x"},
        CodePageCase {"WesternSymbolsKept", 1252, ExtensionOfPath, "C:\\site\\page.\xA7\xB2", ".\xA7\xB2"},
        // Japanese: "\x95\x5C" is one character whose second byte has the value of a backslash.
        CodePageCase {"SecondByteIsNoSeparator", 932, FolderOfPath, "C:\\\x95\x5C\\index.htm",
                      "C:\\\x95\x5C\\"},
        CodePageCase {"SecondByteAtTheEndIsNoSeparator", 932, FolderOfPathNoSlash, "C:\\site\\\x95\x5C",
                      "C:\\site"},
        CodePageCase {"NoSeparatorButASecondByte", 932, FolderOfPath, "\x95\x5Cindex.htm", ""},
        CodePageCase {"ExtensionAfterSecondByte", 932, ExtensionOfPath, "C:\\\x95\x5C\\INDEX.HTM", ".htm"},
        // "\x83\x41" is one character whose second byte has the value of "A": it stays.
        CodePageCase {"SecondByteIsNoLetter", 932, ExtensionOfPath, "C:\\site\\page.\x83\x41", ".\x83\x41"}),
    [](const auto& info) { return std::string(info.param.name); });
#endif

} // namespace
} // namespace linkveil
