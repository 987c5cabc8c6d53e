// Undo: each anchor whose tag ends with what the pass inserts is read back (its blocks
// from the end, the tag as it was), and restored only when the pass, run on the restored
// tag in the modes its block shows, writes exactly the tag there is.
//
// Why deciding on the processed page is exact: the pass inserts no "<" and removes none
// (a changed href holds none), so comments, scripts and PHP blocks read the same on the
// processed page as the pass read them on its way. The one marker a rewrite removes, a
// "-->" its ">" ended, is gone from the processed page just as it was gone for the pass
// after that anchor. What the pass reads inside a tag (its quotes, its href, its
// attributes) is read again on the restored tag itself.

#include "rewrite/Undo.h"

#include "rewrite/AnchorScan.h"
#include "rewrite/InsertedText.h"
#include "rewrite/Restore.h"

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
    struct Put
    {
        std::size_t start; // the tag replaced: start..tagEnd
        std::size_t tagEnd;
        std::size_t at; // the restored tag in `restored`
        std::size_t size;
    };
    std::vector<Put> puts;
    std::string restored;
    {
        restore::Restorer restorer(page, options.php);
        const restore::Resolve* resolve = options.redirectTarget ? &options.redirectTarget : nullptr;
        const std::string_view text = page;
        scan::ScanAnchors(page, options.php, false, [&](const scan::Seen& seen) {
            if (seen.kind != scan::Kind::Processed) {
                const std::string_view why = ContextWhy(seen.kind);
                if (!why.empty() && options.leftAlone && seen.tagEnd + 1 - seen.start >= kInsertedAfter.size()
                    && text.compare(seen.tagEnd + 1 - kInsertedAfter.size(), kInsertedAfter.size(),
                                    kInsertedAfter)
                        == 0)
                    options.leftAlone(seen.start, why);
                return;
            }
            const restore::Found found = restorer.Examine(seen, resolve, false);
            if (!found.restorable) {
                if (options.leftAlone)
                    options.leftAlone(seen.start, found.why);
                return;
            }
            puts.push_back(Put {seen.start, seen.tagEnd, restored.size(), restorer.Tag().size()});
            restored += restorer.Tag();
        });
    }
    if (puts.empty())
        return 0;
    std::size_t size = page.size();
    for (const Put& put : puts)
        size -= put.tagEnd + 1 - put.start - put.size;
    std::string out;
    out.reserve(size);
    std::size_t copied = 0;
    for (const Put& put : puts) {
        out.append(page, copied, put.start - copied);
        out.append(restored, put.at, put.size);
        copied = put.tagEnd + 1;
    }
    out.append(page, copied, std::string::npos);
    page.swap(out);
    return static_cast<int>(puts.size());
}

} // namespace linkveil
