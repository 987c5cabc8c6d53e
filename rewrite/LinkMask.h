#pragma once
// Link masking engine: gives every affiliate anchor of a page text status-bar handlers
// that show only a short address. Plain C++17 on 8-bit page text; no Qt, no I/O.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace linkveil {

// What the caller knows about the page beyond its text, and the opt-in link modes. With
// none of the modes set, the pass gives exactly the handlers and nothing more.
struct PassOptions
{
    // The page is PHP source (its name ends in ".php", any case): anchors inside PHP
    // code and tags that hold "<?" are left alone, so the PHP still parses.
    bool php = false;
    // The href becomes the short address; the full one is kept in data-lv-href and put
    // back by inline handlers at the moment the link is used.
    bool shortLinks = false;
    // "sponsored" is added to the anchor's rel.
    bool sponsored = false;
    // Redirect links when set: called once per taken anchor whose full address (the href
    // value as written) is absolute (http:, https:, //); returns the href value that
    // replaces it, already safe in any quote style, or std::nullopt to leave the href as
    // it is. A value holding white space, a quote, "<", ">" or "`" is refused.
    std::function<std::optional<std::string>(std::string_view fullAddress)> redirect = nullptr;
};

// Rewrites the page text in place and returns the number of anchor tags rewritten.
// The text is unchanged when the result is 0. Pages must be under 4 GB (positions fit
// 32 bits); a longer one throws std::length_error and is left as it is.
int LinkMaskPass(std::string& page, const PassOptions& options = {});

} // namespace linkveil
