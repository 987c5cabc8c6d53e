// The program's engine against the literal reference on generated adversarial pages:
// same count, same bytes, for every page.

#include "rewrite/LinkMask.h"
#include "rewrite/Literal.h"
#include "AdversarialPages.h"

#include <gtest/gtest.h>

namespace {

using linkveil::testing::Choices;

std::string Printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

::testing::AssertionResult SameAsReference(const std::string& page)
{
    std::string expected = page;
    const int expectedCount = linkveil::literal::LinkMaskPass(expected);
    std::string actual = page;
    const int actualCount = linkveil::LinkMaskPass(actual);
    if (actualCount == expectedCount && actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "page \"" << Printable(page) << "\"\n  reference " << expectedCount
                                         << ": \"" << Printable(expected) << "\"\n  program   " << actualCount
                                         << ": \"" << Printable(actual) << "\"";
}

struct Batch
{
    std::uint64_t seed;
    int pages;
    std::size_t maxPieces;
};

class DifferentialTest : public ::testing::TestWithParam<Batch>
{
};

TEST_P(DifferentialTest, ProgramEngineMatchesReference)
{
    Choices choices(GetParam().seed);
    int differences = 0;
    for (int k = 0; k < GetParam().pages && differences < 5; ++k) {
        const std::string page = choices.Page(GetParam().maxPieces);
        const auto same = SameAsReference(page);
        if (!same) {
            ++differences;
            ADD_FAILURE() << "seed " << GetParam().seed << " page " << k << "\n" << same.message();
        }
    }
}

// Short pages in great number, and fewer long ones where rewrites pile up.
INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialTest,
                         ::testing::Values(Batch{1, 40000, 12}, Batch{2, 40000, 24}, Batch{3, 20000, 48},
                                           Batch{4, 4000, 200}, Batch{5, 400, 2000}));

// Differences the generator and the fuzzer found once, kept as plain cases.
const char* const kFoundPages[] = {
    "<a href=x?y>",
};

TEST(DifferentialCases, FoundPagesMatchReference)
{
    for (const char* page : kFoundPages)
        EXPECT_TRUE(SameAsReference(page));
}

} // namespace
