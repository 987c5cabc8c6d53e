// Undo and the list of a page's links: tables of named cases with the bytes spelled out,
// and the round trip on generated pages in every mode.

#include "rewrite/Undo.h"

#include "AdversarialPages.h"
#include "ModeBytes.h"
#include "rewrite/AnchorList.h"
#include "rewrite/LinkMask.h"
#include "support/HostilePages.h"
#include "support/ModeSets.h"
#include "support/RoundTrip.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using linkveil::AnchorRecord;
using linkveil::AnchorState;
using linkveil::UndoOptions;
using linkveil::testing::Choices;
using linkveil::testing::kModeSets;
using linkveil::testing::kRedirected;
using linkveil::testing::kRelAdded;
using linkveil::testing::kRelMerged;
using linkveil::testing::kShortHandlers;
using linkveil::testing::MaskedEnd;
using linkveil::testing::ShortBlock;

// The redirect pages of the tables: the site layer's map, both ways.
const std::string kShop = "http://shop.example/item.php?id=7&amp;ref=42";
const std::map<std::string, std::string, std::less<>> kRedirectPages = {
    {kShop, "go/shop-example-1.html"},
    {"//shop.example/i?x=1", "go/shop-example-2.html"},
    {"go.php?i=1", "go/relative.html"}, // never given by the site layer: not absolute
};

