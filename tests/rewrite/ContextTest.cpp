#include "rewrite/Literal.h"

#include <gtest/gtest.h>

using namespace linkveil::literal;

namespace {

// 'X' marks the position tested.
struct ContextCase
{
    const char* name;
    std::string text;
    bool inside;
};

std::ostream& operator<<(std::ostream& os, const ContextCase& c)
{
    return os << c.name;
}

class Comment : public ::testing::TestWithParam<ContextCase>
{
};

TEST_P(Comment, answersForMarkedPosition)
{
    const ContextCase& c = GetParam();
    EXPECT_EQ(IsInsideComment(c.text, c.text.find('X')), c.inside) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, Comment,
    ::testing::Values(ContextCase{"inside", "<!-- X -->", true},
                      ContextCase{"afterClosed", "<!-- a --> X", false},
                      ContextCase{"beforeComment", "X <!-- a -->", false},
                      ContextCase{"neverClosed", "<!-- a X", false},
                      ContextCase{"closedOnlyByDashes", "<!-- a X --", false},
                      ContextCase{"onlyLastStartCounts", "<!-- a <!-- b --> X -->", false},
                      ContextCase{"shortestComment", "<!--> X", false},
                      ContextCase{"dashedShortComment", "<!---> X", false}),
    [](const auto& info) { return std::string(info.param.name); });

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

INSTANTIATE_TEST_SUITE_P(Table, Script,
    ::testing::Values(ContextCase{"inside", "<script>X</script>", true},
                      ContextCase{"withAttributes", "<script language=javascript>X</script>", true},
                      ContextCase{"betweenScripts", "<script>a</script> X <script>b</script>", false},
                      ContextCase{"secondScript", "<script>a</script><script>X</script>", true},
                      ContextCase{"neverClosed", "<script>X", false},
                      ContextCase{"endWithSpace", "<script>X</script >", false},
                      ContextCase{"scriptStartBetween", "<script>a X <script>b</script>", false},
                      ContextCase{"startInComment", "<!-- <script> --> X </script>", false},
                      ContextCase{"endInCommentPassedOver", "<script> X <!-- </script> --> </script>", true},
                      ContextCase{"longerTagName", "<scripting>X</script>", true},
                      ContextCase{"noScriptAtAll", "<p>X</p>", false},
                      ContextCase{"beforeScript", "X<script>a</script>", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
