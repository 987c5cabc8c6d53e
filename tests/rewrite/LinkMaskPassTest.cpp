#include "Engines.h"
#include "rewrite/ByteRules.h"
#include "rewrite/InsertedText.h"
#include "rewrite/LinkMask.h"
#include "rewrite/Literal.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace {

std::string Handlers(const std::string& shortAddress)
{
    return " onMouseOver=\"window.status='" + shortAddress
        + "';return true;\" onMouseOut=\"window.status=' ';return true;\">";
}

struct PassCase
{
    const char* name;
    std::string input;
    std::string expected;
    int count;
    bool php = false; // the page is named *.php
};

std::ostream& operator<<(std::ostream& os, const PassCase& c)
{
    return os << c.name;
}

// A page that must come out unchanged.
PassCase Same(const char* name, const std::string& page)
{
    return {name, page, page, 0};
}

// The same row for a page named *.php.
PassCase Php(PassCase c)
{
    c.php = true;
    return c;
}

using linkveil::testing::EngineCase;
using linkveil::testing::kEngines;

const std::string kTail = "</a> and more text";
const std::string kScriptTail = "</a></script> and more text";

const PassCase kCases[] = {
    {"workedExample", "<a href=\"http://www.example.com/buy.php?id=7\">Buy</a>",
     "<a href=\"http://www.example.com/buy.php?id=7\"" + Handlers("http://www.example.com") + "Buy</a>", 1},
    {"queryRightAfterHost", "<a href=\"http://www.example.com?ref=5\">x" + kTail,
     "<a href=\"http://www.example.com?ref=5\"" + Handlers("http://www.example.com") + "x" + kTail, 1},
    {"shortHost", "<a href=\"http://example.com/go?x=1\">x" + kTail,
     "<a href=\"http://example.com/go?x=1\"" + Handlers("http://example.com") + "x" + kTail, 1},
    {"slashBeforeIndexTen", "<a href=\"http://ab/x?y=1\">x" + kTail,
     "<a href=\"http://ab/x?y=1\"" + Handlers("http://ab/x") + "x" + kTail, 1},
    {"relativeScript", "<a href=\"go.php?id=3\">x" + kTail,
     "<a href=\"go.php?id=3\"" + Handlers("go.php") + "x" + kTail, 1},
    {"rootRelativePath", "<a href=\"/cgi-bin/go.cgi?id=3\">x" + kTail,
     "<a href=\"/cgi-bin/go.cgi?id=3\"" + Handlers("/cgi-bin/go.cgi") + "x" + kTail, 1},
    {"slashInQuery", "<a href=\"http://www.example.com/a?b/c\">x" + kTail,
     "<a href=\"http://www.example.com/a?b/c\"" + Handlers("http://www.example.com") + "x" + kTail, 1},
    Same("queryFirst", "<a href=\"?page=2\">x" + kTail),
    Same("noQuery", "<a href=\"http://www.example.com/page.html\">x" + kTail),
    {"upperCaseTagKeepsItsCase", "<A HREF=HTTP://Example.COM/Go?x=1 target=_blank>x" + kTail,
     "<A HREF=HTTP://Example.COM/Go?x=1 target=_blank" + Handlers("http://example.com") + "x" + kTail, 1},
    {"tabAfterA", "<a\thref=\"go.php?i=1\">x" + kTail,
     "<a\thref=\"go.php?i=1\"" + Handlers("go.php") + "x" + kTail, 1},
    {"lineEndAfterA", "<a\r\nhref=\"go.php?i=1\">x" + kTail,
     "<a\r\nhref=\"go.php?i=1\"" + Handlers("go.php") + "x" + kTail, 1},
    Same("notAnAnchor", "<abbr title=\"go.php?i=1\">x</abbr><area href=\"go.php?i=1\"><a>x</a> more"),
    Same("hasMouseOver", "<a href=\"go.php?i=1\" ONMOUSEOVER=\"f()\">x" + kTail),
    Same("mouseOverInValue", "<a href=\"go.php?i=1&onmouseover=1\">x" + kTail),
    {"mailtoWithSubject", "<a href=\"mailto:me@example.com?subject=hi\">x" + kTail,
     "<a href=\"mailto:me@example.com?subject=hi\"" + Handlers("mailto:me@example.com") + "x" + kTail, 1},
    Same("inComment", "<!-- <a href=\"go.php?i=1\">x</a> --> text"),
    Same("inScript", "<script>document.write('<a href=\"go.php?i=1\">x</a>');</script> text"),
    {"afterClosedComment", "<!-- c --><a href=\"go.php?i=1\">x" + kTail,
     "<!-- c --><a href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kTail, 1},
    {"twoAnchors", "<a href=\"a.php?i=1\">1</a><a href='b.php?i=2'>2" + kTail,
     "<a href=\"a.php?i=1\"" + Handlers("a.php") + "1</a><a href='b.php?i=2'" + Handlers("b.php") + "2"
         + kTail,
     2},
    Same("anchorInLastFourCharacters", "text <a h"),
    Same("noTagEnd", "<a href=\"go.php?i=1\" and no end at all"),
    Same("valueTooCloseToEnd", "<a href=\"go.php?i=1\">"),
    {"closingQuoteFollowedByTwo", "<a href=\"go.php?i=1\">x",
     "<a href=\"go.php?i=1\"" + Handlers("go.php") + "x", 1},
    Same("unquotedTooCloseToEnd", "<a href=go.php?i=1>x"),
    Same("hrefAfterTagEnd", "<a title=\"a>b\" href=\"go.php?i=1\">x" + kTail),
    // "\xC3\x89" is a capital E acute in UTF-8; lower-casing must not touch its bytes.
    {"utf8BytesKept",
     "<a href=\"http://\xC3\x89"
     "cole.example/x?y=1\">x"
         + kTail,
     "<a href=\"http://\xC3\x89"
     "cole.example/x?y=1\""
         + Handlers("http://\xC3\x89"
                    "cole.example")
         + "x" + kTail,
     1},
    {"highByteAfterA", "<a\xA0href=\"go.php?i=1\">x" + kTail,
     "<a\xA0href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kTail, 1},
    Same("empty", ""),
    // The short address cannot break out of the inserted script or attribute.
    {"quoteInShortAddressEscaped", "<a href=\"it's.php?i=1\">x" + kTail,
     "<a href=\"it's.php?i=1\"" + Handlers("it\\'s.php") + "x" + kTail, 1},
    {"doubleQuoteInShortAddressEscaped", "<a href='a\"b.php?i=1'>x" + kTail,
     "<a href='a\"b.php?i=1'" + Handlers("a&quot;b.php") + "x" + kTail, 1},
    {"backslashAndMarkupEscaped", "<a href='a\\<b.php?i=1'>x" + kTail,
     "<a href='a\\<b.php?i=1'" + Handlers("a\\\\&lt;b.php") + "x" + kTail, 1},
    // A quote closed only after the tag's first ">" belongs to no value of this tag.
    Same("valueRunsPastTagEnd", "<a href=\"go.php?i=1>x\">y" + kTail),
    // A rewrite replaces the tag's ">", and so ends a "-->" or "</script>" that closed
    // there: the comment or script then runs on and swallows the next anchor.
    {"rewriteEndsCommentCloseAtTagEnd", "<a href=x?y <!-- -->A<a href=p?q>B-->" + kTail,
     "<a href=x?y <!-- --" + Handlers("x") + "A<a href=p?q>B-->" + kTail, 1},
    // A "</script>" whose ">" a rewrite replaces is followed by the inserted space, and a
    // space ends a script as well: the script ends where it did.
    {"rewriteKeepsScriptCloseAtTagEnd", "<a href=x?y <script </script>A<a href=p?q>B</script>" + kTail,
     "<a href=x?y <script </script" + Handlers("x") + "A<a href=p?q" + Handlers("p") + "B</script>" + kTail,
     2},
    // ...and a script start inside the comment so lengthened no longer counts.
    {"scriptStartSwallowedByLengthenedComment",
     "<a href=x?y <!-- -->A<script>B-->C<a href=p?q>D</script>" + kTail,
     "<a href=x?y <!-- --" + Handlers("x") + "A<script>B-->C<a href=p?q" + Handlers("p") + "D</script>"
         + kTail,
     2},
    // ...but when the rewrite took the page's last "-->", the comment is never closed, so it
    // is no comment: the script end in it ends the script before the next anchor.
    {"scriptEndFreedWhenLastCommentCloseDies",
     "<a href=x?y <script <!-- </script -->A<a href=p?q>B</script>" + kTail,
     "<a href=x?y <script <!-- </script --" + Handlers("x") + "A<a href=p?q" + Handlers("p") + "B</script>"
         + kTail,
     2},
    // The same when the script's end was looked for before that rewrite: the first anchor
    // follows a script start, and the end found then lay past the next anchor.
    {"scriptEndFreedInTagOfItsOwnScript",
     "<SCRIPT><a href=x?y<script<!--</script\r<!--><a href=x?y </SCRIPT>",
     "<SCRIPT><a href=x?y<script<!--</script\r<!--" + Handlers("x") + "<a href=x?y </SCRIPT" + Handlers("x"),
     2},
    // An anchor start inside a tag just rewritten sees the inserted handlers.
    {"anchorInsideRewrittenTag", "<a href=x?y <a href=p?q>" + kTail,
     "<a href=x?y <a href=p?q" + Handlers("x") + kTail, 1},
    {"manyAnchorStartsOneTag", "<a <a\t<a href=x?y>" + kTail, "<a <a\t<a href=x?y" + Handlers("x") + kTail,
     1},

    // PHP pages: PHP code and tags holding PHP are PHP's text, not markup.
    Php(Same("phpEchoedAnchor", "<?php echo '<a href=\"go.php?id=1\">Buy</a>'; ?>\n")),
    {"phpEchoedAnchorInHtmlPage", "<?php echo '<a href=\"go.php?id=1\">Buy</a>'; ?>\n",
     "<?php echo '<a href=\"go.php?id=1\"" + Handlers("go.php") + "Buy</a>'; ?>\n", 1},
    Php(Same("phpTemplateInHref", "<a href=go.php?id=<?=$id?>>x" + kTail)),
    {"phpTemplateInHrefInHtmlPage", "<a href=go.php?id=<?=$id?>>x" + kTail,
     "<a href=go.php?id=<?=$id?" + Handlers("go.php") + ">x" + kTail, 1},
    Php(Same("phpTemplateInQuotedHref", "<a href=\"<?php echo $url ?>\">x" + kTail)),
    Php({"phpAnchorAfterBlock", "<?php include 'h.php'; ?>\n<a href=\"go.php?id=1\">x" + kTail,
         "<?php include 'h.php'; ?>\n<a href=\"go.php?id=1\"" + Handlers("go.php") + "x" + kTail, 1}),
    Php(Same("phpBlockNeverClosed", "<?php $a = 1;\n<a href=\"go.php?id=1\">x" + kTail)),
    // "<?>" does not close itself: the block runs on to the next "?>".
    Php(Same("phpOpenDoesNotCloseItself", "<?><a href=\"go.php?id=1\">x</a> ?>" + kTail)),
    Php({"phpShortestBlock",
         "<?"
         "?><a href=\"go.php?id=1\">x"
             + kTail,
         "<?"
         "?><a href=\"go.php?id=1\""
             + Handlers("go.php") + "x" + kTail,
         1}),
    // PHP reads no markup: a block starts inside a comment or a script just the same.
    Php(Same("phpBlockStartsInComment", "<!-- <?php --> <a href=\"go.php?id=1\">x</a> ?>" + kTail)),
    Php(Same("phpBlockStartsInScript", "<script>s = '<?';</script><a href=\"go.php?id=1\">x</a> ?>" + kTail)),
    // A "<?" inside a block opens nothing, not even "<?>": the first "?>" ends the block.
    Php({"phpOpenInsideBlock", "<? a <?><a href=\"go.php?id=1\">x" + kTail,
         "<? a <?><a href=\"go.php?id=1\"" + Handlers("go.php") + "x" + kTail, 1}),
    // A "?>" inside a PHP string ends the block here, though not in PHP: beyond a text scan.
    Php({"phpCloseInStringEndsBlock", "<?php echo '?><a href=\"go.php?id=1\">x</a>';" + kTail,
         "<?php echo '?><a href=\"go.php?id=1\"" + Handlers("go.php") + "x</a>';" + kTail, 1}),
    {"phpBlockInHtmlPage", "<?php $a = 1; <a href=\"go.php?id=1\">x" + kTail,
     "<?php $a = 1; <a href=\"go.php?id=1\"" + Handlers("go.php") + "x" + kTail, 1},

    // Script ends as browsers read them: "</script" and white space, "/" or ">". (Each
    // page holds a "</script>" after its anchor too: ending only there, the script would
    // hold the anchor.)
    Same("inScriptClosedWithSpace",
         "<script>document.write('<a href=\"go.php?i=1\">x</a>');</script >" + kTail),
    {"scriptEndSpace", "<script>s()</script ><a href=\"go.php?i=1\">x" + kScriptTail,
     "<script>s()</script ><a href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kScriptTail, 1},
    {"scriptEndTab", "<script>s()</script\t><a href=\"go.php?i=1\">x" + kScriptTail,
     "<script>s()</script\t><a href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kScriptTail, 1},
    {"scriptEndLineFeed", "<script>s()</script\n><a href=\"go.php?i=1\">x" + kScriptTail,
     "<script>s()</script\n><a href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kScriptTail, 1},
    {"scriptEndFormFeed", "<script>s()</script\f><a href=\"go.php?i=1\">x" + kScriptTail,
     "<script>s()</script\f><a href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kScriptTail, 1},
    {"scriptEndCarriageReturn", "<script>s()</script\r><a href=\"go.php?i=1\">x" + kScriptTail,
     "<script>s()</script\r><a href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kScriptTail, 1},
    {"scriptEndSlash", "<script>s()</script/><a href=\"go.php?i=1\">x" + kScriptTail,
     "<script>s()</script/><a href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kScriptTail, 1},
    {"scriptEndUpperCase", "<SCRIPT>s()</SCRIPT LANG=x><a href=\"go.php?i=1\">x" + kScriptTail,
     "<SCRIPT>s()</SCRIPT LANG=x><a href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kScriptTail, 1},
    // A vertical tab or a longer name is no end; the script runs on to its "</script>".
    Same("scriptEndVerticalTabIsNone", "<script>s()</script\v><a href=\"go.php?i=1\">x</a></script>" + kTail),
    Same("scriptEndLongerNameIsNone", "<script>s()</scripts><a href=\"go.php?i=1\">x</a></script>" + kTail),
    // "</script" as the page's last bytes ends nothing: the script is never closed.
    {"scriptEndAtPageEndIsNone", "<script><a href=\"go.php?i=1\">x</a></script",
     "<script><a href=\"go.php?i=1\"" + Handlers("go.php") + "x</a></script", 1},
    Same("scriptEndInCommentPassedOver",
         "<script> <!-- </script > --> <a href=\"go.php?i=1\">x</a></script>" + kTail),

    // A tag whose first ">" lies inside a quoted value is not cut there.
    Same("quotedGreaterThan", "<a href=\"https://shop.example/i?id=1\" title=\"1 > 0\">Buy" + kTail),
    Same("singleQuotedGreaterThan", "<a href='go.php?i=1' title='a>b'>x" + kTail),
    Same("quotedGreaterThanAfterSpacedEquals", "<a href=\"go.php?i=1\" title = \"a>b\">x" + kTail),
    Same("quotedGreaterThanAfterLineEnd", "<a href=\"go.php?i=1\" title=\r\n'a>b'>x" + kTail),
    // Inside an unquoted value a quote opens nothing: browsers end this tag at its ">".
    {"quoteInUnquotedValue", "<a href=go.php?q=\"a>b\">x" + kTail,
     "<a href=go.php?q=\"a" + Handlers("go.php") + "b\">x" + kTail, 1},
    // A quote that no "=" opens is no value.
    {"quoteWithoutEquals", "<a \"x href=go.php?i=1>y" + kTail,
     "<a \"x href=go.php?i=1" + Handlers("go.php") + "y" + kTail, 1},
    {"quotesClosedBeforeTagEnd", "<a title=\"a'b\" href=\"go.php?i=1\">x" + kTail,
     "<a title=\"a'b\" href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kTail, 1},
    // The first "<a" reads its "=\"" to the tag's ">" inside a value, and the quote is never
    // closed: its tag runs to the end of the page and holds the second.
    Same("equalsQuoteThenAnchor", "<a =\"<a href=x?y>" + kTail),
    {"equalsQuoteTwiceThenAnchor", "<a =\"<a =\"<a href=x?y>" + kTail,
     "<a =\"<a =\"<a href=x?y" + Handlers("x") + kTail, 1},
    Same("equalsQuoteRunQuotedToTheEnd", "<a =\"<a =\"<a =\">" + kTail),

    // Text that only looks like a link: an "<a" inside another tag is part of that tag
    // (popovers and tooltips hold whole anchors in their values), ...
    Same("anchorInDataContent",
         "<div data-content=\"<a href='https://dc.example/a?b=1'>x</a>\">y</div>" + kTail),
    Same("anchorInDataBsContent",
         "<button data-bs-content=\"<a href='https://dc.example/a?b=1'>x</a>\">y</button>" + kTail),
    Same("anchorInTitle", "<span title=\"<a href='https://dc.example/a?b=1'>x</a>\">y</span>" + kTail),
    Same("anchorInSrcdoc", "<iframe srcdoc=\"<a href='https://dc.example/a?b=1'>x</a>\"></iframe>" + kTail),
    Same("anchorInEndTag", "</div x=\"<a href='go.php?i=1'>\">" + kTail),
    // ... and an anchor whose own first ">" is quoted holds the "<a" in its value too.
    Same("anchorInQuotedValueOfAnchor",
         "<a title=\"1 > <a href='https://t.example/?b=2'>\" href=\"https://s.example/?a=1\">x" + kTail),
    // A tag runs to its first ">" outside a quoted value, or to the end of the page.
    Same("anchorInTagNeverEnded", "<div title=\"x <a href=go.php?i=1>y" + kTail),
    Same("anchorInTagBeforeItsEnd", "<div a=b\"c <a href=go.php?i=1>y" + kTail),
    Same("anchorInUpperCaseTag", "<DIV TITLE='<a href=go.php?i=1>y'>" + kTail),
    {"anchorAfterQuotedGreaterThan", "<div title=\"<b>\"><a href=\"go.php?i=1\">x" + kTail,
     "<div title=\"<b>\"><a href=\"go.php?i=1\"" + Handlers("go.php") + "x" + kTail, 1},
    {"anchorAfterUnquotedValueEndingTag", "<div title=<b>x <a href=go.php?i=1>y" + kTail,
     "<div title=<b>x <a href=go.php?i=1" + Handlers("go.php") + "y" + kTail, 1},
    {"anchorAfterEqualsAtTagEnd", "<div x= ><a href=go.php?i=1>y" + kTail,
     "<div x= ><a href=go.php?i=1" + Handlers("go.php") + "y" + kTail, 1},
    // "<" and anything but a letter, "</" and a non-letter, "<!" and "<?" start no tag.
    {"noTagAfterLessThanAndNonLetter", "1 <= 2 </3 <!x <?y <a href=go.php?i=1>y" + kTail,
     "1 <= 2 </3 <!x <?y <a href=go.php?i=1" + Handlers("go.php") + "y" + kTail, 1},
    // A tag starts only where an anchor is looked for: not in comments, scripts or PHP code.
    {"noTagInComment", "<!-- <div title=\" --><a href=go.php?i=1>y" + kTail,
     "<!-- <div title=\" --><a href=go.php?i=1" + Handlers("go.php") + "y" + kTail, 1},
    {"noTagInScript", "<script>s = '<div title=\"';</script><a href=go.php?i=1>y" + kTail,
     "<script>s = '<div title=\"';</script><a href=go.php?i=1" + Handlers("go.php") + "y" + kTail, 1},
    Php({"noTagInPhpCode", "<?php $s = '<div title=\"'; ?><a href=go.php?i=1>y" + kTail,
         "<?php $s = '<div title=\"'; ?><a href=go.php?i=1" + Handlers("go.php") + "y" + kTail, 1}),
    Same("tagInHtmlPageWithPhpText", "<?php $s = '<div title=\"'; ?><a href=go.php?i=1>y" + kTail),
    // PHP in a tag is plain bytes to the tag's reading.
    Php({"phpInsideQuotedValue", "<div title=\"<?php echo '>'; ?>\"><a href=go.php?i=1>y" + kTail,
         "<div title=\"<?php echo '>'; ?>\"><a href=go.php?i=1" + Handlers("go.php") + "y" + kTail, 1}),

    // Text elements: their content is text to browsers, anchors in it too (a "link to us"
    // box, a page title), whatever the letter case, ...
    Same("anchorInTextarea",
         "<textarea><a href=\"https://mysite.example/?ref=123\">My site</a></textarea>" + kTail),
    Same("anchorInTitleElement", "<title><a href=go.php?i=1>x</a></title>" + kTail),
    Same("anchorInStyle", "<style>/* <a href=go.php?i=1>x</a> */</style>" + kTail),
    Same("anchorInXmp", "<xmp><a href=go.php?i=1>x</a></xmp>" + kTail),
    Same("anchorInIframe", "<iframe><a href=go.php?i=1>x</a></iframe>" + kTail),
    Same("anchorInNoembed", "<noembed><a href=go.php?i=1>x</a></noembed>" + kTail),
    Same("anchorInNoframes", "<noframes><a href=go.php?i=1>x</a></noframes>" + kTail),
    Same("anchorInUpperCaseTextarea", "<TEXTAREA ROWS=2><a href=go.php?i=1>x</a></TextArea >" + kTail),
    // ... self-closed too (in inline SVG too): the content then runs on to an end tag.
    Same("anchorAfterSelfClosedTitle", "<svg><title/></svg><a href=go.php?i=1>x" + kTail),
    // "<plaintext" opens content to the end of the page.
    Same("anchorAfterPlaintext", "<plaintext></plaintext><a href=go.php?i=1>x" + kTail),
    // The content ends at the first "</name" and white space, "/" or ">", wherever it stands:
    // comments, PHP and quotes do not hide it.
    {"anchorAfterTextarea", "<textarea>a</textarea><a href=go.php?i=1>x" + kTail,
     "<textarea>a</textarea><a href=go.php?i=1" + Handlers("go.php") + "x" + kTail, 1},
    {"textEndInComment", "<textarea><!-- </textarea> --><a href=go.php?i=1>x" + kTail,
     "<textarea><!-- </textarea> --><a href=go.php?i=1" + Handlers("go.php") + "x" + kTail, 1},
    {"textEndInQuotes", "<title>\"</title/><a href=go.php?i=1>x" + kTail,
     "<title>\"</title/><a href=go.php?i=1" + Handlers("go.php") + "x" + kTail, 1},
    Php({"textEndInPhp", "<title><?php '</title>' ?><a href=go.php?i=1>x" + kTail,
         "<title><?php '</title>' ?><a href=go.php?i=1" + Handlers("go.php") + "x" + kTail, 1}),
    // A longer name, or "</name" as the page's last bytes, is none.
    {"longerNameIsNoTextElement", "<titles><a href=go.php?i=1>x</titles>" + kTail,
     "<titles><a href=go.php?i=1" + Handlers("go.php") + "x</titles>" + kTail, 1},
    Same("longerEndNameIsNoEnd", "<title>a</titles><a href=go.php?i=1>x" + kTail),
    Same("endAsLastBytesIsNone", "<textarea><a href=go.php?i=1>x</a></textarea"),
    // A text element starts only at a tag: not in another tag, a comment, a script or
    // another text element.
    {"textStartInTag", "<div title=\"<textarea>\"><a href=go.php?i=1>x" + kTail,
     "<div title=\"<textarea>\"><a href=go.php?i=1" + Handlers("go.php") + "x" + kTail, 1},
    {"textStartInComment", "<!-- <textarea> --><a href=go.php?i=1>x" + kTail,
     "<!-- <textarea> --><a href=go.php?i=1" + Handlers("go.php") + "x" + kTail, 1},
    {"textStartInScript", "<script>s = '<title>';</script><a href=go.php?i=1>x" + kTail,
     "<script>s = '<title>';</script><a href=go.php?i=1" + Handlers("go.php") + "x" + kTail, 1},
    {"textStartInTextElement", "<title><textarea></title><a href=go.php?i=1>x" + kTail,
     "<title><textarea></title><a href=go.php?i=1" + Handlers("go.php") + "x" + kTail, 1},
    // noscript holds real links for visitors without scripts.
    {"anchorInNoscript", "<noscript><a href=go.php?i=1>x</a></noscript>" + kTail,
     "<noscript><a href=go.php?i=1" + Handlers("go.php") + "x</a></noscript>" + kTail, 1},
    // The comment, script and PHP tests stay as they are: a script start in a title's text
    // still starts a script for them.
    Same("scriptStartInTitleStillCounts",
         "<title><script></title><a href=\"https://sc.example/k?x=3\">x</a></script>" + kTail),
    // Tags and text elements are read on the page as the pass got it: the first rewrite ends
    // the "-->" that closed the comment in its tag, but the textarea after it still holds
    // the second anchor.
    {"textElementReadAsThePassGotThePage",
     "<a href=\"https://s.example/?a=1\" title=<!--x--> <textarea> --> <a "
     "href=\"https://t.example/?b=2\">t</a>"
     "</textarea>",
     "<a href=\"https://s.example/?a=1\" title=<!--x--" + Handlers("https://s.example")
         + " <textarea> --> <a href=\"https://t.example/?b=2\">t</a></textarea>",
     1},
};

class LinkMaskPass : public ::testing::TestWithParam<std::tuple<EngineCase, PassCase>>
{
};

TEST_P(LinkMaskPass, rewritesAsExpected)
{
    const auto& [engine, c] = GetParam();
    std::string page = c.input;
    EXPECT_EQ(engine.run(page, {c.php}), c.count);
    EXPECT_EQ(page, c.expected);
}

TEST_P(LinkMaskPass, secondRunChangesNothing)
{
    const auto& [engine, c] = GetParam();
    std::string page = c.input;
    engine.run(page, {c.php});
    const std::string once = page;
    EXPECT_EQ(engine.run(page, {c.php}), 0);
    EXPECT_EQ(page, once);
}

INSTANTIATE_TEST_SUITE_P(Table, LinkMaskPass,
                         ::testing::Combine(::testing::ValuesIn(kEngines), ::testing::ValuesIn(kCases)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                 + std::get<1>(info.param).name;
                         });

TEST(LinkMaskPassLength, growsByEightyEightPlusShortAddress)
{
    std::string page = "<p><a href=\"http://www.example.com/buy.php?id=7\">Buy</a></p>\r\n";
    const std::size_t before = page.size();
    ASSERT_EQ(linkveil::LinkMaskPass(page), 1);
    EXPECT_EQ(page.size(), before + 88 + std::string("http://www.example.com").size());
}

TEST(LinkMaskPassLength, anchorAfterRewrittenOneIsFoundAtShiftedPosition)
{
    std::string page;
    for (int i = 0; i < 5; ++i)
        page += "<a href=\"p" + std::to_string(i) + ".php?i=1\">x</a>\n";
    EXPECT_EQ(linkveil::LinkMaskPass(page), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(page.find("window.status='p" + std::to_string(i) + ".php'"), std::string::npos);
}

TEST(LowerAscii, mapsOnlyAsciiLetters)
{
    EXPECT_EQ(linkveil::rules::LowerCopy("AZaz@[\xC3\x89\xC0\xDE"), "azaz@[\xC3\x89\xC0\xDE");
}

// Each view stays valid after the byte it was made from is gone.
TEST(EscapedByte, textOutlivesItsArgument)
{
    std::vector<std::string_view> views;
    for (int c = 0; c < 256; ++c)
        views.push_back(linkveil::EscapedByte(static_cast<char>(c)));
    const std::map<char, std::string_view> escaped
        = {{'\\', "\\\\"}, {'\'', "\\'"}, {'"', "&quot;"}, {'<', "&lt;"}, {'>', "&gt;"}};
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        const auto it = escaped.find(byte);
        if (it != escaped.end())
            EXPECT_EQ(views[c], it->second) << c;
        else
            EXPECT_EQ(views[c], std::string(1, byte)) << c;
    }
}

TEST(EscapeShortAddress, ordinaryAddressUnchanged)
{
    EXPECT_EQ(linkveil::EscapeShortAddress("http://www.example.com"), "http://www.example.com");
    EXPECT_EQ(linkveil::EscapeShortAddress("\\'\"<>"), "\\\\\\'&quot;&lt;&gt;");
}

} // namespace
