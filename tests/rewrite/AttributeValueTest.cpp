#include "rewrite/Literal.h"

#include <gtest/gtest.h>

using linkveil::literal::ExtractAttributeValue;

namespace {

struct ValueCase
{
    const char* name;
    std::string fragment; // stands in "<a " ... ">" followed by more text
    std::string expected;
};

std::ostream& operator<<(std::ostream& os, const ValueCase& c)
{
    return os << c.name;
}

class AttributeValue : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(AttributeValue, extractsCleanedValue)
{
    const ValueCase& c = GetParam();
    const std::string tagEnd = c.fragment.find('>') == std::string::npos ? ">" : "";
    const std::string text = "<a " + c.fragment + tagEnd + " more text";
    const std::size_t limit = text.find('>');
    EXPECT_EQ(ExtractAttributeValue(text, "href=", 0, limit), c.expected) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttributeValue,
    ::testing::Values(
        ValueCase {"doubleQuoted", "href=\"http://www.example.com/x.php?id=7\"",
                   "http://www.example.com/x.php?id=7"},
        ValueCase {"singleQuoted", "href='go.php?id=1'", "go.php?id=1"},
        ValueCase {"otherQuoteInside", "href=\"it's?x\"", "it's?x"},
        ValueCase {"unquotedEndsAtSpace", "href=go.php?id=1 target=x", "go.php?id=1"},
        ValueCase {"unquotedEndsAtTagEnd", "href=go.php?id=1>", "go.php?id=1"},
        ValueCase {"tabDoesNotEndUnquoted", "href=go.php?id=1\ttarget=x>", "go.php?id=1\ttarget=x"},
        ValueCase {"spaceBeforeValue", "href=  \"go.php?id=1\"", "go.php?id=1"},
        ValueCase {"spacesInsideQuotes", "href=\" go.php?id=1 \"", "go.php?id=1"},
        ValueCase {"lineBreakInsideValue", "href=\"http://www.example.com/\r\nx.php?id=7\"",
                   "http://www.example.com/x.php?id=7"},
        ValueCase {"emptyQuoted", "href=\"\"", "\"\""}, ValueCase {"emptyUnquoted", "href=>", "\"\""},
        ValueCase {"spaceBeforeEquals", "href =\"x?y\"", ""}, ValueCase {"noHref", "title=\"x?y\"", ""},
        ValueCase {"matchedAtEndOfLongerName", "data-href=\"x?y\"", "x?y"},
        ValueCase {"highBytesSkippedBeforeValue", "href=\xA0\"x?y\"", "x?y"},
        ValueCase {"quoteClosedAfterTagEnd", "href=\"a>b?c\"", "a>b?c"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit and the end of the text, where a value is looked for and how far it may run,
// with the raw value's first and last byte (quotes included) where one is found.
struct BoundsCase
{
    const char* name;
    std::string text;
    std::size_t limit; // the name must start before it
    std::string expected; // "" when nothing is found
    std::size_t valueStart = 0; // of a value found
    std::size_t valueEnd = 0;
};

std::ostream& operator<<(std::ostream& os, const BoundsCase& c)
{
    return os << c.name;
}

class AttributeValueBounds : public ::testing::TestWithParam<BoundsCase>
{
};

TEST_P(AttributeValueBounds, givesTheValueAndItsRawPositions)
{
    const BoundsCase& c = GetParam();
    constexpr std::size_t kUntouched = 99;
    std::size_t start = kUntouched;
    std::size_t end = kUntouched;
    EXPECT_EQ(ExtractAttributeValue(c.text, "href=", 0, c.limit, &start, &end), c.expected) << c.text;
    if (c.expected.empty()) {
        // Nothing found leaves the caller's positions as they were.
        EXPECT_EQ(start, kUntouched);
        EXPECT_EQ(end, kUntouched);
    } else {
        EXPECT_EQ(start, c.valueStart);
        EXPECT_EQ(end, c.valueEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AttributeValueBounds,
    ::testing::Values(
        // Positions 8 and 12 are the two quotes.
        BoundsCase {"rawPositionsAreTheQuotes", "<a href=\"x?y\">zz", 13, "x?y", 8, 12},
        BoundsCase {"unclosedQuoteAtTheEnd", "<a href=\"x?y", 12, ""},
        // The name must start before the limit (the tag's ">" at 4, the name at 5).
        BoundsCase {"nameAfterTheLimit", "<a x>href=\"a?b\">zz", 4, ""},
        BoundsCase {"nameAtTheLimit", "<a x>href=\"a?b\">zz", 5, ""},
        BoundsCase {"nameJustBeforeTheLimit", "<a x>href=\"a?b\">zz", 6, "a?b", 10, 14},
        // The closing quote must be followed by two more characters; one is not enough.
        BoundsCase {"twoCharactersAfterTheClosingQuote", "<a href=\"a?b\">z", 13, "a?b", 8, 12},
        BoundsCase {"oneCharacterAfterTheClosingQuote", "<a href=\"a?b\">", 13, ""},
        // Unquoted: the space or ">" after the value needs two more characters too.
        BoundsCase {"twoCharactersAfterAnUnquotedValue", "<a href=a?b>zz", 11, "a?b", 8, 10},
        BoundsCase {"oneCharacterAfterAnUnquotedValue", "<a href=a?b>z", 11, ""},
        // At least five characters must follow the name.
        BoundsCase {"fewerThanFiveCharactersAfterTheName", "href=abcd", 1, ""},
        BoundsCase {"quoteUnclosedBeforeTheEnd", "<a href=\"go.php?id=1>more text here", 20, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
