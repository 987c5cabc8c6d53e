// The command line's wording on its own: escaped names, messages on one line with the
// system's reason, summaries without blank lines. Reasons are given here by hand, so every
// form is covered whatever reasons the site layer fills in today.

#include "cli/Console.h"

#include "site/Messages.h"
#include "site/Reporter.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace linkveil {
namespace {

// One table row: the name becomes the test's suffix and is all that PrintTo shows, so it must be a
// valid, unique identifier; in is passed to the function under test and out is the exact string
// expected back.
struct TextCase
{
    const char* name;
    std::string in;
    std::string out;
};

// Failures name the row instead of dumping its bytes.
void PrintTo(const TextCase& row, std::ostream* os)
{
    *os << row.name;
}

// Parameterised over TextCase rows; each row runs ShowsControlBytesAsCEscapes once.
class EscapeControlBytesTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(EscapeControlBytesTest, ShowsControlBytesAsCEscapes)
{
    // Per the rows below, newline, tab and carriage return come back as \n, \t and \r, and every
    // other byte below 0x20, plus 0x7F, as \x and two upper-case hex digits (zero byte gives \x00,
    // ESC gives \x1B). Space, tilde, backslashes and bytes from 0x80 up pass unchanged, so UTF-8
    // is not checked and a cut or stray high byte is kept as it is.
    EXPECT_EQ(EscapeControlBytes(GetParam().in), GetParam().out);
}

// The zero-byte row builds its input with an explicit length of 3, since a string literal would
// stop at the zero byte; the lambda names each generated test after its row.
INSTANTIATE_TEST_SUITE_P(
    Names, EscapeControlBytesTest,
    ::testing::Values(TextCase {"Plain", "site/index.htm", "site/index.htm"}, TextCase {"Empty", "", ""},
                      TextCase {"Newline", "a\nb", "a\\nb"}, TextCase {"Tab", "a\tb", "a\\tb"},
                      TextCase {"CarriageReturn", "a\rb", "a\\rb"},
                      TextCase {"ZeroByte", std::string("a\0b", 3), "a\\x00b"},
                      TextCase {"Escape", "\x1B[31m", "\\x1B[31m"}, TextCase {"Bell", "\x07", "\\x07"},
                      TextCase {"LastControlByte", "\x1F", "\\x1F"}, TextCase {"Delete", "\x7F", "\\x7F"},
                      TextCase {"SpaceAndTilde", " ~", " ~"}, TextCase {"Backslash", "a\\nb\\", "a\\nb\\"},
                      TextCase {"Utf8", "caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},
                      TextCase {"HighBytes", "\x80\x9B\xE9\xFF", "\x80\x9B\xE9\xFF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Parameterised over TextCase rows for OneLine.
class OneLineTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(OneLineTest, FoldsLineBreaks)
{
    // Any run of CR and LF, together with the blanks around it, folds to one space ("a \r\n\r\n b"
    // gives "a b"), and a run at the end is dropped ("done \n" gives "done"); blanks and tabs with
    // no line break stay, so "a  b\tc" is unchanged.
    EXPECT_EQ(OneLine(GetParam().in), GetParam().out);
}

// The first three rows feed the real message patterns through OneLine, so whatever breaks those
// patterns hold, their one-line forms are fixed here with the %s still in place.
INSTANTIATE_TEST_SUITE_P(
    Texts, OneLineTest,
    ::testing::Values(TextCase {"ScanPattern", messages::kScanFailed, "Unable to scan folder %s"},
                      TextCase {"NoPagesPattern", messages::kNoPages,
                                "There are no web pages in the folder %s"},
                      TextCase {"ReadPatternUnchanged", messages::kReadFailed, "Unable to read file: %s"},
                      TextCase {"BlanksWithoutBreakKept", "a  b\tc", "a  b\tc"},
                      TextCase {"CrLfRun", "a \r\n\r\n b", "a b"},
                      TextCase {"BlankAtTheEnd", "done \n", "done"}, TextCase {"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A row for FailureLine: the Failure to format, the item limit it may quote and the one line
// expected.
struct FailureCase
{
    const char* name;
    // Built as {pattern, subject, reason} in the rows below; an empty subject or reason means
    // none.
    Failure failure;
    // Only the too-many-files pattern shows this number in its text.
    int maxItems;
    std::string line;
};

void PrintTo(const FailureCase& row, std::ostream* os)
{
    *os << row.name;
}

class FailureLineTest : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(FailureLineTest, IsOneLineWithTheReason)
{
    // Per the rows, the escaped subject fills the pattern's %s, and ": reason" is appended only
    // when the reason is not empty; a pattern with no subject still loses its trailing blank and
    // line break.
    EXPECT_EQ(FailureLine(GetParam().failure, GetParam().maxItems), GetParam().line);
}

// The limit rows check the count's wording: 2000 and 50000 give "items", 1 gives "item".
// SubjectEscaped shows control bytes in a path escaped inside the line, and SubjectBlanksKept
// shows that blanks in a path are not folded the way OneLine folds them.
INSTANTIATE_TEST_SUITE_P(
    Failures, FailureLineTest,
    ::testing::Values(
        FailureCase {"ReadWithReason",
                     {messages::kReadFailed, "/s/a.htm", "Permission denied"},
                     2000,
                     "Unable to read file: /s/a.htm: Permission denied"},
        FailureCase {"ReadWithoutReason",
                     {messages::kReadFailed, "/s/a.htm", ""},
                     2000,
                     "Unable to read file: /s/a.htm"},
        FailureCase {"WriteWithReason",
                     {messages::kWriteFailed, "/s/a.htm", "No space left on device"},
                     2000,
                     "Failed to write file /s/a.htm: No space left on device"},
        FailureCase {"ScanWithReason",
                     {messages::kScanFailed, "/s/gone/", "No such file or directory"},
                     2000,
                     "Unable to scan folder /s/gone/: No such file or directory"},
        FailureCase {"ScanWithoutReason",
                     {messages::kScanFailed, "/s/gone/", ""},
                     2000,
                     "Unable to scan folder /s/gone/"},
        FailureCase {
            "NoPages", {messages::kNoPages, "/s", ""}, 2000, "There are no web pages in the folder /s"},
        FailureCase {
            "TooManyFiles",
            {messages::kTooManyFiles, "", ""},
            2000,
            "There are too many files for this sofware to handle (more than 2000 items; see --max-items)"},
        FailureCase {
            "TooManyFilesOverALimitGiven",
            {messages::kTooManyFiles, "", ""},
            50000,
            "There are too many files for this sofware to handle (more than 50000 items; see --max-items)"},
        FailureCase {
            "TooManyFilesOverOneItem",
            {messages::kTooManyFiles, "", ""},
            1,
            "There are too many files for this sofware to handle (more than 1 item; see --max-items)"},
        FailureCase {"SubjectEscaped",
                     {messages::kReadFailed, "/s/new\nline\x1B[2J.htm", "Is a directory"},
                     2000,
                     "Unable to read file: /s/new\\nline\\x1B[2J.htm: Is a directory"},
        FailureCase {"SubjectBlanksKept",
                     {messages::kScanFailed, "/s/ two  spaces /", ""},
                     2000,
                     "Unable to scan folder /s/ two  spaces /"},
        FailureCase {
            "NoSubjectNoTrailingBlank", {"Something went wrong \n", "", ""}, 2000, "Something went wrong"}),
    [](const auto& info) { return std::string(info.param.name); });

// Parameterised over TextCase rows for SummaryLines.
class SummaryLinesTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(SummaryLinesTest, DropsTheBlankLine)
{
    // The blank line between the count of pages and the count of updates is removed and the result
    // ends with one newline; a summary with a single line just gains the newline.
    EXPECT_EQ(SummaryLines(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Summaries, SummaryLinesTest,
                         ::testing::Values(TextCase {"Site", "3 web pages checked\n\n6 updates made",
                                                     "3 web pages checked\n6 updates made\n"},
                                           TextCase {"OnePage", "No updates made", "No updates made\n"},
                                           TextCase {"DryRunSite",
                                                     "1 web page checked\n\n1 update would be made",
                                                     "1 web page checked\n1 update would be made\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LeftOutLine, NamesTheFolderItsPagesAndTheTwin)
{
    // LeftOutLine(folder, pages, twin) gives "folder: left out with N pages, twin exists", with
    // "page" only for 1 (0 keeps the plural).
    EXPECT_EQ(LeftOutLine("site/www/", 958, "site/www/www"),
              "site/www/: left out with 958 pages, site/www/www exists");
    EXPECT_EQ(LeftOutLine("site/a/b/", 1, "site/b/b"), "site/a/b/: left out with 1 page, site/b/b exists");
    EXPECT_EQ(LeftOutLine("site/e/", 0, "site/e/e"), "site/e/: left out with 0 pages, site/e/e exists");
    // Both paths are escaped, so a newline in the folder shows as \n in each place it appears.
    EXPECT_EQ(LeftOutLine("s/n\nl/", 2, "s/n\nl/n\nl"),
              "s/n\\nl/: left out with 2 pages, s/n\\nl/n\\nl exists");
}

} // namespace
} // namespace linkveil
