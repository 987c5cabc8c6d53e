/*
 * Renders a listing of affiliate links as TSV or JSON for --list. Both walk the pages in listing
 * order and emit one record per anchor, with the page path repeated in each. TSV escapes control
 * bytes with EscapeControlBytes; JSON keeps valid UTF-8 and escapes only bytes outside it, because
 * nlohmann's dump throws on invalid UTF-8 by default. Utf8Length decides, one sequence at a time,
 * which bytes JsonText passes through.
 */
#include "cli/Listing.h"

#include "cli/Console.h"
#include "site/Update.h"

#include <nlohmann/json.hpp>

namespace linkveil {

namespace {

// The length of the valid UTF-8 sequence at `at`, or 0 when its first byte starts none.
std::size_t Utf8Length(std::string_view bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char first = byte(at);
    if (first < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80; // the bounds of the second byte, which rule out overlong
    unsigned char high = 0xBF; // forms, surrogates and code points past U+10FFFF
    // A lead byte from 0x80 to 0xC1 (a continuation byte or an overlong two-byte lead) or from
    // 0xF5 up falls to the last branch and starts no sequence.
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3;
        // For example, ED A0 80 would encode the surrogate U+D800: its second byte 0xA0 is above
        // 0x9F, so the result is 0.
        low = first == 0xE0 ? 0xA0 : 0x80;
        high = first == 0xED ? 0x9F : 0xBF;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4;
        // F0 needs a second byte of 0x90 or more and F4 one of 0x8F or less, which keeps the code
        // point between U+10000 and U+10FFFF.
        low = first == 0xF0 ? 0x90 : 0x80;
        high = first == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The length is checked before any byte past the first is read, so a sequence cut off by the
    // end of the bytes yields 0.
    if (at + length > bytes.size() || byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

std::string JsonText(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = Utf8Length(bytes, at);
        // Only this one byte is escaped and the scan restarts at the next, so ED A0 80 becomes
        // three \xHH escapes while any valid sequence after them is kept.
        if (length == 0) {
            const auto byte = static_cast<unsigned char>(bytes[at]);
            text += "\\x";
            text += kHex[byte >> 4];
            text += kHex[byte & 0x0F];
            ++at;
            continue;
        }
        text.append(bytes.substr(at, length));
        at += length;
    }
    return text;
}

std::string ListingTsv(const SiteListing& listing)
{
    std::string text = "page\tline\tstate\tshort\tfull\n";
    for (const PageAnchors& page : listing.pages) {
        // Escaped once per page and reused for each of its links.
        const std::string path = EscapeControlBytes(page.path);
        for (const AnchorRecord& anchor : page.anchors) {
            text += path + "\t" + std::to_string(anchor.line) + "\t"
                + std::string(AnchorStateName(anchor.state)) + "\t" + EscapeControlBytes(anchor.shortAddress)
                + "\t" + EscapeControlBytes(anchor.fullAddress) + "\n";
        }
    }
    return text;
}

std::string ListingJson(const SiteListing& listing)
{
    // Ordered, so each link reads in the order of the TSV columns.
    nlohmann::ordered_json links = nlohmann::ordered_json::array();
    for (const PageAnchors& page : listing.pages) {
        const std::string path = JsonText(page.path);
        for (const AnchorRecord& anchor : page.anchors) {
            links.push_back({{"page", path},
                             {"line", anchor.line},
                             {"state", std::string(AnchorStateName(anchor.state))},
                             {"short", JsonText(anchor.shortAddress)},
                             {"full", JsonText(anchor.fullAddress)}});
        }
    }
    nlohmann::ordered_json document;
    // Counts every page in the listing, including pages with no links, while "links" holds only
    // anchors; an empty listing gives 0 and [].
    document["pages"] = listing.pages.size();
    document["links"] = std::move(links);
    // dump(2) indents by two spaces and leaves ensure_ascii off, so the UTF-8 kept by JsonText is
    // written as is.
    return document.dump(2) + "\n";
}

} // namespace linkveil