std::optional<std::string> RedirectPage(std::string_view full)
{
    const auto it = kRedirectPages.find(full);
    return it == kRedirectPages.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::optional<std::string> FullAddress(std::string_view href)
{
    for (const auto& [full, page] : kRedirectPages) {
        if (page == href)
            return full;
    }
    return std::nullopt;
}

enum Modes : unsigned { kDefault = 0, kShort = 1, kSponsored = 2, kRedirect = 4 };

struct UndoCase
{
    const char* name;
    std::string processed;
    std::string original; // what undo gives back; the same page when it leaves it alone
    int restored;
    unsigned modes = kDefault; // the modes that made `processed` from `original`
    bool php = false;
    const char* why = ""; // for a page left alone: the reason given for its first anchor
};

std::ostream& operator<<(std::ostream& os, const UndoCase& c)
{
    return os << c.name;
}

UndoCase Alone(const char* name, const std::string& page, const char* why, bool php = false)
{
    return {name, page, page, 0, kDefault, php, why};
}

const std::string kGo = "<a href=\"go.php?i=1\"";
const std::string kShopTag = "<a href=\"" + kShop + "\"";

const UndoCase kUndoCases[] = {
    // The default handlers alone.
    {"defaultQuoted", kGo + MaskedEnd("go.php") + "x</a>", kGo + ">x</a>", 1},
    {"defaultUnquoted", "<a href=go.php?i=1" + MaskedEnd("go.php") + "x</a>", "<a href=go.php?i=1>x</a>", 1},
    {"defaultEscapedAddress", "<a href=\"it's.php?i=1\"" + MaskedEnd("it\\'s.php") + "x</a>",
     "<a href=\"it's.php?i=1\">x</a>", 1},
    {"defaultLowerCasedAddress",
     "<A HREF='HTTP://Shop.Example/x?y=1'" + MaskedEnd("http://shop.example") + "x</A>",
     "<A HREF='HTTP://Shop.Example/x?y=1'>x</A>", 1},
    {"defaultCommentEndAtTagEnd", "<a href=x?y --" + MaskedEnd("x") + " <!-- c -->",
     "<a href=x?y --> <!-- c -->", 1},
    {"defaultSeveralOnLines",
     "<p>\n" + kGo + MaskedEnd("go.php") + "a</a>\r\n<a href='b.php?j=2'" + MaskedEnd("b.php") + "b</a>\n",
     "<p>\n" + kGo + ">a</a>\r\n<a href='b.php?j=2'>b</a>\n", 2},
    // Short links: the full address back into href, in its quote style.
    {"shortDoubleQuotes",
     "<a href=\"http://shop.example\"" + ShortBlock(kShop) + MaskedEnd("http://shop.example") + "Buy</a>",
     kShopTag + ">Buy</a>", 1, kShort},
    {"shortSingleQuotes",
     "<a href='http://shop.example'" + ShortBlock(kShop, "'") + MaskedEnd("http://shop.example") + "Buy</a>",
     "<a href='" + kShop + "'>Buy</a>", 1, kShort},
    {"shortUnquoted",
     "<a href=go.php class=x" + ShortBlock("go.php?id=3", "") + MaskedEnd("go.php") + "x</a>",
     "<a href=go.php?id=3 class=x>x</a>", 1, kShort},
    {"shortUnquotedEndingInQuote", "<a href=x" + ShortBlock("x?y\"", "") + MaskedEnd("x") + "x</a>",
     "<a href=x?y\">x</a>", 1, kShort},
    {"shortLineEnds",
     "<a href=\"http://a.example\"" + ShortBlock("\n http://a.example\r\n/x?y=1")
         + MaskedEnd("http://a.example") + "x</a>",
     "<a href=\"\n http://a.example\r\n/x?y=1\">x</a>", 1, kShort},
    // Sponsored: exactly what the marker says.
    {"sponsoredAdded", kGo + kRelAdded + MaskedEnd("go.php") + "x</a>", kGo + ">x</a>", 1, kSponsored},
    {"sponsoredMergedBeforeHref",
     "<a rel=\"nofollow sponsored\" href=\"go.php?i=1\"" + kRelMerged + MaskedEnd("go.php") + "x</a>",
     "<a rel=\"nofollow\" href=\"go.php?i=1\">x</a>", 1, kSponsored},
    {"sponsoredMergedAfterHref",
     kGo + " REL='external sponsored'" + kRelMerged + MaskedEnd("go.php") + "x</a>",
     kGo + " REL='external'>x</a>", 1, kSponsored},
    {"sponsoredMergedIntoEmpty", kGo + " rel=\" sponsored\"" + kRelMerged + MaskedEnd("go.php") + "x</a>",
     kGo + " rel=\"\">x</a>", 1, kSponsored},
    {"sponsoredOfTheAuthorStays", "<a rel=\"Sponsored\" href=\"go.php?i=1\"" + MaskedEnd("go.php") + "x</a>",
     "<a rel=\"Sponsored\" href=\"go.php?i=1\">x</a>", 1, kSponsored},
    // Redirect links: the full address from the map.
    {"redirect",
     "<a href=\"go/shop-example-1.html\"" + kRedirected + MaskedEnd("http://shop.example") + "x</a>",
     kShopTag + ">x</a>", 1, kRedirect},
    {"redirectUnquoted",
     "<a href=go/shop-example-2.html" + kRedirected + MaskedEnd("//shop.example") + "x</a>",
     "<a href=//shop.example/i?x=1>x</a>", 1, kRedirect},
    // Combinations: [rel part][mode part][handlers].
    {"shortSponsored",
     "<a rel=\"nofollow sponsored\" href=\"go.php\"" + kRelMerged + ShortBlock("go.php?i=1")
         + MaskedEnd("go.php") + "x</a>",
     "<a rel=\"nofollow\" href=\"go.php?i=1\">x</a>", 1, kShort | kSponsored},
    {"redirectSponsored",
     "<a href=\"go/shop-example-1.html\"" + kRelAdded + kRedirected + MaskedEnd("http://shop.example")
         + "x</a>",
     kShopTag + ">x</a>", 1, kRedirect | kSponsored},
    {"allOnOnePage",
     "<a href=\"go/shop-example-1.html\"" + kRelAdded + kRedirected + MaskedEnd("http://shop.example")
         + "x</a>\n<a href=\"go.php\"" + kRelAdded + ShortBlock("go.php?i=1") + MaskedEnd("go.php") + "y</a>",
     kShopTag + ">x</a>\n" + kGo + ">y</a>", 2, kRedirect | kShort | kSponsored},
    {"phpOutsideBlocks", "<?php $a = 1; ?>" + kGo + MaskedEnd("go.php") + "x</a>",
     "<?php $a = 1; ?>" + kGo + ">x</a>", 1, kDefault, true},

    // Left alone: anything but exactly what the pass writes for that anchor.
    Alone("wrongShortAddress", kGo + MaskedEnd("shop.php") + "x</a>",
          "inserted text does not match this link"),
    Alone("handlersTampered",
          kGo
              + " onMouseOver=\"window.status= 'go.php';return true;\" onMouseOut=\"window.status=' ';return "
                "true;\">",
          "handlers not as inserted"),
    Alone("foreignHandlerBefore", kGo + " onmouseover=\"f()\"" + MaskedEnd("go.php") + "x</a>",
          "inserted text does not match this link"),
    Alone("handlersTwice", kGo + " onMouseOver=\"window.status='go.php';return true;\"" + MaskedEnd("go.php"),
          "inserted text does not match this link"),
    Alone("shortBlockWithoutAddress", "<a href=\"go.php\"" + kShortHandlers + MaskedEnd("go.php") + "x</a>",
          "block not as inserted"),
    Alone("shortHrefNotItsShortAddress",
          "<a href=\"other.php\"" + ShortBlock("go.php?i=1") + MaskedEnd("go.php") + "x</a>",
          "inserted text does not match this link"),
    Alone("shortQuoteStyleChanged",
          "<a href='go.php'" + ShortBlock("go.php?i=1") + MaskedEnd("go.php") + "x</a>",
          "inserted text does not match this link"),
    Alone("shortWithOwnClickHandler",
          "<a onclick=\"f()\" href=\"go.php\"" + ShortBlock("go.php?i=1") + MaskedEnd("go.php") + "x</a>",
          "inserted text does not match this link"),
    Alone("relMarkerWithoutToken",
          "<a rel=\"nofollow\" href=\"go.php?i=1\"" + kRelMerged + MaskedEnd("go.php"),
          "block not as inserted"),
    Alone("relAddedBesideAnotherRel", "<a rel=\"x\" href=\"go.php?i=1\"" + kRelAdded + MaskedEnd("go.php"),
          "inserted text does not match this link"),
    Alone("relAddedWhereTheAuthorHadTheToken",
          "<a rel=sponsored href=\"go.php?i=1\"" + kRelAdded + MaskedEnd("go.php"),
          "inserted text does not match this link"),
    Alone("otherBlockBefore", "<a data-lv-x=1 href=\"go.php?i=1\"" + kRelAdded + MaskedEnd("go.php"),
          "inserted text does not match this link"),
    Alone("redirectUnknown", "<a href=\"go/gone.html\"" + kRedirected + MaskedEnd("http://shop.example"),
          "redirect address unknown"),
    Alone("redirectToRelativeAddress", "<a href=\"go/relative.html\"" + kRedirected + MaskedEnd("go.php"),
          "inserted text does not match this link"),
    Alone("inComment", "<!-- " + kGo + MaskedEnd("go.php") + " -->", "inside a comment"),
    // The first tag's "--" before its handlers made no "-->" before the pass (it lies in a
    // comment, the pass never took it); left as it is, it makes none now: the second
    // anchor lies in the comment too.
    Alone("handlersInCommentMakeNoCommentEnd",
          "<!-- c <a href=y?z --" + MaskedEnd("y") + " " + kGo + MaskedEnd("go.php") + "x</a> -->",
          "inside a comment"),
    Alone("inScript", "<script>s = '" + kGo + MaskedEnd("go.php") + "';</script>", "inside a script"),
    Alone("inPhpCode", "<?php echo '" + kGo + MaskedEnd("go.php") + "'; ?>", "inside PHP code", true),
    Alone("insideAnotherTag", "<p title=\"" + kGo + kRelAdded + MaskedEnd("go.php"),
          "inserted text does not match this link"),
    Alone("handlersNotAtTagEnd",
          kGo
              + " onMouseOver=\"window.status='go.php';return true;\" onMouseOut=\"window.status=' ';return "
                "true;\" title=x>",
          ""),
};

class UndoTable : public ::testing::TestWithParam<UndoCase>
{
};

UndoOptions UndoOptionsFor(const UndoCase& c, std::vector<std::string>* reasons)
{
    UndoOptions options;
    options.php = c.php;
    options.redirectTarget = &FullAddress;
    options.leftAlone = [reasons](std::size_t, std::string_view why) { reasons->emplace_back(why); };
    return options;
}

TEST_P(UndoTable, TakesOutExactlyWhatThePassInserted)
{
    const UndoCase& c = GetParam();
    std::vector<std::string> reasons;
    std::string page = c.processed;
    EXPECT_EQ(linkveil::UndoPass(page, UndoOptionsFor(c, &reasons)), c.restored);
    EXPECT_EQ(page, c.original);
    if (c.restored == 0 && *c.why != '\0') {
        ASSERT_FALSE(reasons.empty());
        EXPECT_EQ(reasons.front(), c.why);
    } else if (c.restored == 0) {
        EXPECT_TRUE(reasons.empty());
    }
}

// Undo twice is undo once.
TEST_P(UndoTable, SecondUndoChangesNothing)
{
    const UndoCase& c = GetParam();
    std::vector<std::string> reasons;
    std::string page = c.processed;
    linkveil::UndoPass(page, UndoOptionsFor(c, &reasons));
    const std::string once = page;
    EXPECT_EQ(linkveil::UndoPass(page, UndoOptionsFor(c, &reasons)), 0);
    EXPECT_EQ(page, once);
}

// What undo takes out is what the pass puts in: the restored page, processed in the modes
// of the row, is the processed page again. What undo leaves alone, the pass leaves alone too.
TEST_P(UndoTable, PassWritesWhatUndoTookOut)
{
    const UndoCase& c = GetParam();
    linkveil::PassOptions options;
    options.php = c.php;
    options.shortLinks = (c.modes & kShort) != 0;
    options.sponsored = (c.modes & kSponsored) != 0;
    if (c.modes & kRedirect)
        options.redirect = &RedirectPage;
    std::string page = c.original;
    EXPECT_EQ(linkveil::LinkMaskPass(page, options), c.restored);
    EXPECT_EQ(page, c.processed);
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoTable, ::testing::ValuesIn(kUndoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The list: every anchor with an address and a query, and every processed one, in page
// order, with its line, state, short and full address.
struct Listed
{
    std::string tagStart; // the bytes at its offset
    std::size_t line;
    AnchorState state;
    std::string shortAddress;
    std::string fullAddress;
};

struct ListCase
{
    const char* name;
    std::string page;
    std::vector<Listed> expected;
    bool php = false;
};

std::ostream& operator<<(std::ostream& os, const ListCase& c)
{
    return os << c.name;
}

const ListCase kListCases[] = {
    {"plain", "<p>\n" + kGo + ">x</a>", {{kGo, 2, AnchorState::Plain, "go.php", "go.php?i=1"}}},
    {"noQueryOrQueryFirstNotListed", "<a href=\"go.php\">x</a><a href=\"?i=1\">y</a><a name=top>", {}},
    {"lowerCasedShortAddress",
     "<a href='HTTP://Shop.Example/x?y=1'>x</a>",
     {{"<a href='HTTP", 1, AnchorState::Plain, "http://shop.example", "HTTP://Shop.Example/x?y=1"}}},
    {"unquotedAndLineEndsInAddress",
     "\r\n\r\n<a href=\"go\n.php?i=1\">x</a>",
     {{"<a href=\"go\n", 3, AnchorState::Plain, "go.php", "go\n.php?i=1"}}},
    {"masked",
     "\n\n" + kGo + MaskedEnd("go.php") + "x</a>",
     {{kGo, 3, AnchorState::Masked, "go.php", "go.php?i=1"}}},
    {"shortLink",
     "<a href=\"http://shop.example\"" + ShortBlock(kShop) + MaskedEnd("http://shop.example") + "x</a>",
     {{"<a href=\"http://shop.example\"", 1, AnchorState::ShortLink, "http://shop.example", kShop}}},
    {"redirect",
     "<a href=\"go/shop-example-1.html\"" + kRelAdded + kRedirected + MaskedEnd("http://shop.example")
         + "x</a>",
     {{"<a href=\"go/", 1, AnchorState::Redirect, "http://shop.example", "go/shop-example-1.html"}}},
    {"leftAloneWithWhy",
     "<!-- " + kGo + "> -->\n<script>'" + kGo + ">'</script>\n<a title=\"1 > 0\" href=\"q.php?i=2\">\n" + kGo
         + " onmouseover=\"f()\">\n<?php '" + kGo + ">' ?>",
     {{kGo, 1, AnchorState::InComment, "go.php", "go.php?i=1"},
      {kGo, 2, AnchorState::InScript, "go.php", "go.php?i=1"},
      {"<a title", 3, AnchorState::QuotedTagEnd, "q.php", "q.php?i=2"},
      {kGo, 4, AnchorState::OwnHandler, "go.php", "go.php?i=1"},
      {kGo, 5, AnchorState::InPhp, "go.php", "go.php?i=1"}},
     true},
    {"tamperedHandlersAreSomeoneElses",
     kGo + MaskedEnd("shop.php"),
     {{kGo, 1, AnchorState::OwnHandler, "go.php", "go.php?i=1"}}},
    {"tamperedShortLinkHasNoQueryLeft",
     "<a href=\"other.php\"" + ShortBlock("go.php?i=1") + MaskedEnd("go.php"),
     {}},
    {"inPageOrder",
     kGo + ">\n<a href=go.php class=x" + ShortBlock("go.php?id=3", "") + MaskedEnd("go.php") + "\n" + kGo
         + MaskedEnd("go.php") + "x</a>",
     {{kGo, 1, AnchorState::Plain, "go.php", "go.php?i=1"},
      {"<a href=go.php class", 2, AnchorState::ShortLink, "go.php", "go.php?id=3"},
      {kGo, 3, AnchorState::Masked, "go.php", "go.php?i=1"}}},
};

class ListTable : public ::testing::TestWithParam<ListCase>
{
};

TEST_P(ListTable, ListsEveryAffiliateLinkWithItsState)
{
    const ListCase& c = GetParam();
    const std::vector<AnchorRecord> records = linkveil::ListAnchors(c.page, {c.php});
    ASSERT_EQ(records.size(), c.expected.size());
    for (std::size_t k = 0; k < records.size(); ++k) {
        SCOPED_TRACE("record " + std::to_string(k));
        const Listed& want = c.expected[k];
        EXPECT_EQ(c.page.compare(records[k].offset, want.tagStart.size(), want.tagStart), 0);
        EXPECT_EQ(records[k].line, want.line);
        EXPECT_EQ(linkveil::AnchorStateName(records[k].state), linkveil::AnchorStateName(want.state));
        EXPECT_EQ(records[k].shortAddress, want.shortAddress);
        EXPECT_EQ(records[k].fullAddress, want.fullAddress);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ListTable, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AnchorStateNames, AreTheListsWords)
{
    const std::pair<AnchorState, const char*> names[] = {
        {AnchorState::Plain, "plain"},
        {AnchorState::Masked, "masked"},
        {AnchorState::ShortLink, "short-link"},
        {AnchorState::Redirect, "redirect"},
        {AnchorState::InComment, "comment"},
        {AnchorState::InScript, "script"},
        {AnchorState::InPhp, "php"},
        {AnchorState::QuotedTagEnd, "quoted-gt"},
        {AnchorState::OwnHandler, "own-handler"},
    };
    for (const auto& [state, name] : names)
        EXPECT_EQ(linkveil::AnchorStateName(state), name);
}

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

// Pages on which the round trip once failed, as the fuzz target or the generator found them.
struct FoundPage
{
    const char* name;
    std::string page;
    bool php;
};

const FoundPage kFoundPages[] = {
    // The second anchor's tag ends with "-->", which closed a comment around a script end;
    // the first anchor was decided while that script end did not count.
    {"scriptEndInCommentClosedByRewrittenTag",
     "</script HrEf =\t<script>='<a href=x?y><a href=x?y<!--<</script\r onMouseDown=<?php "
     "-->\xe8<A<a<a='<?-<!--",
     false},
    // The same where the modes put a block between that "--" and the handlers.
    {"scriptEndInCommentClosedByTagWithBlock",
     "<script><a href=\"go.php?i=1\">1</a> <a href=\"b.php?i=2\" <!--</script -->2</a>", false},
    {"scriptEndInCommentClosedByRedirectedTag",
     "<script><a href=\"http://a.example/?i=1\">1</a> <a href=\"http://b.example/?i=2\" <!--</script "
     "-->2</a>",
     false},
    // The tag's first anchor lies in a script, the pass took its second: the tag is restored,
    // so the "-->" it had counts, and the script start after it lies in no comment.
    {"firstAnchorOfRestoredTagInScript",
     "<SCRIPT><a href=x?y</script\r<script<a href=x?y<!--><script><!--></ScRiPt ", false},
};

TEST(RoundTripFound, PagesComeBack)
{
    for (const FoundPage& found : kFoundPages) {
        for (std::size_t m = 0; m <= std::size(kModeSets); ++m)
            EXPECT_EQ(linkveil::testing::CheckRoundTrip(found.page, m == 0 ? nullptr : &kModeSets[m - 1],
                                                        found.php),
                      "")
                << found.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RoundTripTest,
                         ::testing::Values(RoundTripBatch {11, 20000, 12}, RoundTripBatch {12, 10000, 24},
                                           RoundTripBatch {13, 4000, 60}, RoundTripBatch {14, 400, 400}));

} // namespace

namespace {

// The hostile pages (runs of about a megabyte of tag, comment, script and PHP starts, and
// of anchors): undo gives each back after the default pass and after every mode, and the
// list finds each anchor the pass masked. A reading that went back over the text for each
// anchor would take hours here.
TEST(UndoHostilePages, RoundTripAndList)
{
    for (const linkveil::testing::HostilePage& c : linkveil::testing::HostilePages()) {
        SCOPED_TRACE(c.name);
        if (linkveil::testing::HoldsInsertion(c.page))
            continue;
        for (const linkveil::testing::ModeSet* modes :
             {static_cast<const linkveil::testing::ModeSet*>(nullptr), &kModeSets[std::size(kModeSets) - 1]})
            EXPECT_EQ(linkveil::testing::CheckRoundTrip(c.page, modes, c.php), "");
        const std::vector<AnchorRecord> records = linkveil::ListAnchors(c.expected, {c.php});
        EXPECT_EQ(std::count_if(records.begin(), records.end(),
                                [](const AnchorRecord& r) { return r.state == AnchorState::Masked; }),
                  c.count);
    }
}

} // namespace
