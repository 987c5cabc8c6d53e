/*
 * Builds a lower-cased copy of text byte by byte, and builds the inserted handler text: the fixed
 * text before, then the short address with each byte passed through EscapedByte, then the fixed
 * text after.
 */
#include "rewrite/LinkMask.h"

namespace linkveil {

std::string LowerCopy(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

std::string EscapeShortAddress(std::string_view shortAddress)
{
    std::string out;
    out.reserve(shortAddress.size());
    for (const char& c : shortAddress)
        out += EscapedByte(c);
    return out;
}

std::string InsertedText(std::string_view shortAddress)
{
    std::string text(kInsertedBefore);
    text += EscapeShortAddress(shortAddress);
    text += kInsertedAfter;
    return text;
}

} // namespace linkveil
