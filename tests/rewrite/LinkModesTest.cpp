// The link modes through both engines: one table of named cases with the exact bytes each
// mode inserts. Every row also keeps the modes' rules: a page processed before without
// modes gives the same bytes, a second run in the same modes changes nothing, and neither
// does a run without modes.

#include "rewrite/LinkModes.h"

#include "Engines.h"
#include "ModeBytes.h"
#include "rewrite/LinkMask.h"
#include "rewrite/Literal.h"
#include "support/HostilePages.h"

#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

namespace {

using linkveil::PassOptions;
using linkveil::testing::kRedirected;
using linkveil::testing::kRelAdded;
using linkveil::testing::kRelMerged;
using linkveil::testing::kShortHandlers;
using linkveil::testing::MaskedEnd;
using linkveil::testing::ShortBlock;

// The redirect pages the site layer would give, by the full address exactly as written;
// any other address is left to the default treatment. One answer is unusable in an href.
const std::map<std::string, std::string, std::less<>> kRedirects = {
    {"http://shop.example/item.php?id=7&amp;ref=42", "go/shop-example-1.html"},
    {"HTTPS://Shop.Example/Go?x=1", "go/shop-example-2.html"},
    {"//shop.example/i?x=1", "go/shop-example-3.html"},
    {" http://shop.example/i?x=1", "go/shop-example-4.html"},
    {"http://bad.example/i?x=1", "go/bad example.html"},
    {"http://quote.example/i?x=1", "go/\"quote.html"},
};

std::optional<std::string> TableRedirect(std::string_view full)
{
    const auto it = kRedirects.find(full);
    if (it == kRedirects.end())
        return std::nullopt;
    return it->second;
}

enum Modes : unsigned { kShort = 1, kSponsored = 2, kRedirect = 4 };

struct ModeCase
{
    const char* name;
    unsigned modes;
    std::string input;
    std::string expected;
    int count;
    bool php = false;
};

std::ostream& operator<<(std::ostream& os, const ModeCase& c)
{
    return os << c.name;
}

PassOptions OptionsOf(const ModeCase& c)
{
    PassOptions options;
    options.php = c.php;
    options.shortLinks = (c.modes & kShort) != 0;
    options.sponsored = (c.modes & kSponsored) != 0;
    if (c.modes & kRedirect)
        options.redirect = &TableRedirect;
    return options;
}

// A row whose anchor gets the default handlers for `shortAddress` and nothing else.
ModeCase HandlersOnly(const char* name, unsigned modes, const std::string& tag,
                      const std::string& shortAddress)
{
    return {name, modes, tag + ">x</a>", tag + MaskedEnd(shortAddress) + "x</a>", 1};
}

ModeCase Same(const char* name, unsigned modes, const std::string& page)
{
    return {name, modes, page, page, 0};
}

const std::string kLong(100000, 'a');
const std::string kShop = "http://shop.example/item.php?id=7&amp;ref=42";

const ModeCase kCases[] = {
    // Short links: the href becomes the short address in its own case, line ends left out;
    // the full address is kept as written, in its quote style.
    {"shortDoubleQuotes", kShort, "<a href=\"" + kShop + "\">Buy</a>",
     "<a href=\"http://shop.example\"" + ShortBlock(kShop) + MaskedEnd("http://shop.example") + "Buy</a>", 1},
    {"shortSingleQuotes", kShort, "<a href='" + kShop + "'>Buy</a>",
     "<a href='http://shop.example'" + ShortBlock(kShop, "'") + MaskedEnd("http://shop.example") + "Buy</a>",
     1},
    {"shortUnquotedBeforeAttribute", kShort, "<a href=go.php?id=3 class=x>x</a>",
     "<a href=go.php class=x" + ShortBlock("go.php?id=3", "") + MaskedEnd("go.php") + "x</a>", 1},
    {"shortUnquotedAtTagEnd", kShort, "<a href=go.php?id=3>x</a>",
     "<a href=go.php" + ShortBlock("go.php?id=3", "") + MaskedEnd("go.php") + "x</a>", 1},
    {"shortKeepsLetterCase", kShort, "<A HREF=\"HTTP://Shop.Example/Go?x=1\">x</A>",
     "<A HREF=\"HTTP://Shop.Example\"" + ShortBlock("HTTP://Shop.Example/Go?x=1")
         + MaskedEnd("http://shop.example") + "x</A>",
     1},
    {"shortDropsSpaceAndLineEnds", kShort, "<a href=\"\n http://a.example\r\n/x?y=1\">x</a>",
     "<a href=\"http://a.example\"" + ShortBlock("\n http://a.example\r\n/x?y=1")
         + MaskedEnd("http://a.example") + "x</a>",
     1},
    {"shortSlashBeforeIndexTen", kShort, "<a href=\"http://ab/x?y=1\">x</a>",
     "<a href=\"http://ab/x\"" + ShortBlock("http://ab/x?y=1") + MaskedEnd("http://ab/x") + "x</a>", 1},
    {"shortOtherAttributesKept", kShort,
     "<a class=\"buy\" data-id='7' href=\"go.php?i=1\" target=_blank>x</a>",
     "<a class=\"buy\" data-id='7' href=\"go.php\" target=_blank" + ShortBlock("go.php?i=1")
         + MaskedEnd("go.php") + "x</a>",
     1},
    {"shortSpacedLayout", kShort, "<a\n  href=\"go.php?i=1\"\n  title=\"Buy\"\n>x</a>",
     "<a\n  href=\"go.php\"\n  title=\"Buy\"\n" + ShortBlock("go.php?i=1") + MaskedEnd("go.php") + "x</a>",
     1},
    // Hostile addresses stay inside their attribute: a quote of the other kind, an unquoted
    // value holding quotes, a line end, a very long one.
    {"shortOtherQuoteInAddress", kShort, "<a href=\"it's.php?i=1\">x</a>",
     "<a href=\"it's.php\"" + ShortBlock("it's.php?i=1") + MaskedEnd("it\\'s.php") + "x</a>", 1},
    {"shortQuotesInUnquotedAddress", kShort, "<a href=go.php?q=\"a'b\" class=x>x</a>",
     "<a href=go.php class=x" + ShortBlock("go.php?q=\"a'b\"", "") + MaskedEnd("go.php") + "x</a>", 1},
    {"shortLineEndInQuery", kShort, "<a href=\"go.php?a=1\nb=2\">x</a>",
     "<a href=\"go.php\"" + ShortBlock("go.php?a=1\nb=2") + MaskedEnd("go.php") + "x</a>", 1},
    {"shortVeryLongAddress", kShort, "<a href=\"http://shop.example/" + kLong + "?x=1\">x</a>",
     "<a href=\"http://shop.example\"" + ShortBlock("http://shop.example/" + kLong + "?x=1")
         + MaskedEnd("http://shop.example") + "x</a>",
     1},
    // An unquoted address that ends the tag's "-->", closing a comment opened in the tag,
    // keeps its href: later runs read that "-->" where its "--" stands before the handlers
    // (here it ends the comment before the textarea, whose anchor stays text).
    {"shortAddressEndsCommentOfTag", kShort | kRedirect,
     "<a title=<!-- href=http://shop.example/i?x=1--> <textarea> --> <a href=p.php?q=1>t</a></textarea>",
     "<a title=<!-- href=http://shop.example/i?x=1--" + MaskedEnd("http://shop.example")
         + " <textarea> --> <a href=p.php?q=1>t</a></textarea>",
     1},
    {"sponsoredAddressEndsCommentOfTag", kShort | kSponsored, "<a title=<!-- href=go.php?i=1--> <b>",
     "<a title=<!-- href=go.php?i=1--" + kRelAdded + MaskedEnd("go.php") + " <b>", 1},
    // An address holding "<" keeps its href: handlers only.
    HandlersOnly("shortMarkupInAddress", kShort, "<a href=\"x</script?i=1\"", "x&lt;/script"),
    HandlersOnly("shortCommentStartInAddress", kShort, "<a href=\"go<!--.php?i=1\"", "go&lt;!--.php"),
    // ...and "</script>" whole puts the tag's first ">" inside the value: left alone.
    Same("shortScriptEndInAddress", kShort, "<a href=\"x</script>.php?i=1\">x</a>"),
    // Own mouse-down or click handlers: the href stays, any letter case.
    HandlersOnly("shortOwnOnclick", kShort, "<a href=\"go.php?i=1\" onclick=\"track()\"", "go.php"),
    HandlersOnly("shortOwnMouseDownUpperCase", kShort, "<a ONMOUSEDOWN=\"track()\" href=\"go.php?i=1\"",
                 "go.php"),
    // Handlers are attributes: the words elsewhere are no handlers.
    {"shortHandlerNamesInValues", kShort,
     "<a title=\"onclick onmousedown data-lv-x\" href=\"go.php?i=1\">x</a>",
     "<a title=\"onclick onmousedown data-lv-x\" href=\"go.php\"" + ShortBlock("go.php?i=1")
         + MaskedEnd("go.php") + "x</a>",
     1},
    // A block of an earlier run, or anything named data-lv-: nothing added.
    HandlersOnly("shortCarriesBlockMark", kShort, "<a href=\"go.php?i=1\" data-lv-note=\"x\"", "go.php"),
    // Where a browser reads the tag otherwise than the pass: handlers only.
    HandlersOnly("shortHrefIsDataHref", kShort, "<a data-href=\"go.php?i=1\" href=\"real.html\"", "go.php"),
    HandlersOnly("shortHrefInsideOtherValue", kShort, "<a title=\"x href=go.php?a\" href=\"go.php?a=1\"",
                 "go.php"),
    HandlersOnly("shortTabInUnquotedValue", kShort, "<a href=go.php?a=1\tb", "go.php"),
    HandlersOnly("shortControlBeforeValue", kShort, "<a href=\x01\"go.php?i=1\"", "go.php"),
    HandlersOnly("shortHighByteAfterA", kShort, "<a\xA0href=\"go.php?i=1\"", "go.php"),
    HandlersOnly("shortEqualsWithoutValueAtEnd", kShort, "<a href=\"go.php?i=1\" title=", "go.php"),
    // An anchor inside another tag is none.
    Same("shortAnchorInsideAnotherTag", kShort, "<a href=a.html <a href=go.php?i=1>x</a>"),
    {"shortAfterStrayLessThan", kShort, "1 < 2 <a href=go.php?i=1>x</a>",
     "1 < 2 <a href=go.php?i=1" + MaskedEnd("go.php") + "x</a>", 1},
    // Anchors the default pass leaves alone are left alone: inside another tag and in text
    // elements too.
    Same("allAnchorInDataContent", kShort | kSponsored | kRedirect,
         "<div data-content=\"<a href='" + kShop + "'>x</a>\">y</div>"),
    Same("allAnchorInTextarea", kShort | kSponsored | kRedirect,
         "<textarea><a href=\"" + kShop + "\">My site</a></textarea>"),
    Same("shortNoQuery", kShort, "<a href=\"about.html\">x</a>"),
    Same("shortSomeoneElsesMouseOver", kShort, "<a href=\"go.php?i=1\" onMouseOver=\"f()\">x</a>"),
    Same("shortInComment", kShort, "<!-- <a href=\"go.php?i=1\">x</a> -->"),
    {"shortPhpCodeLeftAlone", kShort, "<?php echo '<a href=\"go.php?i=1\">x</a>'; ?>",
     "<?php echo '<a href=\"go.php?i=1\">x</a>'; ?>", 0, true},
    // Pages processed before without modes: the anchor is taken as it was.
    {"shortOverDefaultHandlers", kShort, "<a href=\"go.php?i=1\"" + MaskedEnd("go.php") + "x</a>",
     "<a href=\"go.php\"" + ShortBlock("go.php?i=1") + MaskedEnd("go.php") + "x</a>", 1},
    {"shortOverDefaultHandlersEscaped", kShort,
     "<a href=\"it's.php?i=1\"" + MaskedEnd("it\\'s.php") + "x</a>",
     "<a href=\"it's.php\"" + ShortBlock("it's.php?i=1") + MaskedEnd("it\\'s.php") + "x</a>", 1},
    // A tag whose ">" ended a "-->" before the handlers went in: the anchors before it read
    // as they did then (here the script end lay in the comment it closed, so the first
    // anchor was no script's).
    {"shortScriptEndInCommentClosedByMaskedTag", kShort,
     "<script><a href=\"go.php?i=1\">1</a> <a href=\"b.php?i=2\" <!--</script -->2</a>",
     "<script><a href=\"go.php\"" + ShortBlock("go.php?i=1") + MaskedEnd("go.php")
         + "1</a> <a href=\"b.php\" <!--</script --" + ShortBlock("b.php?i=2") + MaskedEnd("b.php") + "2</a>",
     2},
    {"sponsoredScriptEndInCommentClosedByMaskedTag", kSponsored,
     "<script><a href=\"go.php?i=1\">1</a> <a href=\"b.php?i=2\" <!--</script -->2</a>",
     "<script><a href=\"go.php?i=1\"" + kRelAdded + MaskedEnd("go.php")
         + "1</a> <a href=\"b.php?i=2\" <!--</script --" + kRelAdded + MaskedEnd("b.php") + "2</a>",
     2},
    // The same with a tag that gets the handlers alone: its address holds "<" ...
    {"shortScriptEndInCommentClosedByMarkupAddress", kShort,
     "<script><a href=\"go.php?i=1\">1</a> <a href=b.php?i=2<!--</script -->2</a>",
     "<script><a href=\"go.php\"" + ShortBlock("go.php?i=1") + MaskedEnd("go.php")
         + "1</a> <a href=b.php?i=2<!--</script --" + MaskedEnd("b.php") + "2</a>",
     2},
    // ... but not by a later "<a" inside the tag of an anchor whose tag end is quoted: that
    // "<a" is part of the tag, no anchor.
    {"shortScriptEndInCommentClosedByLaterAnchor", kShort,
     "<script><a href=\"go.php?i=1\">1</a> <a x='<a href=\"b.php?i=2\" <!--</script -->2</a>",
     "<script><a href=\"go.php\"" + ShortBlock("go.php?i=1") + MaskedEnd("go.php")
         + "1</a> <a x='<a href=\"b.php?i=2\" <!--</script -->2</a>",
     1},
    // The one it was found with.
    {"allScriptEndInCommentClosedByMaskedTag", kShort | kSponsored | kRedirect,
     "--><a href='http://www.example.com/p?q=1'><a href='http://www.example.com/p?q=1'>HrEf =<aHrEf "
     "=-</script"
     " HrEf =\t<script>='<a href=x?y><a href=x?y<!--<</script\r onMouseDown=<?php -->\xE8<A<a<a0123456789",
     "--><a href='http://www.example.com'" + kRelAdded + ShortBlock("http://www.example.com/p?q=1", "'")
         + MaskedEnd("http://www.example.com") + "<a href='http://www.example.com'" + kRelAdded
         + ShortBlock("http://www.example.com/p?q=1", "'") + MaskedEnd("http://www.example.com")
         + "HrEf =<aHrEf =-</script HrEf =\t<script>='<a href=x" + kRelAdded + ShortBlock("x?y", "")
         + MaskedEnd("x") + "<a href=x?y<!--<</script\r onMouseDown=<?php --" + MaskedEnd("x")
         + "\xE8<A<a<a0123456789",
     4},
    // That "-->" also ended the comment for what follows: here a script start after the tag
    // lay outside it, so the anchor was no script's.
    {"sponsoredOwnTagEndClosedCommentBeforeScriptStart", kSponsored,
     "<script><a href=p?<!--><script--></ScRiPt>",
     "<script><a href=p?<!--" + kRelAdded + MaskedEnd("p") + "<script--></ScRiPt>", 1},
    // Only an anchor's tag got the handlers from the pass: others hold no "-->".
    {"redirectHandlersAfterCommentOpenOutsideAnchor", kRedirect,
     "<script><a href=\"" + kShop + "\"><!--" + MaskedEnd("") + "</script -->",
     "<script><a href=\"go/shop-example-1.html\"" + kRedirected + MaskedEnd("http://shop.example") + "<!--"
         + MaskedEnd("") + "</script -->",
     1},
    // (An "<a" right after "<script" is part of that tag, no anchor.)
    Same("redirectAnchorInsideScriptTag", kRedirect,
         "<script<a href=\"" + kShop + "\"><!--" + MaskedEnd("") + "</script -->"),
    // Only a comment opened inside such a tag counts, and only until the scan is past it:
    // handlers right after a "<!--" do not hide a script end before them ...
    {"shortHandlersRightAfterCommentOpen", kShort,
     "<!--<script></script> <a href=\"go.php?i=1\">x</a> <!--" + MaskedEnd("x") + "</script>",
     "<!--<script></script> <a href=\"go.php\"" + ShortBlock("go.php?i=1") + MaskedEnd("go.php")
         + "x</a> <!--" + MaskedEnd("x") + "</script>",
     1},
    // ... and after the tag, its script end ends the script again.
    {"shortScriptEndInCommentOfPassedTag", kShort,
     "<script><a href=\"a.php?i=1\">1</a><b <!--</script --" + MaskedEnd("x")
         + "<a href=\"z.php?i=2\">2</a></script>",
     "<script><a href=\"a.php?i=1\">1</a><b <!--</script --" + MaskedEnd("x") + "<a href=\"z.php\""
         + ShortBlock("z.php?i=2") + MaskedEnd("z.php") + "2</a></script>",
     1},
    // Handlers for another address, or another mouse-over handler before them: not ours.
    Same("shortOverOtherAddressHandlers", kShort,
         "<a href=\"go.php?i=1\"" + MaskedEnd("other.php") + "x</a>"),
    Same("shortOverTwoMouseOvers", kShort,
         "<a href=\"go.php?i=1\" onmouseover=\"f()\"" + MaskedEnd("go.php") + "x</a>"),
    // A short link is done: its href has no query left.
    Same("shortOverShortLink", kShort,
         "<a href=\"go.php\"" + ShortBlock("go.php?i=1") + MaskedEnd("go.php") + "x</a>"),

    // rel="sponsored": added, merged into a quoted rel, never twice.
    {"sponsoredAdded", kSponsored, "<a href=\"" + kShop + "\">Buy</a>",
     "<a href=\"" + kShop + "\"" + kRelAdded + MaskedEnd("http://shop.example") + "Buy</a>", 1},
    {"sponsoredMergedDoubleQuotes", kSponsored, "<a href=\"go.php?i=1\" rel=\"nofollow\">x</a>",
     "<a href=\"go.php?i=1\" rel=\"nofollow sponsored\"" + kRelMerged + MaskedEnd("go.php") + "x</a>", 1},
    {"sponsoredMergedSingleQuotesBeforeHref", kSponsored, "<a rel='nofollow noopener' href=go.php?i=1>x</a>",
     "<a rel='nofollow noopener sponsored' href=go.php?i=1" + kRelMerged + MaskedEnd("go.php") + "x</a>", 1},
    {"sponsoredMergedEmptyRel", kSponsored, "<a href=\"go.php?i=1\" rel=\"\">x</a>",
     "<a href=\"go.php?i=1\" rel=\" sponsored\"" + kRelMerged + MaskedEnd("go.php") + "x</a>", 1},
    {"sponsoredMergedUpperCaseName", kSponsored, "<a href=\"go.php?i=1\" REL=\"Nofollow\">x</a>",
     "<a href=\"go.php?i=1\" REL=\"Nofollow sponsored\"" + kRelMerged + MaskedEnd("go.php") + "x</a>", 1},
    // Browsers take the first rel; the second is not theirs.
    {"sponsoredMergedIntoFirstRel", kSponsored, "<a href=\"go.php?i=1\" rel=\"a\" rel=\"sponsored\">x</a>",
     "<a href=\"go.php?i=1\" rel=\"a sponsored\" rel=\"sponsored\"" + kRelMerged + MaskedEnd("go.php")
         + "x</a>",
     1},
    HandlersOnly("sponsoredAlreadyThere", kSponsored, "<a href=\"go.php?i=1\" rel=\"Sponsored\"", "go.php"),
    HandlersOnly("sponsoredAlreadyAmongOthers", kSponsored,
                 "<a href=\"go.php?i=1\" rel='nofollow\tSPONSORED ugc'", "go.php"),
    HandlersOnly("sponsoredUnquotedAlreadyThere", kSponsored, "<a href=\"go.php?i=1\" rel=sponsored",
                 "go.php"),
    // An unquoted rel cannot take a second token; a rel without value neither.
    HandlersOnly("sponsoredUnquotedRelKept", kSponsored, "<a href=\"go.php?i=1\" rel=nofollow", "go.php"),
    HandlersOnly("sponsoredRelWithoutValueKept", kSponsored, "<a href=\"go.php?i=1\" rel", "go.php"),
    // "rel=" inside another value is no rel; "sponsored" elsewhere is no token.
    {"sponsoredRelInOtherValue", kSponsored, "<a title=\"rel=sponsored\" href=\"go.php?i=1\">x</a>",
     "<a title=\"rel=sponsored\" href=\"go.php?i=1\"" + kRelAdded + MaskedEnd("go.php") + "x</a>", 1},
    {"sponsoredTokenOnlyInPart", kSponsored, "<a href=\"go.php?i=1\" rel=\"sponsoredx\">x</a>",
     "<a href=\"go.php?i=1\" rel=\"sponsoredx sponsored\"" + kRelMerged + MaskedEnd("go.php") + "x</a>", 1},
    // Own handlers and markup in the address matter to short links only.
    {"sponsoredWithOwnOnclick", kSponsored, "<a href=\"go.php?i=1\" onclick=\"f()\">x</a>",
     "<a href=\"go.php?i=1\" onclick=\"f()\"" + kRelAdded + MaskedEnd("go.php") + "x</a>", 1},
    {"sponsoredOverDefaultHandlers", kSponsored,
     "<a href='go.php?i=1' rel='ugc'" + MaskedEnd("go.php") + "x</a>",
     "<a href='go.php?i=1' rel='ugc sponsored'" + kRelMerged + MaskedEnd("go.php") + "x</a>", 1},
    Same("sponsoredOverSponsored", kSponsored,
         "<a href=\"go.php?i=1\" rel=\"nofollow sponsored\"" + kRelMerged + MaskedEnd("go.php") + "x</a>"),
    // Over an anchor that needed no rel change: nothing to do, nothing counted.
    Same("sponsoredOverDefaultHandlersWithToken", kSponsored,
         "<a href=\"go.php?i=1\" rel=\"sponsored\"" + MaskedEnd("go.php") + "x</a>"),
    HandlersOnly("sponsoredReadOtherwise", kSponsored, "<a href=\"go.php?i=1\" title=", "go.php"),

    // Redirect links: absolute addresses only, the href value from the site layer.
    {"redirectAbsolute", kRedirect, "<a href=\"" + kShop + "\">Buy</a>",
     "<a href=\"go/shop-example-1.html\"" + kRedirected + MaskedEnd("http://shop.example") + "Buy</a>", 1},
    {"redirectUpperCaseUnquoted", kRedirect, "<a href=HTTPS://Shop.Example/Go?x=1>x</a>",
     "<a href=go/shop-example-2.html" + kRedirected + MaskedEnd("https://shop.example") + "x</a>", 1},
    {"redirectSchemeRelative", kRedirect, "<a href='//shop.example/i?x=1'>x</a>",
     "<a href='go/shop-example-3.html'" + kRedirected + MaskedEnd("//shop.example") + "x</a>", 1},
    {"redirectLeadingSpace", kRedirect, "<a href=\" http://shop.example/i?x=1\">x</a>",
     "<a href=\"go/shop-example-4.html\"" + kRedirected + MaskedEnd("http://shop.example") + "x</a>", 1},
    // Relative addresses, addresses the site layer leaves, unsafe answers: handlers only.
    HandlersOnly("redirectRelative", kRedirect, "<a href=\"go.php?i=1\"", "go.php"),
    HandlersOnly("redirectNoAnswer", kRedirect, "<a href=\"http://other.example/i?x=1\"",
                 "http://other.example"),
    HandlersOnly("redirectAnswerWithSpace", kRedirect, "<a href=\"http://bad.example/i?x=1\"",
                 "http://bad.example"),
    HandlersOnly("redirectAnswerWithQuote", kRedirect, "<a href='http://quote.example/i?x=1'",
                 "http://quote.example"),
    HandlersOnly("redirectMarkupInAddress", kRedirect, "<a href=\"http://shop.example/<b?x=1\"",
                 "http://shop.example"),
    // Own click handlers do not matter to a plain link.
    {"redirectWithOwnOnclick", kRedirect, "<a href=\"" + kShop + "\" onclick=\"f()\">x</a>",
     "<a href=\"go/shop-example-1.html\" onclick=\"f()\"" + kRedirected + MaskedEnd("http://shop.example")
         + "x</a>",
     1},
    {"redirectOverDefaultHandlers", kRedirect,
     "<a href=\"" + kShop + "\"" + MaskedEnd("http://shop.example") + "x</a>",
     "<a href=\"go/shop-example-1.html\"" + kRedirected + MaskedEnd("http://shop.example") + "x</a>", 1},

    // Together: the rel part first, then the short-link or redirect part.
    {"allOnAbsolute", kShort | kSponsored | kRedirect, "<a href=\"" + kShop + "\" rel=\"nofollow\">x</a>",
     "<a href=\"go/shop-example-1.html\" rel=\"nofollow sponsored\"" + kRelMerged + kRedirected
         + MaskedEnd("http://shop.example") + "x</a>",
     1},
    {"allOnRelative", kShort | kSponsored | kRedirect, "<a href=\"go.php?i=1\">x</a>",
     "<a href=\"go.php\"" + kRelAdded + ShortBlock("go.php?i=1") + MaskedEnd("go.php") + "x</a>", 1},
    // An absolute address the site layer leaves becomes a short link.
    {"allOnAbsoluteWithoutAnswer", kShort | kRedirect, "<a href=\"http://other.example/i?x=1\">x</a>",
     "<a href=\"http://other.example\"" + ShortBlock("http://other.example/i?x=1")
         + MaskedEnd("http://other.example") + "x</a>",
     1},
    {"shortAndSponsoredOwnOnclick", kShort | kSponsored, "<a href=\"go.php?i=1\" onclick=\"f()\">x</a>",
     "<a href=\"go.php?i=1\" onclick=\"f()\"" + kRelAdded + MaskedEnd("go.php") + "x</a>", 1},
    {"shortAndSponsoredTwoAnchors", kShort | kSponsored,
     "<p><a href=\"a.php?i=1\" rel=\"ugc\">1</a> <a href='b.php?i=2'>2</a></p>",
     "<p><a href=\"a.php\" rel=\"ugc sponsored\"" + kRelMerged + ShortBlock("a.php?i=1") + MaskedEnd("a.php")
         + "1</a> <a href='b.php'" + kRelAdded + ShortBlock("b.php?i=2", "'") + MaskedEnd("b.php")
         + "2</a></p>",
     2},
    // Another mode over a block: nothing (undo first).
    Same("sponsoredOverShortLink", kSponsored,
         "<a href=\"go.php\"" + ShortBlock("go.php?i=1") + MaskedEnd("go.php") + "x</a>"),
    Same("shortOverRedirect", kShort,
         "<a href=\"go/shop-example-1.html\"" + kRedirected + MaskedEnd("http://shop.example") + "x</a>"),
};

using linkveil::testing::EngineCase;
using linkveil::testing::kEngines;

class LinkModes : public ::testing::TestWithParam<std::tuple<EngineCase, ModeCase>>
{
};

TEST_P(LinkModes, insertsTheBytes)
{
    const auto& [engine, c] = GetParam();
    std::string page = c.input;
    EXPECT_EQ(engine.run(page, OptionsOf(c)), c.count);
    // Compared as a flag when long: a failure must not print a hundred kilobytes.
    if (page.size() < 4000)
        EXPECT_EQ(page, c.expected);
    else
        EXPECT_TRUE(page == c.expected) << "sizes " << page.size() << " and " << c.expected.size();
}

TEST_P(LinkModes, sameAfterARunWithoutModes)
{
    const auto& [engine, c] = GetParam();
    std::string page = c.input;
    engine.run(page, {c.php});
    engine.run(page, OptionsOf(c));
    EXPECT_TRUE(page == c.expected);
}

TEST_P(LinkModes, secondRunChangesNothing)
{
    const auto& [engine, c] = GetParam();
    std::string page = c.expected;
    EXPECT_EQ(engine.run(page, OptionsOf(c)), 0);
    EXPECT_TRUE(page == c.expected);
    EXPECT_EQ(engine.run(page, {c.php}), 0);
    EXPECT_TRUE(page == c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, LinkModes,
                         ::testing::Combine(::testing::ValuesIn(kEngines), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

// The callback sees each full address exactly as written, once per taken anchor, and only
// absolute ones.
TEST(LinkModesRedirect, calledWithEachAbsoluteAddressAsWritten)
{
    for (const EngineCase& engine : kEngines) {
        std::vector<std::string> seen;
        PassOptions options;
        options.redirect = [&seen](std::string_view full) -> std::optional<std::string> {
            seen.emplace_back(full);
            return std::nullopt;
        };
        std::string page
            = "<a href='HTTP://A.example/x?y=1&amp;z'>1</a><a href=go.php?i=1>2</a>"
              "<a href=\"\thttps://b.example/?q\">3</a><!-- <a href=\"http://c.example/?q\"> -->";
        engine.run(page, options);
        EXPECT_EQ(seen, (std::vector<std::string> {"HTTP://A.example/x?y=1&amp;z", "\thttps://b.example/?q"}))
            << engine.name;
    }
}

} // namespace

namespace {

using linkveil::modes::Note;

// The anchor of a one-anchor page as an engine hands it to the modes: simple pages only
// (a short address that ends at the "?").
linkveil::modes::TakenAnchor TakeFirst(const std::string& page)
{
    linkveil::modes::TakenAnchor a;
    a.start = page.find("<a");
    a.insertAt = page.find('>', a.start);
    a.nameAt = page.find("href=", a.start);
    const std::size_t value = a.nameAt + 5;
    if (page[value] == '"' || page[value] == '\'') {
        a.quote = page[value];
        a.fullBegin = value + 1;
        a.fullEnd = page.find(a.quote, a.fullBegin);
    } else {
        a.fullBegin = value;
        a.fullEnd = page.find_first_of(" >", value);
    }
    a.shortBegin = a.fullBegin;
    a.shortEnd = page.find('?', a.fullBegin);
    return a;
}

struct NoteCase
{
    const char* name;
    unsigned modes;
    std::string page;
    unsigned notes;
    bool changes;
};

std::ostream& operator<<(std::ostream& os, const NoteCase& c)
{
    return os << c.name;
}

// What the decide step reports for --verbose and lists: why a part of a mode was left out.
const NoteCase kNoteCases[] = {
    {"nothingLeftOut", kShort | kSponsored, "<a href=\"go.php?i=1\">x</a>", 0, true},
    {"ownOnclick", kShort, "<a href=\"go.php?i=1\" onclick=\"f()\">x</a>", Note::kOwnHandler, false},
    {"ownMouseDownRelStillAdded", kShort | kSponsored, "<a onMouseDown=\"f()\" href=\"go.php?i=1\">x</a>",
     Note::kOwnHandler, true},
    {"unquotedRel", kSponsored, "<a href=\"go.php?i=1\" rel=nofollow>x</a>", Note::kRelUnquoted, false},
    {"markupInAddress", kShort, "<a href=\"a<b.php?i=1\">x</a>", Note::kMarkupInAddress, false},
    {"carriesBlock", kShort | kSponsored, "<a href=\"go.php?i=1\" data-lv-rel=\"added\">x</a>",
     Note::kCarriesBlock, false},
    {"readOtherwise", kShort, "<a href=\"go.php?i=1\" title=>x</a>", Note::kReadOtherwise, false},
    {"insideAnotherTag", kShort, "<b <a href=\"go.php?i=1\">x</a>", Note::kReadOtherwise, false},
    {"redirectRefused", kRedirect, "<a href=\"http://bad.example/i?x=1\">x</a>", Note::kRedirectRefused,
     false},
    {"addressEndsCommentOfTag", kShort, "<a title=<!-- href=go.php?i=1-->x</a>", Note::kCommentEndInAddress,
     false},
    {"addressEndsNoCommentOfTag", kShort, "<a href=go.php?i=1-->x</a>", 0, true},
    {"redirectRefusedShortInstead", kRedirect | kShort, "<a href=\"http://bad.example/i?x=1\">x</a>",
     Note::kRedirectRefused, true},
};

class LinkModeNotes : public ::testing::TestWithParam<NoteCase>
{
};

TEST_P(LinkModeNotes, sayWhatWasLeftOut)
{
    const NoteCase& c = GetParam();
    const ModeCase options {c.name, c.modes, c.page, c.page, 0};
    const linkveil::modes::ModeEdit edit
        = linkveil::modes::Plan(c.page, TakeFirst(c.page), OptionsOf(options));
    EXPECT_EQ(edit.notes, c.notes);
    EXPECT_EQ(edit.Changes(), c.changes);
}

INSTANTIATE_TEST_SUITE_P(Table, LinkModeNotes, ::testing::ValuesIn(kNoteCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

std::string ReadDocument(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The user guide gives the exact bytes: the handler text, the rel parts, and an example tag
// the engine must give for its example.
TEST(LinkModesDocs, userGuideGivesTheBytesTheEngineInserts)
{
    const std::string guide = ReadDocument(LINKVEIL_USER_GUIDE);
    ASSERT_FALSE(guide.empty()) << LINKVEIL_USER_GUIDE;
    for (const std::string& bytes :
         {std::string(linkveil::modes::kShortHandlers), std::string(linkveil::modes::kRelAdded),
          std::string(linkveil::modes::kRelMerged), std::string(linkveil::modes::kRelToken)})
        EXPECT_NE(guide.find(bytes), std::string::npos) << "the user guide lacks " << bytes;

    const std::string before
        = "<a href=\"https://shop.example/item.php?id=7&amp;ref=42\" rel=\"nofollow\">Buy</a>";
    const std::size_t at = guide.find("<!-- before -->\n" + before + "\n<!-- after (one line) -->\n");
    ASSERT_NE(at, std::string::npos) << "the user guide's example of --short-links --sponsored is gone";
    const std::size_t from = guide.find("-->\n", guide.find("<!-- after", at)) + 4;
    const std::string after = guide.substr(from, guide.find('\n', from) - from);
    std::string page = before;
    PassOptions options;
    options.shortLinks = true;
    options.sponsored = true;
    linkveil::LinkMaskPass(page, options);
    EXPECT_EQ(page, after);
}

// The README shows one link before and after in each mode: each "after" is what the engine
// makes of the "before" with the options its comment names (a redirect link leads to the
// redirect page the comment names).
TEST(LinkModesDocs, readmeShowsWhatEachModeWrites)
{
    const std::string readme = ReadDocument(LINKVEIL_README);
    const std::string marker = "<!-- before -->\n";
    const std::size_t start = readme.find(marker);
    ASSERT_NE(start, std::string::npos) << "the README's links in each mode are gone";
    const std::size_t end = readme.find("```", start);
    std::istringstream lines(readme.substr(start + marker.size(), end - start - marker.size()));
    std::string before;
    std::getline(lines, before);
    int modes = 0;
    for (std::string comment, after; std::getline(lines, comment) && std::getline(lines, after); ++modes) {
        PassOptions options;
        options.shortLinks = comment.find("--short-links") != std::string::npos;
        options.sponsored = comment.find("--sponsored") != std::string::npos;
        const std::size_t redirect = comment.find("moves to ");
        if (redirect != std::string::npos) {
            const std::string target
                = comment.substr(redirect + 9, comment.find(' ', redirect + 9) - redirect - 9);
            options.redirect = [target](std::string_view) { return std::optional<std::string>(target); };
        }
        std::string page = before;
        linkveil::LinkMaskPass(page, options);
        EXPECT_EQ(page, after) << comment;
    }
    EXPECT_EQ(modes, 4) << "the default, short links, redirect pages and sponsored";
}

} // namespace
