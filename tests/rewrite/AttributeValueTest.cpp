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

INSTANTIATE_TEST_SUITE_P(Table, AttributeValue,
    ::testing::Values(
        ValueCase{"doubleQuoted", "href=\"http://www.example.com/x.php?id=7\"",
                  "http://www.example.com/x.php?id=7"},
        ValueCase{"singleQuoted", "href='go.php?id=1'", "go.php?id=1"},
        ValueCase{"otherQuoteInside", "href=\"it's?x\"", "it's?x"},
        ValueCase{"unquotedEndsAtSpace", "href=go.php?id=1 target=x", "go.php?id=1"},
        ValueCase{"unquotedEndsAtTagEnd", "href=go.php?id=1>", "go.php?id=1"},
        ValueCase{"tabDoesNotEndUnquoted", "href=go.php?id=1\ttarget=x>", "go.php?id=1\ttarget=x"},
        ValueCase{"spaceBeforeValue", "href=  \"go.php?id=1\"", "go.php?id=1"},
        ValueCase{"spacesInsideQuotes", "href=\" go.php?id=1 \"", "go.php?id=1"},
        ValueCase{"lineBreakInsideValue", "href=\"http://www.example.com/\r\nx.php?id=7\"",
                  "http://www.example.com/x.php?id=7"},
        ValueCase{"emptyQuoted", "href=\"\"", "\"\""},
        ValueCase{"emptyUnquoted", "href=>", "\"\""},
        ValueCase{"spaceBeforeEquals", "href =\"x?y\"", ""},
        ValueCase{"noHref", "title=\"x?y\"", ""},
        ValueCase{"matchedAtEndOfLongerName", "data-href=\"x?y\"", "x?y"},
        ValueCase{"highBytesSkippedBeforeValue", "href=\xA0\"x?y\"", "x?y"},
        ValueCase{"quoteClosedAfterTagEnd", "href=\"a>b?c\"", "a>b?c"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AttributeValueBounds, reportsRawValuePositions)
{
    const std::string text = "<a href=\"x?y\">zz";
    std::size_t start = 99, end = 99;
    EXPECT_EQ(ExtractAttributeValue(text, "href=", 0, text.find('>'), &start, &end), "x?y");
    EXPECT_EQ(start, 8u);
    EXPECT_EQ(end, 12u);
}

TEST(AttributeValueBounds, leavesPositionsOnEmptyResult)
{
    const std::string text = "<a href=\"x?y";
    std::size_t start = 99, end = 99;
    EXPECT_EQ(ExtractAttributeValue(text, "href=", 0, text.size(), &start, &end), "");
    EXPECT_EQ(start, 99u);
    EXPECT_EQ(end, 99u);
}

TEST(AttributeValueBounds, nameAtOrAfterLimitIsNotFound)
{
    const std::string text = "<a x>href=\"a?b\">zz";
    EXPECT_EQ(ExtractAttributeValue(text, "href=", 0, text.find('>')), "");
    EXPECT_EQ(ExtractAttributeValue(text, "href=", 0, text.find("href")), "");
    EXPECT_EQ(ExtractAttributeValue(text, "href=", 0, text.find("href") + 1), "a?b");
}

TEST(AttributeValueBounds, needsTwoCharactersAfterClosingQuote)
{
    // Closing quote followed by two characters: found; by one: not.
    EXPECT_EQ(ExtractAttributeValue("<a href=\"a?b\">z", "href=", 0, 13), "a?b");
    EXPECT_EQ(ExtractAttributeValue("<a href=\"a?b\">", "href=", 0, 13), "");
    // Unquoted: the space or ">" after the value needs two more characters too.
    EXPECT_EQ(ExtractAttributeValue("<a href=a?b>zz", "href=", 0, 11), "a?b");
    EXPECT_EQ(ExtractAttributeValue("<a href=a?b>z", "href=", 0, 11), "");
    // At least five characters must follow the name.
    EXPECT_EQ(ExtractAttributeValue("href=abcd", "href=", 0, 1), "");
}

TEST(AttributeValueBounds, unclosedQuoteGivesEmpty)
{
    const std::string text = "<a href=\"go.php?id=1>more text here";
    EXPECT_EQ(ExtractAttributeValue(text, "href=", 0, text.find('>')), "");
}

} // namespace
