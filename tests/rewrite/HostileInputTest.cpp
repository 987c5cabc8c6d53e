// Pages built to be hard on the engine, through the public pass: the result worked out by
// hand, and a second run over the output changes nothing.

#include "rewrite/LinkMask.h"
#include "support/HostilePages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using linkveil::testing::HostilePage;

class HostileInput : public ::testing::TestWithParam<const HostilePage*>
{
};

TEST_P(HostileInput, givesTheWorkedOutResult)
{
    const HostilePage& c = *GetParam();
    const linkveil::PassOptions options{c.php};
    std::string page = c.page;
    EXPECT_EQ(linkveil::LinkMaskPass(page, options), c.count);
    // Compared as a flag: a failure must not print the whole page.
    EXPECT_TRUE(page == c.expected) << "output differs; sizes " << page.size() << " and " << c.expected.size();
    EXPECT_EQ(linkveil::LinkMaskPass(page, options), 0);
    EXPECT_TRUE(page == c.expected) << "the second run changed the output";
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(linkveil::testing::HostilePageRows()),
                         [](const auto& info) { return std::string(info.param->name); });

} // namespace
