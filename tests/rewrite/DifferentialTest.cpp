// The program's engine against the literal reference on generated adversarial pages:
// same count, same bytes, for every page, as a PHP page and as an HTML page, without and
// with the link modes. And both against the frozen earlier reference on every page that
// none of the later rules (PHP blocks, browser-style script ends, quoted tag ends) can
// touch. With the modes, every page also keeps their rules: a page processed before
// without modes gives the same bytes, and a second run changes nothing.

#include "AdversarialPages.h"
#include "FrozenReference.h"
#include "rewrite/LinkMask.h"
#include "rewrite/Literal.h"
#include "support/ModeSets.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>

namespace {

using linkveil::PassOptions;
using linkveil::testing::Choices;
using linkveil::testing::HoldsHandlersAfterDashes;
using linkveil::testing::kModeSets;
using linkveil::testing::ModeSet;
using linkveil::testing::OptionsFor;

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

struct Result
{
    int count;
    std::string page;
};

::testing::AssertionResult Same(const std::string& page, const char* what, const Result& expected,
                                const char* other, const Result& actual)
{
    if (actual.count == expected.count && actual.page == expected.page)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "page \"" << Printable(page) << "\"\n  " << what << " " << expected.count << ": \""
        << Printable(expected.page) << "\"\n  " << other << " " << actual.count << ": \""
        << Printable(actual.page) << "\"";
}

template<class Engine> Result Run(Engine engine, const std::string& page, bool php)
{
    Result result {0, page};
    result.count = engine(result.page, PassOptions {php});
    return result;
}

Result RunLiteral(const std::string& page, bool php)
{
    return Run(&linkveil::literal::LinkMaskPass, page, php);
}

Result RunProgram(const std::string& page, bool php)
{
    return Run(&linkveil::LinkMaskPass, page, php);
}

::testing::AssertionResult SameAsReference(const std::string& page, bool php)
{
    return Same(page, php ? "reference (php)" : "reference", RunLiteral(page, php),
                php ? "program (php)  " : "program  ", RunProgram(page, php));
}

Result RunWith(int (*engine)(std::string&, const PassOptions&), const std::string& page,
               const PassOptions& options)
{
    Result result {0, page};
    result.count = engine(result.page, options);
    return result;
}

// The engines agree on the page in the modes; the modes give the same bytes on the page
// processed before without them; a second run in the modes, and a run without them,
// changes nothing. "" when all hold, else what differs.
std::string CheckModes(const std::string& page, const ModeSet& modes, bool php)
{
    const PassOptions options = OptionsFor(modes, php);
    const Result literal = RunWith(&linkveil::literal::LinkMaskPass, page, options);
    const Result program = RunWith(&linkveil::LinkMaskPass, page, options);
    std::string what = std::string(modes.name) + (php ? " (php)" : "");
    if (auto same = Same(page, "reference", literal, "program  ", program); !same)
        return what + ": engines differ\n" + same.message();

    const Result masked = RunWith(&linkveil::LinkMaskPass, page, PassOptions {php});
    const Result literalAfter = RunWith(&linkveil::literal::LinkMaskPass, masked.page, options);
    const Result programAfter = RunWith(&linkveil::LinkMaskPass, masked.page, options);
    if (auto same = Same(masked.page, "reference", literalAfter, "program  ", programAfter); !same)
        return what + ": engines differ on the page processed before without modes\n" + same.message();
    if (programAfter.page != program.page && !HoldsHandlersAfterDashes(page))
        return what + ": processed before without modes \"" + Printable(programAfter.page)
            + "\"\n  directly \"" + Printable(program.page) + "\"";

    const auto changes = [&](const char* name, const PassOptions& with) -> std::string {
        const Result again = RunWith(&linkveil::LinkMaskPass, program.page, with);
        if (again.count == 0 && again.page == program.page)
            return {};
        return what + ": " + name + " changed \"" + Printable(program.page) + "\"\n  to \""
            + Printable(again.page) + "\"";
    };
    if (std::string changed = changes("a second run in the modes", options); !changed.empty())
        return changed;
    return HoldsHandlersAfterDashes(page) ? std::string() : changes("a run without modes", PassOptions {php});
}

Result RunFrozen(const std::string& page)
{
    Result result {0, page};
    result.count = linkveil::frozen::LinkMaskPass(result.page);
    return result;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether a page holds what the tag and text element rules read, found without their scan:
// a quote or a "<" inside a tag (from "<" or "</" and a letter to the next ">", or to the
// end), or "<" and the name of a text element.
bool HoldsTagShapes(const std::string& lower)
{
    static const std::string_view kNames[]
        = {"textarea", "title", "style", "xmp", "iframe", "noembed", "noframes", "plaintext"};
    for (std::size_t at = lower.find('<'); at != std::string::npos; at = lower.find('<', at + 1)) {
        for (std::string_view name : kNames) {
            if (lower.compare(at + 1, name.size(), name) == 0)
                return true;
        }
        const bool tag = (at + 1 < lower.size() && IsAsciiLetter(lower[at + 1]))
            || (at + 2 < lower.size() && lower[at + 1] == '/' && IsAsciiLetter(lower[at + 2]));
        if (!tag)
            continue;
        const std::size_t end = std::min(lower.find('>', at), lower.size());
        if (lower.find_first_of("\"'<", at + 1) < end)
            return true;
    }
    return false;
}

// Whether a page holds a shape that a later rule reads: in a PHP page a "<?"; a
// "</script" that white space or "/" ends; an anchor tag whose first ">" lies inside a
// quoted value; one whose ">" ends a "</script>" (the earlier engines let a rewrite of that
// tag end the script end; now "</script" and the inserted space still end it); or a tag
// or text element shape (HoldsTagShapes).
bool HoldsLaterShapes(const std::string& page, bool php)
{
    const std::string lower = Lower(page);
    if (HoldsTagShapes(lower))
        return true;
    if (php && lower.find("<?") != std::string::npos)
        return true;
    for (std::size_t at = lower.find("</script"); at != std::string::npos;
         at = lower.find("</script", at + 1)) {
        if (at + 8 < lower.size()
            && std::string_view(" \t\n\f\r/").find(lower[at + 8]) != std::string_view::npos)
            return true;
    }
    for (std::size_t s = lower.find("<a"); s != std::string::npos; s = lower.find("<a", s + 1)) {
        if (s + 2 >= lower.size() || static_cast<signed char>(lower[s + 2]) > 32)
            continue;
        const std::size_t e = lower.find('>', s);
        if (e == std::string::npos)
            break;
        if (linkveil::literal::IsTagEndQuoted(lower, s, e))
            return true;
        if (e >= 8 && lower.compare(e - 8, 9, "</script>") == 0)
            return true;
    }
    return false;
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
        for (bool php : {false, true}) {
            const auto same = SameAsReference(page, php);
            if (!same) {
                ++differences;
                ADD_FAILURE() << "seed " << GetParam().seed << " page " << k << "\n" << same.message();
            }
        }
    }
}

// Each page in one of the mode sets in turn, as an HTML page and as a PHP page. The count
// of anchors the modes changed shows the check is not vacuous.
TEST_P(DifferentialTest, ModesMatchReferenceAndKeepTheirRules)
{
    Choices choices(GetParam().seed);
    int differences = 0;
    int changed = 0;
    for (int k = 0; k < GetParam().pages && differences < 5; ++k) {
        const std::string page = choices.Page(GetParam().maxPieces);
        const ModeSet& modes = kModeSets[static_cast<std::size_t>(k) % std::size(kModeSets)];
        const bool php = (k / std::size(kModeSets)) % 2 == 1;
        const std::string problem = CheckModes(page, modes, php);
        if (!problem.empty()) {
            ++differences;
            ADD_FAILURE() << "seed " << GetParam().seed << " page " << k << " " << problem << "\n  page \""
                          << Printable(page) << "\"";
        }
        std::string plain = page;
        linkveil::LinkMaskPass(plain, PassOptions {php});
        std::string withModes = page;
        linkveil::LinkMaskPass(withModes, OptionsFor(modes, php));
        changed += withModes != plain;
    }
    std::printf("seed %llu: %d of %d pages got more from the modes than the handlers\n",
                static_cast<unsigned long long>(GetParam().seed), changed, GetParam().pages);
    EXPECT_GE(changed, GetParam().pages / 40);
}

// Where no later rule can apply, both engines give what the frozen reference gives, on
// pages made of the generator's earlier pieces. The counts show the check is not vacuous:
// many pages qualify (most of the short ones; few of the longest, nearly all of which hold
// a quote inside some tag), and on others the later rules do change the result.
TEST_P(DifferentialTest, EnginesMatchFrozenReferenceWhereNoLaterRuleApplies)
{
    Choices choices(GetParam().seed);
    int differences = 0;
    int checked = 0;
    int changedByLaterRules = 0;
    const int runs = 2 * GetParam().pages;
    for (int k = 0; k < GetParam().pages && differences < 5; ++k) {
        const std::string page = choices.Page(GetParam().maxPieces, linkveil::testing::kEarlierPieceCount);
        const Result frozen = RunFrozen(page);
        for (bool php : {false, true}) {
            const Result literal = RunLiteral(page, php);
            if (HoldsLaterShapes(page, php)) {
                changedByLaterRules += literal.page != frozen.page;
                continue;
            }
            ++checked;
            for (const auto& [name, result] :
                 {std::pair {"reference", literal}, std::pair {"program", RunProgram(page, php)}}) {
                const auto same = Same(page, "frozen", frozen, name, result);
                if (!same) {
                    ++differences;
                    ADD_FAILURE() << "seed " << GetParam().seed << " page " << k << (php ? " (php)" : "")
                                  << "\n"
                                  << same.message();
                }
            }
        }
    }
    std::printf(
        "seed %llu: %d of %d runs (%.1f %%) without later shapes matched the frozen reference; later rules "
        "changed %d others\n",
        static_cast<unsigned long long>(GetParam().seed), checked, runs, 100.0 * checked / runs,
        changedByLaterRules);
    EXPECT_GE(checked, runs / 100);
}

// Short pages in great number, and fewer long ones where rewrites pile up.
INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialTest,
                         ::testing::Values(Batch {1, 40000, 12}, Batch {2, 40000, 24}, Batch {3, 20000, 48},
                                           Batch {4, 4000, 200}, Batch {5, 400, 2000}));

// Differences the generator and the fuzzer found once, kept as plain cases.
struct FoundPage
{
    const char* page;
    bool php;
};

const FoundPage kFoundPages[] = {
    {"<a href=x?y>", false},
};

TEST(DifferentialCases, FoundPagesMatchReference)
{
    for (const FoundPage& found : kFoundPages)
        EXPECT_TRUE(SameAsReference(found.page, found.php));
}

} // namespace
