#pragma once
// Page texts made to trip the link masking engines: dense mixes of the pieces the
// rules look at (anchor starts, separators and high bytes, "href=", quotes, ">", "?",
// "/", comment and script markers, script ends in every form, PHP block markers, values
// with a ">" inside quotes, "onmouseover", what the link modes read and write: rel
// values, click handlers, their blocks, the default handlers; and tags holding markup in
// their values, text elements and their ends). Shared by the differential
// test and the fuzz target, which feeds its own bytes in as the choices.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace linkveil::testing {

inline constexpr std::string_view kPagePieces[] = {
    "<a",
    "<A",
    "<a ",
    "<A\t",
    " ",
    "\t",
    "\r\n",
    "\n",
    "\x01",
    "\x80",
    "\xe9",
    "\xff",
    "href=",
    "HREF=",
    "HrEf =",
    "href",
    "=",
    "\"",
    "'",
    ">",
    "<",
    "?",
    "/",
    "//",
    "a",
    "x",
    "http://www.example.com",
    "http://ab",
    "go.php?id=7",
    "<!--",
    "-->",
    "<!-->",
    "--",
    "-",
    "!",
    "<script",
    "<SCRIPT>",
    "<script>",
    "</script>",
    "</script",
    "</SCRIPT>",
    "script",
    "onmouseover",
    "onMouseOver=",
    "\\",
    "&",
    "0123456789",
    "<a href=\"",
    "<a href=x?y>",
    "<a href='http://www.example.com/p?q=1'>",
    std::string_view("\0", 1),
    // Later shapes: PHP block markers, script ends as browsers read them, values with a
    // ">" in quotes, values opened by "=" and a quote.
    "<?",
    "?>",
    "<?php ",
    "<?=",
    "</script ",
    "</SCRIPT\t",
    "</script\n",
    "</script\f",
    "</script\r",
    "</script/",
    "</ScRiPt ",
    "\f",
    "\v",
    "=\"",
    "='",
    " title=\"1 > 0\"",
    "<a =\"",
    "= \"",
    // Link modes: rel values, own handlers, their blocks, and tags that already end with
    // the default handlers for their own href.
    " rel=\"nofollow\"",
    " REL='Sponsored'",
    " rel=",
    "sponsored",
    "data-lv-",
    " onclick=\"f()\"",
    " onMouseDown=",
    "https:",
    "//x.example/",
    "<a href=x?y",
    "<a href=\"http://www.example.com/p?q=1\"",
    " onMouseOver=\"window.status='x';return true;\" onMouseOut=\"window.status=' ';return true;\">",
    " onMouseOver=\"window.status='http://www.example.com';return true;\" onMouseOut=\"window.status=' "
    "';return "
    "true;\">",
    " data-lv-href=\"",
    "\"http://a.example/b?c\"",
    "onMouseOut",
    // Tags that hold what looks like markup, and text elements: start tags in any case,
    // self-closed, with attributes, and end tags in every form a browser takes.
    "<div title=\"",
    "<div data-content='<a href=\"http://t.example/?b=2\">t</a>'>",
    "<p ",
    "</p>",
    "</b",
    "<textarea>",
    "<TEXTAREA rows=2>",
    "</textarea>",
    "</TextArea ",
    "<title>",
    "<title/>",
    "</title>",
    "<style>",
    "</style\t",
    "<xmp>",
    "</xmp/",
    "<iframe srcdoc=\"",
    "</iframe>",
    "<noembed>",
    "</noembed>",
    "<noframes>",
    "</noframes>",
    "<plaintext>",
    "<svg>",
    "textarea",
};
inline constexpr std::size_t kPieceCount = sizeof(kPagePieces) / sizeof(kPagePieces[0]);
static_assert(2 * kPieceCount <= 256, "a choice byte picks a piece, at twice the weight, or a raw byte");

// The pieces before the script end forms, PHP markers and quoted ">" values: pages made
// of these alone rarely hold the shapes the later rules read.
inline constexpr std::size_t kEarlierPieceCount = 51;
static_assert(kPagePieces[kEarlierPieceCount] == "<?");

// Appends one piece per choice byte, from the first `pieces` pieces; choices beyond the
// pieces add that raw byte.
inline std::string PageFromChoices(std::string_view choices, std::size_t pieces = kPieceCount)
{
    std::string page;
    for (unsigned char c : choices) {
        if (c < pieces)
            page += kPagePieces[c];
        else if (c < 2 * pieces)
            page += kPagePieces[c - pieces]; // twice the weight for the pieces
        else
            page += static_cast<char>(c);
    }
    return page;
}

// A small deterministic generator (xorshift), so a failing seed reproduces anywhere.
class Choices
{
public:
    explicit Choices(std::uint64_t seed)
        : m_state(seed * 0x9E3779B97F4A7C15ull + 1)
    {
    }

    std::uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<std::uint32_t>(m_state >> 16);
    }

    // A page of up to maxPieces choices, drawn mostly from a few pieces so that
    // markers pile up the way they do in real trouble.
    std::string Page(std::size_t maxPieces, std::size_t pieces = kPieceCount)
    {
        const std::size_t n = Next() % (maxPieces + 1);
        unsigned char palette[6];
        for (unsigned char& p : palette)
            p = static_cast<unsigned char>(Next() % pieces);
        std::string choices;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t r = Next();
            choices
                += (r % 4 != 0) ? static_cast<char>(palette[(r >> 2) % 6]) : static_cast<char>(Next() % 256);
        }
        return PageFromChoices(choices, pieces);
    }

private:
    std::uint64_t m_state;
};

} // namespace linkveil::testing
