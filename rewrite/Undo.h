#pragma once
// Taking out what the link pass inserted, in any mode, so that a page comes back byte for
// byte as it was before it was processed. Plain C++17 on 8-bit page text; no Qt, no I/O.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace linkveil {

struct UndoOptions
{
    // The page is PHP source: anchors the pass leaves alone there are left alone here too.
    bool php = false;
    // For an anchor marked as a redirect link: its href value as written -> the full
    // address it stood for (the bytes as they were written), or std::nullopt when unknown;
    // the anchor is then left as it is.
    std::function<std::optional<std::string>(std::string_view href)> redirectTarget;
    // Called for each anchor that carries inserted text, but not exactly as the pass writes
    // it for that anchor (or a redirect link whose address is unknown): it is left as it is.
    std::function<void(std::size_t offset, std::string_view why)> leftAlone;
};

// Restores every anchor whose tag ends with exactly what the pass inserts for it, and
// returns their number; the text is unchanged when it is 0. Linear in the page's length.
int UndoPass(std::string& page, const UndoOptions& options = {});

} // namespace linkveil
