#pragma once
// The round trip through the pass and undo: a page with nothing of the pass's in it comes
// back byte for byte, and processing it again gives the same bytes as the first time.
// Shared by the property test on generated pages and the fuzz target.

#include "ModeSets.h"
#include "rewrite/LinkMask.h"
#include "rewrite/Undo.h"

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace linkveil::testing {

// A stand-in for the site layer that remembers its answers, as the site's map does: each
// full address gets its own page, one in eight is left to the default treatment and one in
// eight gets a value no href may take (as FakeRedirect).
class RecordingRedirect
{
public:
    std::optional<std::string> Forward(std::string_view full)
    {
        const auto known = m_forward.find(full);
        if (known != m_forward.end())
            return known->second;
        std::optional<std::string> answer;
        switch (AddressHash(full) % 8) {
        case 0:
            break;
        case 1:
            answer = "go/" + std::to_string(m_forward.size()) + " x.html";
            break;
        default:
            answer = "go/" + std::to_string(m_forward.size()) + ".html";
            m_back.emplace(*answer, std::string(full));
            break;
        }
        m_forward.emplace(std::string(full), answer);
        return answer;
    }

    std::optional<std::string> Back(std::string_view href) const
    {
        const auto known = m_back.find(href);
        if (known == m_back.end())
            return std::nullopt;
        return known->second;
    }

private:
    std::map<std::string, std::optional<std::string>, std::less<>> m_forward;
    std::map<std::string, std::string, std::less<>> m_back;
};

inline std::string Escaped(std::string_view text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return out;
}

// Whether a page holds something the pass might have written: such pages are not the
// round trip's (undo takes out what matches, wherever it came from).
inline bool HoldsInsertion(std::string_view page)
{
    std::string lower(page);
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return lower.find("data-lv-") != std::string::npos || lower.find("window.status=") != std::string::npos;
}

// "" when the round trip holds for the page in the modes (none: the default pass), else
// what differs. `restored` gets the number of anchors undo restored.
inline std::string CheckRoundTrip(const std::string& page, const ModeSet* modes, bool php,
                                  int* restored = nullptr)
{
    RecordingRedirect redirects;
    PassOptions options;
    options.php = php;
    if (modes) {
        options.shortLinks = modes->shortLinks;
        options.sponsored = modes->sponsored;
        if (modes->redirect)
            options.redirect = [&redirects](std::string_view full) { return redirects.Forward(full); };
    }
    UndoOptions undoOptions;
    undoOptions.php = php;
    undoOptions.redirectTarget = [&redirects](std::string_view href) { return redirects.Back(href); };
    std::string why;
    undoOptions.leftAlone = [&why](std::size_t offset, std::string_view reason) {
        why += " [" + std::to_string(offset) + ": " + std::string(reason) + "]";
    };

    const std::string what = std::string(modes ? modes->name : "default") + (php ? " (php)" : "");
    std::string processed = page;
    const int rewritten = LinkMaskPass(processed, options);
    std::string undone = processed;
    const int count = UndoPass(undone, undoOptions);
    if (restored)
        *restored = count;
    if (undone != page || count != rewritten)
        return what + ": undo gave back " + std::to_string(count) + " of " + std::to_string(rewritten) + why
            + "\n  page      \"" + Escaped(page) + "\"\n  processed \"" + Escaped(processed)
            + "\"\n  undone    \"" + Escaped(undone) + "\"";
    std::string again = undone;
    if (const int second = UndoPass(again, undoOptions); again != undone || second != 0)
        return what + ": a second undo changed \"" + Escaped(undone) + "\"\n  to \"" + Escaped(again) + "\"";
    std::string reprocessed = undone;
    LinkMaskPass(reprocessed, options);
    if (reprocessed != processed)
        return what + ": processed after undo \"" + Escaped(reprocessed) + "\"\n  first \""
            + Escaped(processed) + "\"";
    return {};
}

} // namespace linkveil::testing
