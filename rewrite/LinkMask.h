#pragma once
// Link masking engine: gives every affiliate anchor of a page text status-bar handlers
// that show only a short address. Plain C++17 on 8-bit page text; no Qt, no I/O.

#include <cstddef>
#include <string>
#include <string_view>

namespace linkveil {

// Rewrites the page text in place and returns the number of anchor tags rewritten.
// The text is unchanged when the result is 0.
int LinkMaskPass(std::string& page);

// Maps A-Z to a-z and leaves every other byte alone, so UTF-8 text is never altered.
char LowerAscii(char c);
std::string LowerCopy(std::string_view text);

// The short address escaped for the inserted script and attribute.
std::string EscapeShortAddress(std::string_view shortAddress);

// The text that takes the place of a rewritten tag's closing ">".
std::string InsertedText(std::string_view shortAddress);

} // namespace linkveil
