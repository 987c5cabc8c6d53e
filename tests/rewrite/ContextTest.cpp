/*
 * Table tests for the literal engine's context helpers: whether a position lies in a comment, a
 * script, a PHP block, whether a tag's ">" is quoted, and what MarkupOf says of each position.
 * Each case marks the position tested with an 'X' in its text, found with find('X'); the helper's
 * answer is compared with the expected one. The shared lambda names every instantiated case after
 * its `name` field, and operator<< prints that name too, so a failing row is reported by name
 * rather than by its bytes.
 */
#include "rewrite/Literal.h"

#include <gtest/gtest.h>

using namespace linkveil::literal;

namespace {

// 'X' marks the position tested.
struct ContextCase
{
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // find('X') is case-sensitive, so a lowercase 'x' in the text is ordinary content and never
    // the marked position.
    std::string text;
    bool inside;
};

// Printing only the name keeps the control bytes and markup of `text` out of gtest's parameter
// listing.
std::ostream& operator<<(std::ostream& os, const ContextCase& c)
{
    return os << c.name;
}

class Comment : public ::testing::TestWithParam<ContextCase>
{
};

// The same case layout serves all four context helpers; only the function called differs between
// the fixtures.
TEST_P(Comment, answersForMarkedPosition)
{
    const ContextCase& c = GetParam();
    EXPECT_EQ(IsInsideComment(c.text, c.text.find('X')), c.inside) << c.text;
}

// Only a "-->" after the last "<!--" before the position ends the comment: in
// "onlyLastStartCounts" the first "-->" closes it although two starts came before. "<!-->" and
// "<!--->" already count as closed, and a comment never closed, or one closed by "--" alone,
// leaves the position outside.
INSTANTIATE_TEST_SUITE_P(Table, Comment,
                         ::testing::Values(ContextCase {"inside", "<!-- X -->", true},
                                           ContextCase {"afterClosed", "<!-- a --> X", false},
                                           ContextCase {"beforeComment", "X <!-- a -->", false},
                                           ContextCase {"neverClosed", "<!-- a X", false},
                                           ContextCase {"closedOnlyByDashes", "<!-- a X --", false},
                                           ContextCase {"onlyLastStartCounts", "<!-- a <!-- b --> X -->",
                                                        false},
                                           ContextCase {"shortestComment", "<!--> X", false},
                                           ContextCase {"dashedShortComment", "<!---> X", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// In "<!-- -->" the "<" at 0 is not yet inside, the "!" at 1 already is, the space at 4 still is,
// and the "-" at 5 begins the end.
TEST(CommentEdges, startAtPositionDoesNotContainIt)
{
    EXPECT_FALSE(IsInsideComment("<!-- -->", 0));
    EXPECT_TRUE(IsInsideComment("<!-- -->", 1));
    // The position of the first "-" of "-->" is already outside.
    EXPECT_FALSE(IsInsideComment("<!-- -->", 5));
    EXPECT_TRUE(IsInsideComment("<!-- -->", 4));
}

class Script : public ::testing::TestWithParam<ContextCase>
{
};

TEST_P(Script, answersForMarkedPosition)
{
    const ContextCase& c = GetParam();
    EXPECT_EQ(IsInsideScript(c.text, c.text.find('X')), c.inside) << c.text;
}

// A "</script" ends the script only when space, tab, line feed, form feed, carriage return or "/"
// follows it; a vertical tab, a longer name, or the end of the text do not, and the script then
// counts as never closed, so the position is outside. A "</script>" inside a comment within the
// script is passed over, and a "<script" start inside a comment before it opens nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, Script,
    ::testing::Values(ContextCase {"inside", "<script>X</script>", true},
                      ContextCase {"withAttributes", "<script language=javascript>X</script>", true},
                      ContextCase {"betweenScripts", "<script>a</script> X <script>b</script>", false},
                      ContextCase {"secondScript", "<script>a</script><script>X</script>", true},
                      ContextCase {"neverClosed", "<script>X", false},
                      ContextCase {"endWithSpace", "<script>X</script >", true},
                      ContextCase {"endWithTab", "<script>X</script\t>", true},
                      ContextCase {"endWithLineFeed", "<script>X</script\n>", true},
                      ContextCase {"endWithFormFeed", "<script>X</script\f>", true},
                      ContextCase {"endWithCarriageReturn", "<script>X</script\r>", true},
                      ContextCase {"endWithSlash", "<script>X</script/>", true},
                      ContextCase {"endWithVerticalTabIsNone", "<script>X</script\v>", false},
                      ContextCase {"endWithLongerNameIsNone", "<script>X</scripts>", false},
                      ContextCase {"endAsLastBytesIsNone", "<script>X</script", false},
                      ContextCase {"spaceEndInComment", "<script>X<!-- </script --></script>", true},
                      ContextCase {"endWithSpaceBeforePosition", "<script>a</script X", false},
                      ContextCase {"scriptStartBetween", "<script>a X <script>b</script>", false},
                      ContextCase {"startInComment", "<!-- <script> --> X </script>", false},
                      ContextCase {"endInCommentPassedOver", "<script> X <!-- </script> --> </script>", true},
                      ContextCase {"longerTagName", "<scripting>X</script>", true},
                      ContextCase {"noScriptAtAll", "<p>X</p>", false},
                      ContextCase {"beforeScript", "X<script>a</script>", false}),
    [](const auto& info) { return std::string(info.param.name); });

class PhpBlock : public ::testing::TestWithParam<ContextCase>
{
};

TEST_P(PhpBlock, answersForMarkedPosition)
{
    const ContextCase& c = GetParam();
    EXPECT_EQ(IsInsidePhpBlock(c.text, c.text.find('X')), c.inside) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhpBlock,
    ::testing::Values(ContextCase {"inside", "<?php X ?>", true}, ContextCase {"shortOpen", "<? X ?>", true},
                      ContextCase {"afterClosed", "<?php a ?> X", false},
                      ContextCase {"beforeBlock", "X <?php a ?>", false},
                      ContextCase {"neverClosed", "<?php X", true},
                      ContextCase {"openDoesNotCloseItself", "<?> X", true},
                      ContextCase {"shortestBlock",
                                   "<?"
                                   "?> X",
                                   false},
                      ContextCase {"closeEndsAtItsGreaterThan", "<? a ?>X", false},
                      ContextCase {"secondBlock", "<? a ?> b <? X ?>", true},
                      ContextCase {"openInsideBlockOpensNothing", "<? a <? b ?> X ?>", false},
                      ContextCase {"openOfCloseInsideBlock", "<? a <?> X", false},
                      ContextCase {"startsInComment", "<!-- <? --> X", true},
                      ContextCase {"startsInScript", "<script>'<?'</script> X", true},
                      ContextCase {"closeInStringEndsIt", "<? echo '?>'; X ?>", false},
                      ContextCase {"noPhpAtAll", "<p>X</p>", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Here the text is a tag from its "<a" at 0 to its first ">", and `inside` says whether
// that ">" lies inside a quoted value.
class TagEnd : public ::testing::TestWithParam<ContextCase>
{
};

// The range runs from the "<" at 0 to the first ">" of the text, which is the ">" asked about.
TEST_P(TagEnd, isQuotedAsBrowsersReadIt)
{
    const ContextCase& c = GetParam();
    EXPECT_EQ(IsTagEndQuoted(c.text, 0, c.text.find('>')), c.inside) << c.text;
}

// A quote opens a value only directly after "=", with only space, tab, CR, LF or FF between; a
// vertical tab, an unquoted value or a second "=" before it keeps it from opening. A quote still
// open at the ">", as in "neverClosed", counts as quoted.
INSTANTIATE_TEST_SUITE_P(
    Table, TagEnd,
    ::testing::Values(ContextCase {"doubleQuoted", "<a href=\"x\" title=\"1 > 0\">", true},
                      ContextCase {"singleQuoted", "<a title='a>b'>", true},
                      ContextCase {"otherQuoteInside", "<a title=\"it's > that\">", true},
                      ContextCase {"spaceAroundEquals", "<a title = \"a>b\">", true},
                      ContextCase {"lineEndsAfterEquals", "<a title=\r\n\t\f\"a>b\">", true},
                      ContextCase {"neverClosed", "<a title=\"a>", true},
                      ContextCase {"equalsRightBeforeQuote", "<a =\">", true},
                      ContextCase {"closedBeforeEnd", "<a title=\"a\" href='b'>", false},
                      ContextCase {"quoteInUnquotedValue", "<a href=go.php?q=\"a>b\">", false},
                      ContextCase {"quoteAfterUnquotedValue", "<a href=x \"a>b\">", false},
                      ContextCase {"quoteWithoutEquals", "<a \"title>\"", false},
                      ContextCase {"equalsInUnquotedValue", "<a ==\"a>\"", false},
                      ContextCase {"verticalTabIsNoSpace", "<a title=\v\"a>\"", false},
                      ContextCase {"equalsAtTagEnd", "<a title=>", false},
                      ContextCase {"noValues", "<a>", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Here 'X' marks the position whose place among the tags of the page is asked for.
struct MarkupCase
{
    const char* name;
    std::string text;
    // The expected place of the marked position, compared as an int below.
    Markup markup;
    // Whether the page is read as PHP; the "noTagInPhp" and "tagInPhpTextOfHtmlPage" cases share
    // one text and differ only here, so "<?" hides the tag shape only in a PHP page.
    bool php = false;
};

std::ostream& operator<<(std::ostream& os, const MarkupCase& c)
{
    return os << c.name;
}

class TagWalk : public ::testing::TestWithParam<MarkupCase>
{
};

TEST_P(TagWalk, placesMarkedPosition)
{
    const MarkupCase& c = GetParam();
    // MarkupOf yields one entry per position of the text; both sides are cast to int so that a
    // mismatch prints as numbers.
    EXPECT_EQ(static_cast<int>(MarkupOf(c.text, c.php)[c.text.find('X')]), static_cast<int>(c.markup))
        << c.text;
}

// Text elements (textarea, title, style, xmp, iframe, noembed, noframes, plaintext) put what
// follows them InText, even when self-closed or written in upper case, until an end tag followed
// by its delimiter; plaintext has no end, noscript is not one, and a "<textarea>" inside a quoted
// value opens nothing. The last case holds a "-->" with handlers written after it, which still
// ends the comment, so the "<title>" after it opens text.
INSTANTIATE_TEST_SUITE_P(
    Table, TagWalk,
    ::testing::Values(
        MarkupCase {"betweenTags", "<p>X</p>", Markup::Outside},
        MarkupCase {"inTag", "<p class=X>", Markup::InTag}, MarkupCase {"inEndTag", "</p X>", Markup::InTag},
        MarkupCase {"tagStartItselfOutside", "X", Markup::Outside},
        MarkupCase {"quotedGreaterThanInTag", "<p title=\"a > X\">", Markup::InTag},
        MarkupCase {"afterQuotedGreaterThan", "<p title=\"a > b\">X", Markup::Outside},
        MarkupCase {"unquotedValueEndsAtGreaterThan", "<p title=a>X", Markup::Outside},
        MarkupCase {"quoteInUnquotedValueOpensNothing", "<p title=a\">X", Markup::Outside},
        MarkupCase {"quoteWithoutEqualsOpensNothing", "<p \"a>X\"", Markup::Outside},
        MarkupCase {"tagNeverEnded", "<p title=\"a>b X", Markup::InTag},
        MarkupCase {"noTagAfterNonLetter", "< p X>", Markup::Outside},
        MarkupCase {"noTagInComment", "<!-- <p title=\" -->X", Markup::Outside},
        MarkupCase {"noTagInScript", "<script>'<p title=\"'</script>X", Markup::Outside},
        MarkupCase {"noTagInPhp", "<?php '<p title=\"' ?>X", Markup::Outside, true},
        MarkupCase {"tagInPhpTextOfHtmlPage", "<?php '<p title=\"' ?>X", Markup::InTag},
        MarkupCase {"inTextarea", "<textarea>X</textarea>", Markup::InText},
        MarkupCase {"afterTextarea", "<textarea>a</textarea>X", Markup::Outside},
        MarkupCase {"inTextareaEndTag", "<textarea>a</textarea X>", Markup::InTag},
        MarkupCase {"inSelfClosedTitle", "<title/>X", Markup::InText},
        MarkupCase {"endInCommentEndsText", "<style><!-- </style> -->X", Markup::Outside},
        MarkupCase {"endNeedsItsDelimiter", "<xmp></xmpX>", Markup::InText},
        MarkupCase {"plaintextToTheEnd", "<plaintext></plaintext>X", Markup::InText},
        MarkupCase {"upperCaseNames", "<IFRAME>X</IFRAME>", Markup::InText},
        MarkupCase {"textStartInValueIsNone", "<p title=\"<textarea>\">X", Markup::Outside},
        MarkupCase {"noscriptIsNoTextElement", "<noscript>X</noscript>", Markup::Outside},
        // A "-->" that gave way to the handlers an earlier run wrote still ends its comment.
        MarkupCase {"commentEndBeforeHandlers",
                    "<a href=x?y title=<!--x--"
                    " onMouseOver=\"window.status='x';return true;\" onMouseOut=\"window.status=' ';return "
                    "true;\"><title>X</title> -->",
                    Markup::InText}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
