// Redirect pages as text: the address a link leads to, page names, the link to a page, the
// page itself with hostile addresses, and rules lines and blocks.

#include "site/RedirectText.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace linkveil {
namespace {

// Uses the row's name field as the test's name, so each row needs a name that gtest accepts.
template<typename Row> std::string RowName(const ::testing::TestParamInfo<Row>& info)
{
    return info.param.name;
}

// ---- Names -------------------------------------------------------------------------------

struct NameCase
{
    const char* name;
    std::string raw;
    std::string file;
};

void PrintTo(const NameCase& row, std::ostream* os)
{
    *os << row.name;
}

class RedirectNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(RedirectNames, AreHostAndHash)
{
    // The name rows show how a name is made. The host is taken from the decoded address, with
    // scheme, userinfo and port dropped, ASCII letters lower-cased, backslashes read as slashes
    // and leading spaces skipped. It is then cut to 40 characters, and each byte that is not a
    // lower-case letter or digit becomes a dash, so "%C3%BC" turns into "-c3-bc" and "[::1]" into
    // "---1-". An empty host gives "link".
    EXPECT_EQ(RedirectFileName(GetParam().raw), GetParam().file);
}

// The hashes are those of the raw bytes as written, entities and case included.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RedirectNames,
    ::testing::Values(
        NameCase {"Plain", "https://shop.example/item.php?id=7&amp;ref=42", "shop-example-7df18d1dcd.html"},
        NameCase {"SameAddressOtherBytes", "https://shop.example/item.php?id=7&ref=42",
                  "shop-example-3ceb956395.html"},
        NameCase {"PortDropped", "http://shop.example:8080/buy?id=1", "shop-example-4166f3e2a5.html"},
        NameCase {"UserinfoDroppedCaseFolded", "https://user:pw@Shop.Example/x?a=1",
                  "shop-example-90096ed5fe.html"},
        NameCase {"UpperCaseScheme", "HTTPS://SHOP.EXAMPLE/A?B=1", "shop-example-ccfca174c2.html"},
        NameCase {"Utf8HostBytesEachADash",
                  "https://b\xC3\xBC"
                  "cher.example/?q=1",
                  "b--cher-example-c1c1647e2b.html"},
        NameCase {"PercentHost", "https://b%C3%BCcher.example/?q=1", "b-c3-bccher-example-682a6907c0.html"},
        NameCase {"HostFromDecodedAddress", "https://shop&#46;example/?a=1", "shop-example-67fba122e8.html"},
        NameCase {"EmptyHost", "https:///?a=1", "link-47b6fc24a3.html"},
        NameCase {"EmptyHostWithoutScheme", "//?x=1", "link-2311a275d5.html"},
        NameCase {"LongHostCutAtForty", "https://" + std::string(60, 'a') + ".example/?q=1",
                  std::string(40, 'a') + "-81c5a6a01d.html"},
        NameCase {"BracketedHost", "http://[::1]:8080/?a=1", "---1--7cba1f9b88.html"},
        NameCase {"Backslashes", "https:\\\\shop.example\\x?y=1", "shop-example-3cefde94c6.html"},
        NameCase {"SchemeRelative", "//cdn.example/a?b=1", "cdn-example-3fbcce7848.html"},
        NameCase {"LeadingSpaceHashed", "  https://shop.example/?a=1", "shop-example-0b7df9c1b8.html"}),
    RowName<NameCase>);

TEST(RedirectNames, TakeMoreDigitsOnRequest)
{
    // The second argument sets the number of hash digits, 12 here instead of 10.
    EXPECT_EQ(RedirectFileName("https://shop.example/item.php?id=8", 12), "shop-example-b3ae192efe1c.html");
}

// ---- Which addresses get a redirect page -------------------------------------------------

