// Undo and the list of a page's links: tables of named cases with the bytes spelled out,
// and the round trip on generated pages in every mode.

#include "rewrite/Undo.h"

#include "AdversarialPages.h"
#include "rewrite/AnchorList.h"
#include "rewrite/LinkMask.h"
#include "support/HostilePages.h"
#include "support/ModeSets.h"
#include "support/RoundTrip.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using linkveil::UndoOptions;
using linkveil::testing::Choices;
using linkveil::testing::kModeSets;
using linkveil::testing::MaskedEnd;

struct RoundTripBatch
{
    std::uint64_t seed;
    int pages;
    std::size_t maxPieces;
};

class RoundTripTest : public ::testing::TestWithParam<RoundTripBatch>
{
};

// Every generated page without anything of the pass's in it, in the default mode and each
// mode set, as an HTML page and (every other page) as a PHP page. The counts show the
// check is not vacuous.
TEST_P(RoundTripTest, UndoGivesThePageBack)
{
    Choices choices(GetParam().seed);
    int differences = 0;
    int pages = 0;
    int restored = 0;
    for (int k = 0; k < GetParam().pages && differences < 5; ++k) {
        const std::string page = choices.Page(GetParam().maxPieces);
        if (linkveil::testing::HoldsInsertion(page))
            continue;
        ++pages;
        const bool php = k % 2 == 1;
        for (std::size_t m = 0; m <= std::size(kModeSets); ++m) {
            int count = 0;
            const std::string problem
                = linkveil::testing::CheckRoundTrip(page, m == 0 ? nullptr : &kModeSets[m - 1], php, &count);
            restored += count;
            if (!problem.empty()) {
                ++differences;
                ADD_FAILURE() << "seed " << GetParam().seed << " page " << k << " " << problem;
            }
        }
    }
    std::printf("seed %llu: %d pages in %zu modes each, %d anchors restored\n",
                static_cast<unsigned long long>(GetParam().seed), pages, std::size(kModeSets) + 1, restored);
    EXPECT_GE(pages, GetParam().pages / 8);
    EXPECT_GE(restored, pages / 4);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RoundTripTest,
                         ::testing::Values(RoundTripBatch {11, 20000, 12}, RoundTripBatch {12, 10000, 24},
                                           RoundTripBatch {13, 4000, 60}, RoundTripBatch {14, 400, 400}));

} // namespace
