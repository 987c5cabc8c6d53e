#include "rewrite/Restore.h"

#include "rewrite/ByteRules.h"
#include "rewrite/InsertedText.h"
#include "rewrite/LinkModes.h"

#include <algorithm>

namespace linkveil::restore {

namespace {

// The short address back from its escaped form in the handlers. Runs without "\\" or "&"
// go over whole: a listing reads one per link.
std::string Unescape(std::string_view escaped)
{
    std::string out;
    out.reserve(escaped.size());
    for (std::size_t k = 0; k < escaped.size();) {
        std::size_t run = k;
        while (run < escaped.size() && escaped[run] != '\\' && escaped[run] != '&')
            ++run;
        out.append(escaped, k, run - k);
        k = run;
        if (k == escaped.size())
            break;
        const std::string_view rest = escaped.substr(k);
        if (rest[0] == '\\' && rest.size() >= 2) {
            out += rest[1];
            k += 2;
        } else if (rest[0] == '&' && rest.compare(0, 6, "&quot;") == 0) {
            out += '"';
            k += 6;
        } else if (rest[0] == '&' && rest.compare(0, 4, "&lt;") == 0) {
            out += '<';
            k += 4;
        } else if (rest[0] == '&' && rest.compare(0, 4, "&gt;") == 0) {
            out += '>';
            k += 4;
        } else {
            out += rest[0];
            ++k;
        }
    }
    return out;
}

} // namespace

// Whether the text before `at` ends with `what`, with room for "<a" and a separator from s.
bool Restorer::EndsWith(std::size_t s, std::size_t at, std::string_view what) const
{
    // The last two bytes first: most tags end otherwise, and this is asked four times a tag.
    return at >= s + 3 + what.size() && m_page[at - 1] == what.back()
        && m_page[at - 2] == what[what.size() - 2]
        && m_page.compare(at - what.size(), what.size(), what) == 0;
}

std::string ShortAddressOf(std::string_view raw)
{
    // Written through a pointer and cut to size once: one per listed link.
    std::string out(raw.size(), '\0');
    std::size_t size = 0;
    for (char c : raw) {
        out[size] = rules::LowerAscii(c);
        size += c != '\r' && c != '\n';
    }
    out.resize(size);
    return out;
}

void DropRestored(std::vector<std::size_t>& leftAlone, const std::vector<std::size_t>& restored)
{
    leftAlone.erase(std::remove_if(leftAlone.begin(), leftAlone.end(),
                                   [&restored](std::size_t h) {
                                       return std::binary_search(restored.begin(), restored.end(), h);
                                   }),
                    leftAlone.end());
}

Restorer::Restorer(std::string_view page, bool php)
    : m_page(page)
{
    m_options.php = php;
    m_redirecting.php = php;
    m_redirecting.redirect = [this](std::string_view) { return std::optional<std::string>(m_target); };
}

Found Restorer::Examine(const scan::Seen& seen, const Resolve* resolve, bool listing)
{
    const std::string_view t = m_page;
    const std::size_t s = seen.start;
    const std::size_t e = seen.tagEnd;
    Found found;

    if (seen.handlersAt == std::string_view::npos) {
        found.why = "handlers not as inserted";
        return found;
    }
    std::size_t x = seen.handlersAt; // where the inserted text begins
    if (listing) {
        const std::size_t addressAt = x + kInsertedBefore.size();
        found.shortAddress = Unescape(t.substr(addressAt, e + 1 - kInsertedAfter.size() - addressAt));
    }

    // The modes' block before them, read from its end: [rel part] [short-link or redirect part].
    if (EndsWith(s, x, modes::kShortHandlers)) {
        // The full address as written: quoted, or unquoted, when it may end with a quote.
        const std::size_t valueEnd = x - modes::kShortHandlers.size();
        found.why = "block not as inserted";
        found.shape = Shape::ShortLink;
        Found last = found;
        for (const bool quotedValue : {true, false}) {
            const char q = t[valueEnd - 1];
            std::size_t valueBegin;
            std::size_t blockAt;
            if (quotedValue) {
                if (!rules::IsQuote(q))
                    continue;
                const std::size_t open = t.substr(s, valueEnd - 1 - s).rfind(q);
                if (open == std::string_view::npos || !EndsWith(s, s + open, modes::kShortFullName))
                    continue;
                valueBegin = s + open + 1;
                blockAt = s + open - modes::kShortFullName.size();
            } else {
                const std::size_t space = t.substr(s, valueEnd - s).rfind(' ');
                if (space == std::string_view::npos
                    || t.compare(s + space, modes::kShortFullName.size(), modes::kShortFullName) != 0)
                    continue;
                blockAt = s + space;
                valueBegin = blockAt + modes::kShortFullName.size();
            }
            Found attempt = found;
            attempt.full = t.substr(valueBegin, valueEnd - (quotedValue ? 1 : 0) - valueBegin);
            last = Finish(seen, std::move(attempt), blockAt, resolve, listing);
            if (last.restorable)
                return last;
        }
        return last;
    }
    if (EndsWith(s, x, modes::kRedirectMarker)) {
        x -= modes::kRedirectMarker.size();
        found.shape = Shape::Redirect;
    } else if (seen.exactDefault && !EndsWith(s, x, modes::kRelAdded) && !EndsWith(s, x, modes::kRelMerged)) {
        // No block, and the scan found the tag to be exactly the default rewrite of the
        // tag up to the handlers.
        if (seen.hasHref && seen.rawEnd <= x) {
            const bool quoted = rules::IsQuote(t[seen.rawStart]);
            found.hrefAsWritten
                = t.substr(seen.rawStart + quoted, seen.rawEnd - quoted - seen.rawStart - quoted);
            found.full = found.hrefAsWritten;
        }
        found.cuts[0] = Cut {x, e + 1, ">"};
        found.cutCount = 1;
        found.restorable = true;
        return found;
    }
    return Finish(seen, std::move(found), x, resolve, listing);
}

Found Restorer::Finish(const scan::Seen& seen, Found found, std::size_t x, const Resolve* resolve,
                       bool listing)
{
    const std::string_view t = m_page;
    const std::size_t s = seen.start;
    const std::size_t e = seen.tagEnd;
    found.why = "block not as inserted";
    modes::RelChange rel = modes::RelChange::Kept;
    if (EndsWith(s, x, modes::kRelAdded)) {
        x -= modes::kRelAdded.size();
        rel = modes::RelChange::Added;
    } else if (EndsWith(s, x, modes::kRelMerged)) {
        x -= modes::kRelMerged.size();
        rel = modes::RelChange::Merged;
    }

    // The href as the pass reads it from the tag's first "<a" must lie before all that.
    // Without a block it need not: the anchor the pass took may be a later "<a" of the
    // tag (the modes only ever take the first), and nothing in the tag is put back.
    const bool hrefBefore = seen.hasHref && seen.rawEnd <= x;
    std::size_t hrefBegin = 0;
    std::size_t hrefEnd = 0;
    if (hrefBefore) {
        const bool quoted = rules::IsQuote(t[seen.rawStart]);
        hrefBegin = seen.rawStart + (quoted ? 1 : 0);
        hrefEnd = seen.rawEnd - (quoted ? 1 : 0);
        found.hrefAsWritten = t.substr(hrefBegin, hrefEnd - hrefBegin);
        if (found.shape == Shape::Masked)
            found.full = found.hrefAsWritten;
    } else if (found.shape != Shape::Masked || rel != modes::RelChange::Kept) {
        return found;
    }

    Cut* cuts = found.cuts;
    std::size_t& cutCount = found.cutCount;
    if (found.shape == Shape::ShortLink)
        cuts[cutCount++] = Cut {hrefBegin, hrefEnd, found.full};
    if (found.shape == Shape::Redirect) {
        if (listing) {
            // Any full address with the same short address reads the same to the pass.
            m_full = found.shortAddress + '?';
        } else {
            std::optional<std::string> full
                = resolve && *resolve ? (*resolve)(found.hrefAsWritten) : std::nullopt;
            if (!full) {
                found.why = "redirect address unknown";
                return found;
            }
            m_full = std::move(*full);
        }
        found.full = m_full;
        cuts[cutCount++] = Cut {hrefBegin, hrefEnd, m_full};
    }
    if (rel == modes::RelChange::Merged) {
        const modes::RelValue value = modes::FirstRel(t, s + 2, x);
        const std::size_t token = modes::kRelToken.size();
        if (!value.found || value.quote == 0 || value.end - value.begin < token
            || t.compare(value.end - token, token, modes::kRelToken) != 0)
            return found;
        cuts[cutCount++] = Cut {value.end - token, value.end, {}};
    }
    if (cutCount == 2 && cuts[1].from < cuts[0].from)
        std::swap(cuts[0], cuts[1]);
    if (cutCount == 2 && cuts[0].to > cuts[1].from)
        return found;

    cuts[cutCount++] = Cut {x, e + 1, ">"};
    m_tag.clear();
    std::size_t at = s;
    for (std::size_t k = 0; k < cutCount; ++k) {
        m_tag.append(t, at, cuts[k].from - at);
        m_tag += cuts[k].with;
        at = cuts[k].to;
    }

    // What the pass writes for that tag, in the modes its block shows, must be this tag.
    PassOptions& options = found.shape == Shape::Redirect ? m_redirecting : m_options;
    options.shortLinks = found.shape == Shape::ShortLink;
    options.sponsored = rel != modes::RelChange::Kept;
    if (found.shape == Shape::Redirect)
        m_target.assign(found.hrefAsWritten);
    if (!m_check.Rewrites(m_tag, modes::PrecededByTagEnd(t, s), t.size() - e - 1, options,
                          t.substr(s, e + 1 - s))) {
        found.why = "inserted text does not match this link";
        return found;
    }
    found.why = {};
    found.restorable = true;
    return found;
}

} // namespace linkveil::restore
