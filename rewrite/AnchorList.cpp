/*
 * Lists each anchor the scanner reports, with its offset, line, state, short address and full
 * address. Masked, short-link and redirect anchors are read back through the restorer. ListRound
 * makes one scan, and the scanner's callback both collects records and notes unprocessed tags
 * whose handlers had a close. When any were noted, ListAnchors scans once more and passes those
 * handler offsets as tags to leave as they are. The second round's records replace the first's.
 */
#include "rewrite/AnchorList.h"

#include "rewrite/AnchorScan.h"
#include "rewrite/Restore.h"

#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace linkveil {

// The final empty view is reached only by a value outside the listed enumerators.
std::string_view AnchorStateName(AnchorState state)
{
    switch (state) {
    case AnchorState::Plain:
        return "plain";
    case AnchorState::Masked:
        return "masked";
    case AnchorState::ShortLink:
        return "short-link";
    case AnchorState::Redirect:
        return "redirect";
    case AnchorState::InComment:
        return "comment";
    case AnchorState::InScript:
        return "script";
    case AnchorState::InPhp:
        return "php";
    case AnchorState::InText:
        return "in-text";
    case AnchorState::InTag:
        return "in-tag";
    case AnchorState::QuotedTagEnd:
        return "quoted-gt";
    case AnchorState::OwnHandler:
        return "own-handler";
    }
    return {};
}

namespace {

// The number of LF in [from, to). Lines are counted over the whole page, and a plain count
// widens every byte to the counter's size: this counts sixteen bytes at a time in byte
// lanes, summed before any can overflow.
std::size_t CountLineFeeds(const char* from, const char* to)
{
    std::size_t count = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (to - from >= 16) {
        __m128i lanes = zero;
        // 255 rounds at most: a lane counts up to 255.
        for (int round = 0; round < 255 && to - from >= 16; ++round, from += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            // A lane holding LF compares to 0xFF, which is -1, so subtracting it adds one to that
            // lane.
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, lf));
        }
        // Summing absolute differences against zero adds the sixteen lanes into two 64-bit halves,
        // each at most 8 times 255.
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums))
            + static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    // Whatever is left after the whole sixteens, or every byte when SSE2 is absent; 40 bytes take
    // two vector loads and then eight single bytes.
    for (; from < to; ++from)
        count += *from == '\n';
    return count;
}

std::vector<AnchorRecord> ListRound(std::string_view page, const ListOptions& options,
                                    const std::vector<std::size_t>& leftAsTheyAre,
                                    std::vector<std::size_t>& withCloses)
{
    std::vector<AnchorRecord> records;
    std::vector<std::size_t> processedTags;
    restore::Restorer restorer(page, options.php);
    // Lines are counted from the last record on: each byte is looked at once.
    std::size_t counted = 0;
    // `line` is the line at offset `counted`, so each record's offset must be at or after the one
    // before it.
    std::size_t line = 1;
    const auto add = [&](std::size_t offset, AnchorState state, std::string shortAddress,
                         std::string_view full) {
        line += CountLineFeeds(page.data() + counted, page.data() + offset);
        counted = offset;
        records.push_back(AnchorRecord {offset, line, state, std::move(shortAddress), std::string(full)});
    };
    const auto addAsRead = [&](const scan::Seen& seen, AnchorState state) {
        // Anchors without an address get no record.
        if (!seen.addressFound)
            return;
        // One quote is dropped at each end of a quoted value, so the raw `"a.html"` yields a.html;
        // the size check keeps the index inside the page.
        const bool quoted
            = seen.rawStart < page.size() && (page[seen.rawStart] == '"' || page[seen.rawStart] == '\'');
        const std::size_t begin = seen.rawStart + (quoted ? 1 : 0);
        const std::size_t end = seen.rawEnd - (quoted ? 1 : 0);
        add(seen.start, state,
            restore::ShortAddressOf(page.substr(seen.addressAt, seen.addressEnd - seen.addressAt)),
            page.substr(begin, end - begin));
    };
    const auto notProcessed = [&](const scan::Seen& seen) {
        const std::size_t h = seen.handlersAt;
        // Only a tag whose handlers were seen and that had a close is noted.
        if (h != std::string_view::npos && seen.hadClose)
            withCloses.push_back(h);
    };
    scan::ScanAnchors(page, options.php, true, leftAsTheyAre, [&](const scan::Seen& seen) {
        // Every kind except Processed is noted here; a Processed anchor is noted only when the
        // restorer rejects it.
        if (seen.kind != scan::Kind::Processed)
            notProcessed(seen);
        switch (seen.kind) {
        case scan::Kind::Plain:
            addAsRead(seen, AnchorState::Plain);
            return;
        case scan::Kind::InComment:
            addAsRead(seen, AnchorState::InComment);
            return;
        case scan::Kind::InScript:
            addAsRead(seen, AnchorState::InScript);
            return;
        case scan::Kind::InPhp:
            addAsRead(seen, AnchorState::InPhp);
            return;
        case scan::Kind::InText:
            addAsRead(seen, AnchorState::InText);
            return;
        case scan::Kind::InTag:
            addAsRead(seen, AnchorState::InTag);
            return;
        case scan::Kind::QuotedTagEnd:
            addAsRead(seen, AnchorState::QuotedTagEnd);
            return;
        case scan::Kind::OwnHandler:
            addAsRead(seen, AnchorState::OwnHandler);
            return;
        case scan::Kind::NoAddress:
            return;
        case scan::Kind::Processed:
            break;
        }
        restore::Found found = restorer.Examine(seen, nullptr, true);
        if (!found.restorable) {
            // Handlers that are not exactly the pass's: someone else's, as the pass sees them.
            notProcessed(seen);
            addAsRead(seen, AnchorState::OwnHandler);
            return;
        }
        // Collected for the DropRestored call on withCloses after the scan.
        processedTags.push_back(seen.handlersAt);
        switch (found.shape) {
        case restore::Shape::Masked:
            add(seen.start, AnchorState::Masked, std::move(found.shortAddress), found.full);
            break;
        case restore::Shape::ShortLink:
            add(seen.start, AnchorState::ShortLink, std::move(found.shortAddress), found.full);
            break;
        case restore::Shape::Redirect:
            // A redirect shows the href as written, not the restored full address.
            add(seen.start, AnchorState::Redirect, std::move(found.shortAddress), found.hrefAsWritten);
            break;
        }
    });
    restore::DropRestored(withCloses, processedTags);
    return records;
}

} // namespace

std::vector<AnchorRecord> ListAnchors(std::string_view page, const ListOptions& options)
{
    // As undo reads the page: a tag it leaves as it is keeps no "-->" it had before the
    // pass, and when that changes how other anchors read, once more without those.
    std::vector<AnchorRecord> records;
    std::vector<std::size_t> leftAsTheyAre;
    // At most two rounds run; what the second round notes is not used.
    for (int round = 0; round < 2; ++round) {
        std::vector<std::size_t> withCloses;
        records = ListRound(page, options, leftAsTheyAre, withCloses);
        // With nothing noted, a second scan would read the page the same way, so the first records
        // stand.
        if (withCloses.empty() || round == 1)
            break;
        leftAsTheyAre = std::move(withCloses);
    }
    return records;
}

} // namespace linkveil
