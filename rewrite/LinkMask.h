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
inline char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string LowerCopy(std::string_view text);

// The short address escaped for the inserted script and attribute.
std::string EscapeShortAddress(std::string_view shortAddress);

// The text that takes the place of a rewritten tag's closing ">": the part before,
// the escaped short address, the part after.
std::string InsertedText(std::string_view shortAddress);
inline constexpr std::string_view kInsertedBefore = " onMouseOver=\"window.status='";
inline constexpr std::string_view kInsertedAfter = "';return true;\" onMouseOut=\"window.status=' ';return true;\">";

// How one byte of a short address appears in the inserted text: the address lands in a
// single-quoted script string inside a double-quoted attribute, so what could end
// either is escaped, and markup is kept out.
inline std::string_view EscapedByte(const char& c)
{
    switch (c) {
    case '\\': return "\\\\";
    case '\'': return "\\'";
    case '"': return "&quot;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    default: return std::string_view(&c, 1);
    }
}

} // namespace linkveil