TEST(RedirectAddresses, OnlyWebAddressesAreAbsolute)
{
    // Accepted: http or https in any case followed by a colon, with or without slashes, or a
    // leading "//". Leading space, tab, CR, LF and form feed are skipped first.
    for (const char* raw : {"http://a.example/?q=1", "HTTPS://a.example/?q=1", "Http:a.example",
                            "//a.example/?q", " \t\r\n\fhttps://a.example/?q=1"})
        EXPECT_TRUE(IsAbsoluteAddress(raw)) << raw;
    // Refused: other schemes, relative paths, a scheme written as a character reference (which is
    // not decoded here), a leading vertical tab (which is not skipped), "/\" and a bare scheme
    // with no colon.
    for (const char* raw : {"go.php?id=1", "/cgi-bin/go?x=1", "ftp://a.example/?q",
                            "mailto:a@b.example?subject=x", "javascript:go()?x", "&#104;ttp://a.example/?q",
                            "\vhttp://a.example/?q", "/\\a.example/?q", "", "http"})
        EXPECT_FALSE(IsAbsoluteAddress(raw)) << raw;
}

TEST(RedirectFolderNames, AreOneFolderName)
{
    // One path component: dots are allowed unless the whole name is "." or "..", and spaces and
    // non-ASCII bytes are allowed as well.
    for (const char* name : {"go", "out", "my links", ".go", "..go", "go.", "\xC3\xA9"})
        EXPECT_TRUE(IsRedirectFolderName(name)) << name;
    // Refused: the empty name, "." and "..", and any name with a slash or backslash, wherever it
    // stands.
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "/go", "go/", "\\go"})
        EXPECT_FALSE(IsRedirectFolderName(name)) << name;
}

// ---- The decoded address -----------------------------------------------------------------

struct DecodeCase
{
    const char* name;
    std::string raw;
    std::string address;
};

void PrintTo(const DecodeCase& row, std::ostream* os)
{
    *os << row.name;
}

class DecodedAddresses : public ::testing::TestWithParam<DecodeCase>
{
};

// DecodeAddress resolves character references and then cleans the result as a URL parser does,
// giving the address a browser follows.
TEST_P(DecodedAddresses, AreWhatTheBrowserFollows)
{
    EXPECT_EQ(DecodeAddress(GetParam().raw), GetParam().address);
}

const std::string kA = "https://a.example/?q=";

// The reference rows follow HTML's rules for attribute values. A name without ";" is decoded at
// the end or before "&", but kept before a letter or "=", as &ampx and &copy= show. The longest
// known name wins, and &notit; is kept whole because its known prefix is followed by a letter.
// Numbers are decoded with or without ";". Zero, surrogates and values past the Unicode range
// become the replacement character, and a reference with no digits stays as text.
INSTANTIATE_TEST_SUITE_P(
    References, DecodedAddresses,
    ::testing::Values(
        DecodeCase {"Amp", kA + "1&amp;r=2", kA + "1&r=2"},
        DecodeCase {"AmpWithoutSemicolonAtEnd", kA + "1&amp", kA + "1&"},
        DecodeCase {"AmpWithoutSemicolonBeforeLetter", kA + "1&ampx=2", kA + "1&ampx=2"},
        DecodeCase {"LegacyNameBeforeEqualsKept", kA + "1&copy=2", kA + "1&copy=2"},
        DecodeCase {"LegacyNameBeforeAmpersandDecoded", kA + "1&copy&r=2", kA + "1\xC2\xA9&r=2"},
        DecodeCase {"LongestNameWins", kA + "&notin;", kA + "\xE2\x88\x89"},
        DecodeCase {"LegacyPrefixBeforeLetterKept", kA + "&notit;", kA + "&notit;"},
        DecodeCase {"UnknownNameKept", kA + "&bogus;&", kA + "&bogus;&"},
        DecodeCase {"UpperCaseNames", kA + "&AMP;&LT&GT;&QUOT;", kA + "&<>\""},
        DecodeCase {"QuotesAndBrackets", kA + "&lt;&gt;&quot;&apos;", kA + "<>\"'"},
        DecodeCase {"Decimal", kA + "&#38;&#60", kA + "&<"},
        DecodeCase {"Hex", kA + "&#x26;&#X3c;&#x3E", kA + "&<>"},
        DecodeCase {"NumericWithoutDigitsKept", kA + "&#;&#x;&#xg", kA + "&#;&#x;&#xg"},
        DecodeCase {"ZeroIsReplacement", kA + "&#0;", kA + "\xEF\xBF\xBD"},
        DecodeCase {"BeyondUnicodeIsReplacement", kA + "&#x110000;&#99999999999999;",
                    kA + "\xEF\xBF\xBD\xEF\xBF\xBD"},
        DecodeCase {"SurrogateIsReplacement", kA + "&#xD800;", kA + "\xEF\xBF\xBD"},
        DecodeCase {"Windows1252Range", kA + "&#128;&#x9F;&#x81;", kA + "\xE2\x82\xAC\xC5\xB8\xC2\x81"},
        DecodeCase {"Astral", kA + "&#x1F600;", kA + "\xF0\x9F\x98\x80"}),
    RowName<DecodeCase>);

