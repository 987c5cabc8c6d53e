/*
 * Checks the help page's template byte by byte, the page BuildHelpPage makes from it, EscapeHtml,
 * and the embedded picture. The template tests look at encoding, length, the three %s slots, fixed
 * markup and the order of sections. The HelpPageWithLink table fills the slots with awkward links
 * and checks that turning each filled anchor back into <A HREF="%s"> restores the template. Count,
 * Hrefs and Unescape are small text helpers for these checks, and the picture test walks the GIF's
 * blocks by hand.
 */
#include "partner/HelpPage.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace linkveil::help;

namespace {

// The search restarts one past each match, so overlapping matches count: "%%" occurs twice in
// "%%%".
std::size_t Count(std::string_view text, std::string_view what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The values of every href="..." in the page, in order (case-insensitive attribute name).
std::vector<std::string> Hrefs(const std::string& page)
{
    std::vector<std::string> values;
    // Only the copy is lower-cased, to find the attribute in either case. Lowering ASCII keeps
    // every offset, so the value is cut from the original page.
    std::string lower = page;
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    for (std::size_t at = lower.find("href=\""); at != std::string::npos;
         at = lower.find("href=\"", at + 1)) {
        // 6 is the length of href="; the value runs to the next double quote, which an escaped
        // link cannot contain.
        const std::size_t start = at + 6;
        values.push_back(page.substr(start, page.find('"', start) - start));
    }
    return values;
}

std::string Unescape(std::string text)
{
    const std::pair<const char*, const char*> entities[]
        = {{"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
    for (const auto& [entity, plain] : entities) {
        // Searching again from one past the replacement skips the single character just put in.
        for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), plain);
    }
    return text;
}

TEST(HelpPageTemplate, isAsciiWithCrLfLinesOnly)
{
    const std::string_view page = HelpPageTemplate();
    for (std::size_t i = 0; i < page.size(); ++i) {
        const auto c = static_cast<unsigned char>(page[i]);
        ASSERT_LT(c, 0x80) << "offset " << i;
        // Every CR must be followed by LF and every LF preceded by CR, so all line ends are CRLF.
        if (c == '\r') {
            ASSERT_TRUE(i + 1 < page.size() && page[i + 1] == '\n') << "lone CR at " << i;
        }
        if (c == '\n') {
            ASSERT_TRUE(i > 0 && page[i - 1] == '\r') << "lone LF at " << i;
        }
        ASSERT_TRUE(c >= 0x20 || c == '\r' || c == '\n') << "control byte at " << i;
    }
}

TEST(HelpPageTemplate, beginsWithAnEmptyLineAndEndsWithoutOne)
{
    const std::string_view page = HelpPageTemplate();
    // The first 8 bytes are an empty CRLF line and <HTML>.
    EXPECT_EQ(page.substr(0, 8), "\r\n<HTML>");
    ASSERT_GE(page.size(), 7u);
    EXPECT_EQ(page.substr(page.size() - 7), "</HTML>");
    EXPECT_GT(page.size(), 6000u);
    EXPECT_LT(page.size(), 7000u);
}

TEST(HelpPageTemplate, hasThreeSlotsAndNoOtherPercent)
{
    const std::string_view page = HelpPageTemplate();
    // With no other percent sign in the template, the count of %s is exactly the number of slots
    // the link fills.
    EXPECT_EQ(Count(page, "%"), 3u);
    EXPECT_EQ(Count(page, "%s"), 3u);
    // Each slot is the whole value of a link's address.
    EXPECT_EQ(Count(page, "<A HREF=\"%s\">"), 3u);
}

TEST(HelpPageTemplate, carriesTheLayoutOfThePage)
{
    const std::string page(HelpPageTemplate());
    for (const char* literal : {
             "<TITLE>Linkveil</TITLE>",
             "<BODY BGCOLOR=\"#e0e0e0\">",
             "<TABLE WIDTH=\"700\" BGCOLOR=\"#ffffff\" BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\">",
             "<TABLE WIDTH=\"610\" BORDER=\"0\" CELLPADDING=\"0\" CELLSPACING=\"0\">",
             "<FONT FACE=\"Arial\">",
             "<FONT COLOR=\"#b00000\" SIZE=\"6\">Linkveil</FONT>",
             "<TABLE WIDTH=\"400\" CELLPADDING=\"8\" CELLSPACING=\"0\" STYLE=\"border: 3px solid #000000\">",
             "<B><A HREF=\"%s\"><FONT SIZE=\"2\">Click here for full details</FONT></A></B>",
         })
        EXPECT_NE(page.find(literal), std::string::npos) << literal;
    EXPECT_EQ(Count(page, "<A HREF=\"%s\"><FONT COLOR=\"#000080\">Click Here For Full Details</FONT></A>"),
              2u);
}

TEST(HelpPageTemplate, hasTheFourSectionsInOrder)
{
    const std::string page(HelpPageTemplate());
    const char* headings[]
        = {"WHAT DOES LINKVEIL DO?", "HOW TO USE LINKVEIL", "MAKE MONEY FROM THIS SOFTWARE",
           "CLOAK YOUR AFFILIATE LINKS FOR INCREASED COMMISSIONS"};
    std::size_t previous = 0;
    for (const char* heading : headings) {
        const std::string opening
            = std::string("<BR><BR><BR><BR>\r\n<CENTER><B><FONT COLOR=\"#b00000\" SIZE=\"3\">") + heading
            + "</FONT></B></CENTER>\r\n<FONT COLOR=\"#000000\" SIZE=\"2\">";
        // Each heading opens with four line breaks and a centred red title, followed by the body
        // font.
        const std::size_t at = page.find(opening);
        ASSERT_NE(at, std::string::npos) << heading;
        EXPECT_GT(at, previous) << heading;
        previous = at;
    }
    // The first two full-details links close sections 3 and 4; the boxed offer comes last.
    const std::size_t money = page.find(headings[2]);
    const std::size_t cloak = page.find(headings[3]);
    const std::size_t box = page.find("<TABLE WIDTH=\"400\"");
    const std::size_t first = page.find("%s");
    const std::size_t second = page.find("%s", first + 1);
    const std::size_t third = page.find("%s", second + 1);
    // The slots fall after section 3, after section 4 and inside the boxed table, in that order.
    EXPECT_TRUE(money < first && first < cloak && cloak < second && second < box && box < third);
}

TEST(HelpPageTemplate, demonstratesTheLinkBeforeAndAfter)
{
    const std::string page(HelpPageTemplate());
    const std::string address = "http://www.bestsales.example/affiliates.php?id=12345";
    EXPECT_NE(page.find("<A HREF=\"" + address + "\">click here</A>"), std::string::npos);
    // Lower-case handler names and an empty mouse-out text, unlike what the program inserts.
    EXPECT_NE(page.find("<A HREF=\"" + address
                        + "\" onmouseover=\"window.status='http://www.bestsales.example';return true;\" "
                          "onmouseout=\"window.status='';return true;\">click here</A>"),
              std::string::npos);
    // The search is case-sensitive: the mixed-case handler name appears only as bold text, never
    // as an attribute.
    EXPECT_EQ(page.find("onMouseOver="), std::string::npos);
    EXPECT_NE(page.find("<B>\"OnMouseOver\"</B>"), std::string::npos);
    for (const char* name :
         {"<B>\"Select File\"</B>", "<B>\"Process entire web site\"</B>", "<B>\"Update\"</B>"})
        EXPECT_NE(page.find(name), std::string::npos) << name;
}

TEST(HelpPageTemplate, closingLineNamesTheVersion)
{
    const std::string page(HelpPageTemplate());
    EXPECT_NE(
        page.find("<CENTER><FONT COLOR=\"#000000\" SIZE=\"2\">Linkveil 1.0 - Copyright Quorvane Software. "
                  "Thank you for using Linkveil.</FONT></CENTER>\r\n"),
        std::string::npos);
    EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder left in the page";
}

TEST(HelpPageTemplate, namesOnlyAddressesUnderTheReservedDomain)
{
    for (const std::string& href : Hrefs(std::string(HelpPageTemplate()))) {
        if (href == "%s")
            continue;
        const std::string host = href.substr(7, href.find('/', 7) - 7);
        EXPECT_EQ(href.rfind("http://", 0), 0u) << href;
        // The last 8 characters of the host must be .example.
        EXPECT_EQ(host.substr(host.size() - 8), ".example") << href;
    }
}

struct LinkCase
{
    const char* name;
    std::string link;
};

class HelpPageWithLink : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(HelpPageWithLink, holdsTheLinkInEachSlot)
{
    const std::string& link = GetParam().link;
    const std::string page = BuildHelpPage(link);
    const std::string_view pageTemplate = HelpPageTemplate();
    const std::string escaped = EscapeHtml(link);
    // Each of the three %s slots loses its 2 bytes and gains the escaped link, so for the link x
    // the page is the template's size minus 3.
    EXPECT_EQ(page.size(), pageTemplate.size() - 6 + 3 * escaped.size());
    EXPECT_EQ(page.substr(0, 2), "\r\n");

    // The template's own links, then the partner link three times, as its target exactly.
    std::vector<std::string> slots;
    for (const std::string& href : Hrefs(page)) {
        // A target counts as a slot only if it is the escaped link and unescapes to the link
        // itself.
        if (href == escaped && Unescape(href) == link)
            slots.push_back(href);
    }
    EXPECT_EQ(slots.size(), 3u);
    // Equal counts show that the link, even one with a quote, adds no href of its own.
    EXPECT_EQ(Hrefs(page).size(), Hrefs(std::string(pageTemplate)).size());
    // Nothing but the slots differs from the template.
    std::string back = page;
    const std::string filled = "<A HREF=\"" + escaped + "\">";
    // Putting %s back into each filled anchor must give the template byte for byte.
    for (std::size_t at = back.find(filled); at != std::string::npos; at = back.find(filled, at + 1))
        back.replace(at, filled.size(), "<A HREF=\"%s\">");
    EXPECT_EQ(back, pageTemplate);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HelpPageWithLink,
    ::testing::Values(LinkCase {"defaultLink", "http://www.quorvane.example/linkveil/"},
                      LinkCase {"oneCharacter", "x"},
                      LinkCase {"patternLink", "http://www.ambergate.example/affiliates/t.php?rid=-7"},
                      LinkCase {"percentSigns", "http://www.reseller.example/?a=%s%d%%"},
                      LinkCase {"quoteCannotEndTheAttribute", "http://x.example/\" onmouseover=\"alert(1)"},
                      LinkCase {"markupStaysText", "http://x.example/?a=<script>b</script>&c=1"},
                      LinkCase {"longAddress", std::string(799, 'a')}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST(HelpPage, plainLinkMakesTemplateMinusSixPlusThreeN)
{
    for (const std::size_t n : {0u, 1u, 37u, 799u}) {
        const std::string link(n, 'k');
        // With n = 0 the page is 6 bytes shorter than the template, and every k adds 3 bytes.
        EXPECT_EQ(BuildHelpPage(link).size(), HelpPageTemplate().size() - 6 + 3 * n) << n;
    }
}

TEST(HelpPage, escapesTheFourMarkupCharacters)
{
    // Single quotes and percent signs pass through unchanged; & is escaped too, so an entity
    // already in the link becomes plain text.
    EXPECT_EQ(EscapeHtml("a&b\"c<d>e'f%g"), "a&amp;b&quot;c&lt;d&gt;e'f%g");
    EXPECT_EQ(EscapeHtml("&amp;"), "&amp;amp;");
    EXPECT_EQ(EscapeHtml(""), "");
    const std::string quoted = BuildHelpPage("http://x.example/\"><b>bold</b>");
    EXPECT_EQ(quoted.find("<b>bold</b>"), std::string::npos);
    EXPECT_EQ(Count(quoted, "http://x.example/&quot;&gt;&lt;b&gt;bold&lt;/b&gt;"), 3u);
}

std::uint16_t Little16(std::string_view bytes, std::size_t at)
{
    // GIF numbers are little-endian: the low byte comes first.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at])
                                      | static_cast<unsigned char>(bytes[at + 1]) << 8);
}

TEST(HelpPicture, isOneGif89aImageOf409By189With256Colours)
{
    const std::string_view gif = HelpPicture();
    // 13 bytes of header and screen descriptor, 768 of colour table for 256 RGB entries, a 10-byte
    // image descriptor and at least 2 more.
    ASSERT_GT(gif.size(), 13u + 768u + 10u + 2u);
    EXPECT_EQ(gif.substr(0, 6), "GIF89a");
    EXPECT_EQ(Little16(gif, 6), 409);
    EXPECT_EQ(Little16(gif, 8), 189);
    const auto packed = static_cast<unsigned char>(gif[10]);
    EXPECT_TRUE(packed & 0x80) << "no global colour table";
    // The low three bits give the table size as 2 to the power of the value plus one, so 7 gives
    // 256.
    EXPECT_EQ(packed & 0x07, 7) << "the global table does not hold 256 colours";

    // Walk the blocks after the table: exactly one image, not interlaced, then the trailer.
    std::size_t at = 13 + 768;
    int images = 0;
    while (at < gif.size() && gif[at] != ';') {
        if (gif[at] == '!') { // extension: label, then sub-blocks
            at += 2;
        } else if (gif[at] == ',') {
            // An image descriptor: left and top at offsets 1 and 3, width and height at 5 and 7,
            // and the flags byte at 9.
            ++images;
            ASSERT_LE(at + 10, gif.size());
            EXPECT_EQ(Little16(gif, at + 1), 0);
            EXPECT_EQ(Little16(gif, at + 3), 0);
            EXPECT_EQ(Little16(gif, at + 5), 409);
            EXPECT_EQ(Little16(gif, at + 7), 189);
            const auto imagePacked = static_cast<unsigned char>(gif[at + 9]);
            EXPECT_EQ(imagePacked & 0x40, 0) << "interlaced";
            EXPECT_EQ(imagePacked & 0x80, 0) << "local colour table";
            at += 10 + 1; // descriptor, LZW minimum code size
        } else {
            FAIL() << "unexpected block " << int(gif[at]) << " at " << at;
        }
        // Each sub-block starts with its length byte; a zero length ends the run.
        while (at < gif.size() && gif[at] != 0)
            at += 1 + static_cast<unsigned char>(gif[at]);
        ++at; // block terminator
    }
    EXPECT_EQ(images, 1);
    // The loop stops at the trailer, so at must be the index of the last byte.
    ASSERT_EQ(at, gif.size() - 1) << "data after the trailer, or no trailer";
    EXPECT_EQ(gif.back(), ';');
}

} // namespace
