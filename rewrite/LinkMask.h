#pragma once
// Link masking engine: gives every affiliate anchor of a page text status-bar handlers
// that show only a short address. Plain C++17 on 8-bit page text; no Qt, no I/O.

#include <string>

namespace linkveil {

// What the caller knows about the page beyond its text.
struct PassOptions
{
    // The page is PHP source (its name ends in ".php", any case): anchors inside PHP
    // code and tags that hold "<?" are left alone, so the PHP still parses.
    bool php = false;
};

// Rewrites the page text in place and returns the number of anchor tags rewritten.
// The text is unchanged when the result is 0. Pages must be under 4 GB (positions fit
// 32 bits); a longer one throws std::length_error and is left as it is.
int LinkMaskPass(std::string& page, const PassOptions& options = {});

} // namespace linkveil
