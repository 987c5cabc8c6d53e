#include "rewrite/LinkMask.h"

#include "rewrite/Literal.h"

namespace linkveil {

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCopy(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = LowerAscii(c);
    return lower;
}

std::string EscapeShortAddress(std::string_view shortAddress)
{
    // The address lands inside a single-quoted script string inside a double-quoted
    // attribute: escape what could end either, and keep markup out of it.
    std::string out;
    out.reserve(shortAddress.size());
    for (char c : shortAddress) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string InsertedText(std::string_view shortAddress)
{
    std::string text = " onMouseOver=\"window.status='";
    text += EscapeShortAddress(shortAddress);
    text += "';return true;\" onMouseOut=\"window.status=' ';return true;\">";
    return text;
}

int LinkMaskPass(std::string& page)
{
    return literal::LinkMaskPass(page);
}

} // namespace linkveil
