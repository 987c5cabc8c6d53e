// Undo: each anchor whose tag ends with what the pass inserts is read back (its blocks
// from the end, the tag as it was), and restored only when the pass, run on the restored
// tag in the modes its block shows, writes exactly the tag there is.
//
// Why deciding on the processed page is exact: the pass inserts no "<" and removes none
// (a changed href holds none), so comments, scripts and PHP blocks read the same on the
// processed page as the pass read them on its way, but for one marker a rewrite removes:
// a "-->" its ">" ended. The pass saw it until it rewrote that tag (a script end after an
// earlier anchor may lie in the comment it closed), so the scan counts it at a processed
// tag that has "--" before what it inserted until it passes that tag. What the pass reads
// inside a tag (its quotes, its href, its attributes) is read again on the restored tag
// itself: for a tag without a block, on the page up to its handlers; for one with a block,
// on the restored tag alone, through the pass's own decide and build steps.

#include "rewrite/Undo.h"

#include "rewrite/AnchorScan.h"
#include "rewrite/InsertedText.h"
#include "rewrite/Restore.h"

#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace linkveil {

namespace {

// An anchor whose tag the pass would never have written there.
std::string_view ContextWhy(scan::Kind kind)
{
    switch (kind) {
    case scan::Kind::InComment:
        return "inside a comment";
    case scan::Kind::InScript:
        return "inside a script";
    case scan::Kind::InPhp:
        return "inside PHP code";
    default:
        return {};
    }
}

} // namespace

int UndoPass(std::string& page, const UndoOptions& options)
{
    // What changes, by positions in the page, in page order. Redirect links' full addresses
    // are kept one after another in one buffer (not a string each), and the cuts that put
    // them back point into it once it no longer grows.
    std::vector<restore::Cut> cuts;
    std::string addresses;
    std::vector<std::pair<std::size_t, std::size_t>> fromAddresses; // cut, where its text begins
    std::vector<std::pair<std::size_t, std::string_view>> leftAlone;
    int restored = 0;
    // A tag left as it is keeps no "-->" it had before the pass, and that may change how
    // the anchors before it read: then once more, with those left out from the start. (A
    // tag the second round leaves alone as well keeps its "-->" in the reading: only pages
    // with handlers someone changed get there.)
    std::vector<std::size_t> leftAsTheyAre;
    for (int round = 0; round < 2; ++round) {
        cuts.clear();
        addresses.clear();
        fromAddresses.clear();
        leftAlone.clear();
        restored = 0;
        std::vector<std::size_t> withCloses;
        // Tags restored through one of their anchors: a tag holds several "<a", and one the
        // pass did not take (in a script, say) may come before the one it took.
        std::vector<std::size_t> restoredTags;
        restore::Restorer restorer(page, options.php);
        const restore::Resolve* resolve = options.redirectTarget ? &options.redirectTarget : nullptr;
        const auto notRestored = [&](const scan::Seen& seen, std::string_view why) {
            leftAlone.emplace_back(seen.start, why);
            const std::size_t h = seen.handlersAt;
            if (h != std::string_view::npos && seen.hadClose)
                withCloses.push_back(h);
        };
        scan::ScanAnchors(page, options.php, false, leftAsTheyAre, [&](const scan::Seen& seen) {
            if (seen.kind != scan::Kind::Processed) {
                const std::string_view why = ContextWhy(seen.kind);
                if (!why.empty() && seen.handlersAt != std::string_view::npos)
                    notRestored(seen, why);
                return;
            }
            const restore::Found found = restorer.Examine(seen, resolve, false);
            if (!found.restorable) {
                notRestored(seen, found.why);
                return;
            }
            ++restored;
            restoredTags.push_back(seen.handlersAt);
            for (std::size_t k = 0; k < found.cutCount; ++k) {
                restore::Cut cut = found.cuts[k];
                if (found.shape == restore::Shape::Redirect && cut.with.data() == found.full.data()) {
                    fromAddresses.emplace_back(cuts.size(), addresses.size());
                    addresses += cut.with;
                }
                cuts.push_back(cut);
            }
        });
        restore::DropRestored(withCloses, restoredTags);
        if (withCloses.empty() || round == 1)
            break;
        leftAsTheyAre = std::move(withCloses);
    }
    if (options.leftAlone) {
        for (const auto& [offset, why] : leftAlone)
            options.leftAlone(offset, why);
    }
    if (restored == 0)
        return 0;
    for (const auto& [cut, at] : fromAddresses)
        cuts[cut].with = std::string_view(addresses).substr(at, cuts[cut].with.size());
    // Most restorations shrink the page: then it is put together in place, each kept run
    // moved down, with no second buffer the size of the page. That needs every replacement
    // to end before what is still to be read, and one that points into the page (a short
    // link's full address, later in its tag) to lie in what is not yet overwritten.
    std::size_t size = page.size();
    bool inPlace = true;
    const char* const base = page.data();
    for (const restore::Cut& cut : cuts) {
        size = size - (cut.to - cut.from) + cut.with.size();
        const std::less<const char*> before;
        const bool intoPage = !before(cut.with.data(), base) && before(cut.with.data(), base + page.size());
        if (size > page.size() || (intoPage && before(cut.with.data(), base + cut.to)))
            inPlace = false;
    }
    if (inPlace) {
        char* const t = page.data();
        std::size_t written = 0;
        std::size_t copied = 0;
        for (const restore::Cut& cut : cuts) {
            std::memmove(t + written, t + copied, cut.from - copied);
            written += cut.from - copied;
            if (!cut.with.empty()) // an empty one may have no bytes to point at
                std::memmove(t + written, cut.with.data(), cut.with.size());
            written += cut.with.size();
            copied = cut.to;
        }
        std::memmove(t + written, t + copied, page.size() - copied);
        page.resize(written + page.size() - copied);
        return restored;
    }
    std::string out;
    out.reserve(size);
    std::size_t copied = 0;
    for (const restore::Cut& cut : cuts) {
        out.append(page, copied, cut.from - copied);
        out += cut.with;
        copied = cut.to;
    }
    out.append(page, copied, std::string::npos);
    page.swap(out);
    return restored;
}

} // namespace linkveil
