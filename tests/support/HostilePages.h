#pragma once
// Page texts built to be hard on the engine: long runs of tag starts, comment starts,
// script starts and ends, PHP block starts and values opened by "=\"". Each comes with
// its result worked out by hand from the rules, not by running an engine, so the engine
// tests and the page file tests share one table.

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace linkveil::testing {

// Sizes: a megabyte of each run, and 10,000 script starts in a row. (The literal
// engine's cost grows with candidate anchors x page length; held to it, these would take
// hours. Only the program's engine runs them.)
constexpr std::size_t kRunBytes = 1 << 20;
constexpr std::size_t kAnchorRunBytes = 1 << 20;
constexpr std::size_t kScriptNesting = 10000;
constexpr std::size_t kEqualsQuoteRun = 100000;
constexpr std::size_t kNestedTitles = 100000;

struct HostilePage
{
    const char* name;
    std::string page;
    std::string expected;
    int count;
    bool php = false; // a page named *.php
};

// Failures name the row instead of dumping a megabyte.
inline void PrintTo(const HostilePage& c, std::ostream* os)
{
    *os << c.name;
}
inline void PrintTo(const HostilePage* c, std::ostream* os)
{
    *os << c->name;
}

// The text that ends a rewritten anchor whose short address is `shortAddress`.
inline std::string MaskedEnd(const std::string& shortAddress)
{
    return " onMouseOver=\"window.status='" + shortAddress
        + "';return true;\" onMouseOut=\"window.status=' ';return true;\">";
}

inline std::string Repeat(const std::string& unit, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes)
        text += unit;
    return text;
}

