// Pages built to be hard on the engine, through the public pass: the result worked out by
// hand, and a second run over the output changes nothing. With every link mode on, the same
// pages keep the modes' rules.

#include "rewrite/LinkMask.h"
#include "support/HostilePages.h"
#include "support/ModeSets.h"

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
    const linkveil::PassOptions options {c.php};
    std::string page = c.page;
    EXPECT_EQ(linkveil::LinkMaskPass(page, options), c.count);
    // Compared as a flag: a failure must not print the whole page.
    EXPECT_TRUE(page == c.expected) << "output differs; sizes " << page.size() << " and "
                                    << c.expected.size();
    EXPECT_EQ(linkveil::LinkMaskPass(page, options), 0);
    EXPECT_TRUE(page == c.expected) << "the second run changed the output";
}

// Processed before without modes or not, the same bytes; a second run, with the modes or
// without, changes nothing.
TEST_P(HostileInput, keepsTheModesRules)
{
    const HostilePage& c = *GetParam();
    const linkveil::PassOptions modes = linkveil::testing::OptionsFor(linkveil::testing::kModeSets[4], c.php);
    std::string page = c.page;
    linkveil::LinkMaskPass(page, modes);
    std::string masked = c.expected;
    linkveil::LinkMaskPass(masked, modes);
    EXPECT_TRUE(masked == page) << "processed before without modes, the page differs";
    const std::string once = page;
    EXPECT_EQ(linkveil::LinkMaskPass(page, modes), 0);
    EXPECT_EQ(linkveil::LinkMaskPass(page, linkveil::PassOptions {c.php}), 0);
    EXPECT_TRUE(page == once) << "a second run changed the output";
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, ::testing::ValuesIn(linkveil::testing::HostilePageRows()),
                         [](const auto& info) { return std::string(info.param->name); });

} // namespace