// The URL-parser step comes next. Leading and trailing spaces and control bytes are stripped; the
// explicit length 25 keeps the trailing NUL in the input. Tab, CR and LF are removed anywhere,
// even when they came from a reference. Other control bytes and 0x7F are percent-encoded, inner
// spaces and valid UTF-8 are kept, and each byte of an invalid sequence is encoded on its own.
INSTANTIATE_TEST_SUITE_P(
    UrlParser, DecodedAddresses,
    ::testing::Values(
        DecodeCase {"OuterSpaceAndControlsDropped", std::string(" \t\n\x01https://a.example/ \x1F\x00", 25),
                    "https://a.example/"},
        DecodeCase {"InnerLineBreaksAndTabsRemoved", "https://a.exa\nmple/?q=1\r\n2\t3",
                    "https://a.example/?q=123"},
        DecodeCase {"ReferencedLineBreakRemoved", kA + "1&#10;&#13;&#9;2", kA + "12"},
        DecodeCase {"ControlBytesEncoded", kA + "\x01\x1B[2J&#127;&#1;x", kA + "%01%1B[2J%7F%01x"},
        DecodeCase {"InnerSpacesKept", kA + "a b", kA + "a b"},
        DecodeCase {"Utf8Kept", kA + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                    kA + "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        DecodeCase {"Latin1ByteEncoded", kA + "caf\xE9", kA + "caf%E9"},
        DecodeCase {"OverlongEncoded", kA + "\xC0\xAF", kA + "%C0%AF"},
        DecodeCase {"SurrogateBytesEncoded", kA + "\xED\xA0\x80", kA + "%ED%A0%80"},
        DecodeCase {"CutSequenceEncoded", kA + "\xE2\x82", kA + "%E2%82"},
        DecodeCase {"LoneContinuationEncoded", kA + "\x80x", kA + "%80x"}),
    RowName<DecodeCase>);

// ---- The link to a redirect page ---------------------------------------------------------

struct HrefCase
{
    const char* name;
    // The number of folders between the page and the site folder.
    std::size_t depth;
    // The redirect folder name as given, not yet encoded.
    std::string folder;
    std::string href;
};

void PrintTo(const HrefCase& row, std::ostream* os)
{
    *os << row.name;
}

class RedirectHrefs : public ::testing::TestWithParam<HrefCase>
{
};

TEST_P(RedirectHrefs, LeadFromThePageFolder)
{
    const HrefCase& c = GetParam();
    // RedirectHref adds one "../" per level of depth and percent-encodes the folder with
    // upper-case hex, except letters, digits and ". _ ~ -". It then appends the file name as
    // given.
    EXPECT_EQ(RedirectHref(c.depth, c.folder, "shop-example-0123456789.html"), c.href);
}

INSTANTIATE_TEST_SUITE_P(
    Folders, RedirectHrefs,
    ::testing::Values(
        HrefCase {"SiteFolder", 0, "go", "go/shop-example-0123456789.html"},
        HrefCase {"OneDown", 1, "go", "../go/shop-example-0123456789.html"},
        HrefCase {"ThreeDown", 3, "go", "../../../go/shop-example-0123456789.html"},
        HrefCase {"UnreservedKept", 0, "a.b_c~d-E9", "a.b_c~d-E9/shop-example-0123456789.html"},
        HrefCase {"SpaceEncoded", 1, "my links", "../my%20links/shop-example-0123456789.html"},
        HrefCase {"UrlBytesEncoded", 0, "a#b?c%d&e", "a%23b%3Fc%25d%26e/shop-example-0123456789.html"},
        HrefCase {"QuotesEncoded", 0, "\"'<>`=", "%22%27%3C%3E%60%3D/shop-example-0123456789.html"},
        HrefCase {"Utf8Encoded", 0, "\xC3\xA9", "%C3%A9/shop-example-0123456789.html"}),
    RowName<HrefCase>);

// ---- The redirect page -------------------------------------------------------------------

// The page for an address, its three places filled in.
std::string Page(const std::string& attribute, const std::string& refresh, const std::string& script)
{
    // The address appears three times, each in its own encoding: as HTML in the link's href and
    // text, inside &quot;...&quot; in the refresh's content attribute, and as a JavaScript string
    // in location.replace.
    return "<!DOCTYPE html>\n"
           "<html>\n"
           "<head>\n"
           "<meta charset=\"utf-8\">\n"
           "<meta name=\"robots\" content=\"noindex, nofollow\">\n"
           "<meta http-equiv=\"refresh\" content=\"0; url=&quot;"
        + refresh
        + "&quot;\">\n"
          "<script>location.replace(\""
        + script
        + "\");</script>\n"
          "<title>Redirecting</title>\n"
          "</head>\n"
          "<body>\n"
          "<p><a href=\""
        + attribute + "\" rel=\"nofollow sponsored\">" + attribute
        + "</a></p>\n"
          "</body>\n"
          "</html>\n";
}

TEST(RedirectPage, ForwardsAtOnceAndShowsAPlainLink)
{
    EXPECT_EQ(RedirectPageText("https://shop.example/item.php?id=7&amp;ref=42"),
              "<!DOCTYPE html>\n"
              "<html>\n"
              "<head>\n"
              "<meta charset=\"utf-8\">\n"
              "<meta name=\"robots\" content=\"noindex, nofollow\">\n"
              "<meta http-equiv=\"refresh\" content=\"0; "
              "url=&quot;https://shop.example/item.php?id=7&amp;ref=42&quot;\">\n"
              "<script>location.replace(\"https://shop.example/item.php?id=7\\u0026ref=42\");</script>\n"
              "<title>Redirecting</title>\n"
              "</head>\n"
              "<body>\n"
              "<p><a href=\"https://shop.example/item.php?id=7&amp;ref=42\" rel=\"nofollow sponsored\">"
              "https://shop.example/item.php?id=7&amp;ref=42</a></p>\n"
              "</body>\n"
              "</html>\n");
}

struct PageCase
{
    const char* name;
    std::string raw;
    std::string attribute; // the address in the link (href and text)
    std::string refresh; // inside the refresh's quotes
    std::string script; // inside the script's string
};

void PrintTo(const PageCase& row, std::ostream* os)
{
    *os << row.name;
}

class HostileRedirectPages : public ::testing::TestWithParam<PageCase>
{
};

TEST_P(HostileRedirectPages, KeepTheAddressInItsPlace)
{
    const PageCase& c = GetParam();
    EXPECT_EQ(RedirectPageText(c.raw), Page(c.attribute, c.refresh, c.script));
}

const std::string kLong(100000, '<');
const std::string kLongAttribute = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "&lt;";
    return text;
}();
const std::string kLongScript = [] {
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "\\u003C";
    return text;
}();