inline std::vector<HostilePage> BuildHostilePages()
{
    const std::string anchor = "<a href=\"go.php?i=1\">x</a> end";
    const std::string masked = "<a href=\"go.php?i=1\"" + MaskedEnd("go.php") + "x</a> end";
    const std::string tagStarts = Repeat("<a", kRunBytes);
    const std::string commentStarts = Repeat("<!--", kRunBytes);
    const std::string scriptStarts = Repeat("<script", kScriptNesting * 7);
    const std::string openScripts = Repeat("<script>", kScriptNesting * 8);
    const std::string closeScripts = Repeat("</script>", kScriptNesting * 9);
    const std::string spaceCloses
        = Repeat("</script </SCRIPT\t</script\n</script\f</script\r</script/", kScriptNesting * 9);
    const std::string pairedSpaceScripts = Repeat("<script>s()</script >", kRunBytes);
    const std::string equalsQuotes = Repeat("<a =\"", kEqualsQuoteRun * 5);
    const std::string phpOpens = Repeat("<?", kRunBytes);
    // An even number of "<?>", so they pair up.
    const std::string phpShortOpens = Repeat("<?><?>", kRunBytes);
    const std::string nestedTitles = Repeat("<div title=\"", kNestedTitles * 12);
    const std::string closedTextareas = Repeat("<textarea>a</textarea>", kRunBytes);

    // Every "<a href=x?y>" is an anchor with the short address "x", except the last: its
    // value ends at the text's last byte, and two bytes must follow a value's end.
    const std::string queryTag = "<a href=x?y>";
    const std::size_t queryTags = kAnchorRunBytes / queryTag.size();
    std::string queryPage;
    std::string queryMasked;
    for (std::size_t i = 0; i < queryTags; ++i) {
        queryPage += queryTag;
        queryMasked += i + 1 < queryTags ? "<a href=x?y" + MaskedEnd("x") : queryTag;
    }

    return {
        // "<a" followed by "<" is no anchor start; the last one is within the last four bytes.
        {"allTagStarts", tagStarts, tagStarts, 0},
        // The last "<a" of the run is followed by a space: an anchor start, but inside the
        // tag that the first "<a" starts ("<" and a letter) and that ends at its ">".
        {"tagStartsThenAnchor", tagStarts + " href=\"go.php?i=1\">x</a> end",
         tagStarts + " href=\"go.php?i=1\">x</a> end", 0},
        // Ended before it, the tag leaves the anchor after it alone.
        {"tagStartsEndedThenAnchor", tagStarts + ">" + anchor, tagStarts + ">" + masked, 1},
        {"allCommentStarts", commentStarts, commentStarts, 0},
        // No "-->" anywhere: a comment never closed does not count.
        {"commentStartsNeverClosed", commentStarts + anchor, commentStarts + masked, 1},
        {"commentStartsClosedAfterAnchor", commentStarts + anchor + " -->", commentStarts + anchor + " -->",
         0},
        {"allScriptStarts", scriptStarts, scriptStarts, 0},
        // The nearest script start before the anchor is closed after it.
        {"nestedScriptsClosedAfterAnchor", scriptStarts + anchor + "</script>",
         scriptStarts + anchor + "</script>", 0},
        {"nestedScriptsAndClosingsAfterAnchor", openScripts + anchor + closeScripts,
         openScripts + anchor + closeScripts, 0},
        // A script never closed does not count; but "<script<script..." is one tag up to the
        // anchor's ">", which holds the anchor ...
        {"nestedScriptsNeverClosed", scriptStarts + anchor, scriptStarts + anchor, 0},
        // ... unless that tag ends before it.
        {"nestedScriptsNeverClosedTagEnded", scriptStarts + ">" + anchor, scriptStarts + ">" + masked, 1},
        // Every script closed before the anchor.
        {"nestedScriptsClosedBeforeAnchor", openScripts + closeScripts + anchor,
         openScripts + closeScripts + masked, 1},
        {"allQueryAnchors", queryPage, queryMasked, static_cast<int>(queryTags) - 1},

        // Script ends of every form a browser takes, in a row, each after the anchor; the
        // nearest script start before the anchor is closed after it.
        {"nestedScriptsClosedWithSpacesAfterAnchor", openScripts + anchor + spaceCloses,
         openScripts + anchor + spaceCloses, 0},
        // Every script closed by "</script " before the anchor.
        {"scriptsClosedWithSpacesBeforeAnchor", pairedSpaceScripts + anchor, pairedSpaceScripts + masked, 1},

        // "<a =\"" 100,000 times, one tag: each "<a" reads the values the others open from
        // its own start. Those that end outside a value find no "href=" in the tag; the
        // others end inside one. All are left alone, and so is the ">" they share; the
        // anchor after is rewritten.
        {"equalsQuoteRunThenAnchor", equalsQuotes + ">" + anchor, equalsQuotes + ">" + masked, 1},
        // The same run ending in an anchor's own tag: the first "<a" whose reading ends
        // outside a value takes the "href=x?y" of the tag, the rest lie inside its rewrite.
        {"equalsQuoteRunIntoAnchor", equalsQuotes + "<a href=x?y>" + "</a> end",
         equalsQuotes + "<a href=x?y" + MaskedEnd("x") + "</a> end", 1},

        // "<div title=\"" 100,000 times: one tag, each quote closing the value the one before
        // opened, up to the anchor's ">", which it holds ...
        {"nestedTitleValuesThenAnchor", nestedTitles + anchor, nestedTitles + anchor, 0},
        // ... or, ended before it, the tag leaves it alone.
        {"nestedTitleValuesEndedThenAnchor", nestedTitles + "\">" + anchor, nestedTitles + "\">" + masked, 1},
        // A textarea never closed holds every anchor after it as text; closed ones hold none.
        {"textareaNeverClosed", "<textarea>" + Repeat(anchor + "<textarea>", kRunBytes),
         "<textarea>" + Repeat(anchor + "<textarea>", kRunBytes), 0},
        {"textareasClosedThenAnchor", closedTextareas + anchor, closedTextareas + masked, 1},

        // PHP pages. A megabyte of "<?": one block, never closed, holds the anchor.
        {"phpOpensNeverClosed", phpOpens + anchor, phpOpens + anchor, 0, true},
        // "<?>" pairs: the "?>" of each second one closes the block the first opened.
        {"phpShortOpenPairsClosed", phpShortOpens + anchor, phpShortOpens + masked, 1, true},
        // One more "<?>" opens a block that nothing closes.
        {"phpShortOpenLeftOpen", phpShortOpens + "<?>" + anchor, phpShortOpens + "<?>" + anchor, 0, true},
        // Outside PHP pages the same text is only text.
        {"phpOpensInHtmlPage", phpOpens + anchor, phpOpens + masked, 1},
    };
}

// The table, built once per process: tens of megabytes, so test suites take their rows by
// pointer rather than copying them into every case.
inline const std::vector<HostilePage>& HostilePages()
{
    static const std::vector<HostilePage> pages = BuildHostilePages();
    return pages;
}

inline std::vector<const HostilePage*> HostilePageRows()
{
    std::vector<const HostilePage*> rows;
    for (const HostilePage& page : HostilePages())
        rows.push_back(&page);
    return rows;
}

} // namespace linkveil::testing
