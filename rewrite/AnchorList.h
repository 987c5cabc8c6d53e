#pragma once
// The affiliate links of a page as the link pass sees them, for listing without writing.
// Plain C++17 on 8-bit page text; no Qt, no I/O.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace linkveil {

enum class AnchorState {
    Plain, // the pass would rewrite it
    Masked, // it carries the handlers only
    ShortLink, // its href is the short address; the full one is in the tag
    Redirect, // its href leads to a redirect page
    InComment, // left alone: inside a comment
    InScript, // left alone: inside a script
    InPhp, // left alone: inside PHP code or a tag holding "<?"
    InText, // left alone: in the text of a text element (textarea, title, style, ...)
    InTag, // left alone: inside another tag
    QuotedTagEnd, // left alone: its first ">" lies inside a quoted value
    OwnHandler, // left alone: it has a mouse-over handler of someone else's
};

// "plain", "masked", "short-link", "redirect", "comment", "script", "php", "in-text",
// "in-tag", "quoted-gt", "own-handler".
std::string_view AnchorStateName(AnchorState state);

struct AnchorRecord
{
    std::size_t offset = 0; // of the "<" of "<a"
    std::size_t line = 0; // 1 + the number of LF before offset
    AnchorState state = AnchorState::Plain;
    std::string shortAddress; // as the handlers show it (or would)
    std::string fullAddress; // the href value as written; a redirect link's href as written
};

struct ListOptions
{
    bool php = false; // the page is PHP source
};

// Every anchor whose href holds a query (not as its first byte), and every anchor the pass
// has processed, in page order. Linear in the page's length.
std::vector<AnchorRecord> ListAnchors(std::string_view page, const ListOptions& options = {});

} // namespace linkveil