INSTANTIATE_TEST_SUITE_P(
    Addresses, HostileRedirectPages,
    ::testing::Values(
        PageCase {"Quotes", kA + "\"x\"&#39;y'", kA + "&quot;x&quot;&#39;y&#39;", kA + "%22x%22&#39;y&#39;",
                  kA + "\\\"x\\\"'y'"},
        PageCase {"ScriptEnd", kA + "&lt;/script&gt;<!--</SCRIPT >",
                  kA + "&lt;/script&gt;&lt;!--&lt;/SCRIPT &gt;",
                  kA + "&lt;/script&gt;&lt;!--&lt;/SCRIPT &gt;",
                  kA + "\\u003C/script\\u003E\\u003C!--\\u003C/SCRIPT \\u003E"},
        PageCase {"Markup", kA + "1\n<b onmouseover=x>&#13;&#10;2", kA + "1&lt;b onmouseover=x&gt;2",
                  kA + "1&lt;b onmouseover=x&gt;2", kA + "1\\u003Cb onmouseover=x\\u003E2"},
        PageCase {"LineSeparators", kA + "\xE2\x80\xA8&#x2029;", kA + "\xE2\x80\xA8\xE2\x80\xA9",
                  kA + "\xE2\x80\xA8\xE2\x80\xA9", kA + "\\u2028\\u2029"},
        PageCase {"ControlBytes", kA + "\x01\x1B[2J&#127;", kA + "%01%1B[2J%7F", kA + "%01%1B[2J%7F",
                  kA + "%01%1B[2J%7F"},
        PageCase {"Backslashes", kA + "\\\"\\", kA + "\\&quot;\\", kA + "\\%22\\", kA + "\\\\\\\"\\\\"},
        PageCase {"Ampersands", kA + "1&amp;amp;r=2&", kA + "1&amp;amp;r=2&amp;", kA + "1&amp;amp;r=2&amp;",
                  kA + "1\\u0026amp;r=2\\u0026"},
        PageCase {"VeryLong", kA + kLong, kA + kLongAttribute, kA + kLongAttribute, kA + kLongScript}),
    RowName<PageCase>);

// Whatever byte an address holds, raw or as a reference, the page keeps its shape: its 13
// lines, its own tags alone (no other "<"), one script end.
TEST(HostileRedirectPages, NoByteBreaksOut)
{
    // The page for an ordinary address, used as the baseline for the counts.
    const std::string plain = RedirectPageText("https://a.example/");
    // Each search resumes one byte after the last hit, so overlapping matches are counted too.
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    for (int byte = 0; byte < 256; ++byte) {
        // Each byte value appears both raw and as a decimal reference, so the decoding and
        // escaping of both forms are checked.
        const std::string raw = "https://a.example/?q=" + std::string(1, static_cast<char>(byte)) + "&#"
            + std::to_string(byte) + ";";
        std::string page = RedirectPageText(raw);
        EXPECT_EQ(count(page, "\n"), count(plain, "\n")) << byte;
        // Equal counts of lines and "<" mean that no byte added a line, a tag or a comment opener.
        EXPECT_EQ(count(page, "<"), count(plain, "<")) << byte;
        // ASCII lower-casing lets "</SCRIPT" be counted in any case. Exactly one match leaves only
        // the page's own closing tag.
        std::transform(page.begin(), page.end(), page.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        EXPECT_EQ(count(page, "</script"), 1u) << byte;
    }
}

TEST(RedirectPage, ScriptStringEscapesEveryControlByte)
{
    EXPECT_EQ(EscapeScriptString(std::string("\x00\x01\x1F\x7F\t\n", 6)),
              "\\u0000\\u0001\\u001F\\u007F\\u0009\\u000A");
    // A lone E2 80 is no separator and stays.
    EXPECT_EQ(EscapeScriptString("\xE2\x80\xA7\xE2\x80"), "\xE2\x80\xA7\xE2\x80");
}

// ---- Rules -------------------------------------------------------------------------------

struct RuleCase
{
    const char* name;
    std::string folder;
    std::string raw;
    std::string redirects; // the _redirects line
    std::string htaccess; // the .htaccess line
};

void PrintTo(const RuleCase& row, std::ostream* os)
{
    *os << row.name;
}

class RulesLines : public ::testing::TestWithParam<RuleCase>
{
};

TEST_P(RulesLines, AreOneLineOfThreeFields)
{
    const RuleCase& c = GetParam();
    // RulesLine writes the same name and address in each rules file's format. An empty string
    // means no rule.
    EXPECT_EQ(RulesLine(RulesFile::Redirects, c.folder, "x-0123456789.html", c.raw), c.redirects);
    EXPECT_EQ(RulesLine(RulesFile::Htaccess, c.folder, "x-0123456789.html", c.raw), c.htaccess);
}

// The address is decoded first, so &amp; becomes &. Spaces, control bytes and backslashes, raw or
// referenced, are then percent-encoded, and a referenced line break is removed, so the injected
// text stays inside the one address field instead of starting a second rule. The folder is encoded
// as in hrefs. A scheme-relative address gets an empty line, which means no rule, as the run
// test's _redirects shows.
INSTANTIATE_TEST_SUITE_P(
    Addresses, RulesLines,
    ::testing::Values(
        RuleCase {"Plain", "go", "https://shop.example/item.php?id=7&amp;ref=42",
                  "/go/x-0123456789.html  https://shop.example/item.php?id=7&ref=42  302",
                  "Redirect 302 /go/x-0123456789.html https://shop.example/item.php?id=7&ref=42"},
        RuleCase {"SpacesEncoded", "go", kA + "a b&#32;c", "/go/x-0123456789.html  " + kA + "a%20b%20c  302",
                  "Redirect 302 /go/x-0123456789.html " + kA + "a%20b%20c"},
        RuleCase {"NoSecondRule", "go", kA + "1&#10;Redirect 302 /x https://evil.example/",
                  "/go/x-0123456789.html  " + kA + "1Redirect%20302%20/x%20https://evil.example/  302",
                  "Redirect 302 /go/x-0123456789.html " + kA
                      + "1Redirect%20302%20/x%20https://evil.example/"},
        RuleCase {"ControlsEncoded", "go", kA + "&#11;&#12;\x01x",
                  "/go/x-0123456789.html  " + kA + "%0B%0C%01x  302",
                  "Redirect 302 /go/x-0123456789.html " + kA + "%0B%0C%01x"},
        RuleCase {"BackslashEncoded", "go", kA + "a\\", "/go/x-0123456789.html  " + kA + "a%5C  302",
                  "Redirect 302 /go/x-0123456789.html " + kA + "a%5C"},
        RuleCase {"FolderEncoded", "my links", "https://a.example/",
                  "/my%20links/x-0123456789.html  https://a.example/  302",
                  "Redirect 302 /my%20links/x-0123456789.html https://a.example/"},
        RuleCase {"NoSchemeNoRule", "go", "//a.example/?q=1", "", ""}),
    RowName<RuleCase>);

struct BlockCase
{
    const char* name;
    std::string existing;
    // The rule lines to place in the block, in order.
    std::vector<std::string> lines;
    std::string result;
};

void PrintTo(const BlockCase& row, std::ostream* os)
{
    *os << row.name;
}

class RulesBlocks : public ::testing::TestWithParam<BlockCase>
{
};

TEST_P(RulesBlocks, KeepTheRestOfTheFile)
{
    const BlockCase& c = GetParam();
    std::string problem;
    // WithRulesBlock returns the new file text, or nullopt with a message in problem. On success
    // problem stays empty.
    const std::optional<std::string> text = WithRulesBlock(c.existing, c.lines, problem);
    ASSERT_TRUE(text) << problem;
    EXPECT_EQ(*text, c.result);
    EXPECT_EQ(problem, "");
}

const std::string kBegin = "# BEGIN Linkveil redirects";
const std::string kEnd = "# END Linkveil redirects";

// The given lines go between the two marker lines. A file without a block gets one at its end,
// after a missing final line break is added. A file with a block has only that block replaced, and
// the rest is kept byte for byte. The line ending is taken from the file. Markers with trailing
// blanks are still found but are written back without them. With no lines, an existing block is
// emptied and a missing block is not added. Lines with other spacing or case are ordinary text,
// not markers.
INSTANTIATE_TEST_SUITE_P(
    Files, RulesBlocks,
    ::testing::Values(BlockCase {"NewFile", "", {"r1", "r2"}, kBegin + "\nr1\nr2\n" + kEnd + "\n"},
                      BlockCase {"AddedAtTheEnd",
                                 "RewriteEngine On\n",
                                 {"r1"},
                                 "RewriteEngine On\n" + kBegin + "\nr1\n" + kEnd + "\n"},
                      BlockCase {"AddedAfterALastLineWithoutBreak",
                                 "ErrorDocument 404 /404.html",
                                 {"r1"},
                                 "ErrorDocument 404 /404.html\n" + kBegin + "\nr1\n" + kEnd + "\n"},
                      BlockCase {"ReplacedInPlace",
                                 "A\n" + kBegin + "\nold1\nold2\n" + kEnd + "\nB\n",
                                 {"r1"},
                                 "A\n" + kBegin + "\nr1\n" + kEnd + "\nB\n"},
                      BlockCase {"CrLfFileGetsCrLf",
                                 "A\r\nB\r\n",
                                 {"r1"},
                                 "A\r\nB\r\n" + kBegin + "\r\nr1\r\n" + kEnd + "\r\n"},
                      BlockCase {"CrLfBlockReplaced",
                                 "A\r\n" + kBegin + "\r\nold\r\n" + kEnd + "\r\nB",
                                 {"r1", "r2"},
                                 "A\r\n" + kBegin + "\r\nr1\r\nr2\r\n" + kEnd + "\r\nB"},
                      BlockCase {"MarkersWithTrailingBlanks",
                                 "A\n" + kBegin + " \t\nold\n" + kEnd + "  \n",
                                 {"r1"},
                                 "A\n" + kBegin + "\nr1\n" + kEnd + "\n"},
                      BlockCase {"EndAtTheVeryEnd",
                                 "A\n" + kBegin + "\nold\n" + kEnd,
                                 {"r1"},
                                 "A\n" + kBegin + "\nr1\n" + kEnd + "\n"},
                      BlockCase {"NothingToAddNoBlock", "A\n", {}, "A\n"},
                      BlockCase {"NothingToAddBlockEmptied",
                                 "A\n" + kBegin + "\nold\n" + kEnd + "\nB\n",
                                 {},
                                 "A\n" + kBegin + "\n" + kEnd + "\nB\n"},
                      BlockCase {"MarkerLikeLinesKept",
                                 "#  BEGIN Linkveil redirects\n# begin linkveil redirects\n",
                                 {"r1"},
                                 "#  BEGIN Linkveil redirects\n# begin linkveil redirects\n" + kBegin
                                     + "\nr1\n" + kEnd + "\n"}),
    RowName<BlockCase>);

struct DamagedBlockCase
{
    const char* name;
    std::string existing;
    std::string problem;
};

void PrintTo(const DamagedBlockCase& row, std::ostream* os)
{
    *os << row.name;
}

class DamagedRulesBlocks : public ::testing::TestWithParam<DamagedBlockCase>
{
};

TEST_P(DamagedRulesBlocks, AreRefused)
{
    std::string problem;
    EXPECT_EQ(WithRulesBlock(GetParam().existing, {"r1"}, problem), std::nullopt);
    EXPECT_EQ(problem, GetParam().problem);
}

// A BEGIN with no END after it is reported without a line number. The other messages give the
// line, counted from 1, of the marker that breaks the order.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedRulesBlocks,
    ::testing::Values(
        DamagedBlockCase {
            "BeginWithoutEnd", "A\n" + kBegin + "\nold\n",
            "\"# BEGIN Linkveil redirects\" without a \"# END Linkveil redirects\" line after it"},
        DamagedBlockCase {
            "EndWithoutBegin", "A\n" + kEnd + "\n",
            "line 2: \"# END Linkveil redirects\" without a \"# BEGIN Linkveil redirects\" line before it"},
        DamagedBlockCase {
            "EndBeforeBegin", kEnd + "\n" + kBegin + "\n",
            "line 1: \"# END Linkveil redirects\" without a \"# BEGIN Linkveil redirects\" line before it"},
        DamagedBlockCase {"TwoBlocks", kBegin + "\n" + kEnd + "\n" + kBegin + "\n" + kEnd + "\n",
                          "line 3: a second \"# BEGIN Linkveil redirects\" line"},
        DamagedBlockCase {
            "TwoEnds", kBegin + "\n" + kEnd + "\n" + kEnd + "\n",
            "line 3: \"# END Linkveil redirects\" without a \"# BEGIN Linkveil redirects\" line before it"}),
    RowName<DamagedBlockCase>);

} // namespace
} // namespace linkveil
