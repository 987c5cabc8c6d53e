#include "rewrite/LinkModes.h"

#include "rewrite/ByteRules.h"

#include <cstring>

namespace linkveil::modes {

namespace {

using rules::IsHtmlSpace;
using rules::LowerAscii;

bool EqualsLower(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t k = 0; k < lower.size(); ++k) {
        if (LowerAscii(text[k]) != lower[k])
            return false;
    }
    return true;
}

// An attribute as a browser reads it; positions in the page.
struct Attribute
{
    bool found = false;
    std::size_t nameAt = 0;
    std::size_t nameEnd = 0;
    bool hasValue = false;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
    char quote = 0; // '"', '\'' or 0 (unquoted)
};

struct TagReading
{
    bool endsOutsideValue = false; // a space at the end would start a new attribute
    Attribute href; // the first attribute named href, the one browsers use
    Attribute rel; // the first named rel
    bool carriesBlock = false; // an attribute named data-lv-...
    bool ownHandler = false; // an onmousedown or onclick attribute
};

// Reads a start tag's attributes as browsers do, from just after its name up to `end`
// (exclusive; no ">" before it): the first href and rel, and the names that matter. A
// quoted value known to close at knownEnd (the pass found its first quote) is not read
// again.
TagReading ReadAttributes(std::string_view text, std::size_t from, std::size_t end, std::size_t knownBegin,
                          std::size_t knownEnd)
{
    enum State { kBeforeName, kName, kAfterName, kBeforeValue, kQuoted, kUnquoted };
    TagReading reading;
    Attribute current;
    State state = kBeforeName;

    const auto finishAttribute = [&] {
        const std::string_view name = text.substr(current.nameAt, current.nameEnd - current.nameAt);
        Attribute* slot = nullptr;
        switch (name.size()) {
        case 3:
            slot = EqualsLower(name, "rel") ? &reading.rel : nullptr;
            break;
        case 4:
            slot = EqualsLower(name, "href") ? &reading.href : nullptr;
            break;
        case 7:
            reading.ownHandler |= EqualsLower(name, "onclick");
            break;
        case 11:
            reading.ownHandler |= EqualsLower(name, "onmousedown");
            break;
        default:
            break;
        }
        reading.carriesBlock
            |= name.size() > kBlockMark.size() && EqualsLower(name.substr(0, kBlockMark.size()), kBlockMark);
        if (slot && !slot->found) {
            *slot = current;
            slot->found = true;
        }
    };
    const auto startName = [&](std::size_t at) {
        current = Attribute {};
        current.nameAt = at;
        state = kName;
    };

    for (std::size_t k = from; k < end; ++k) {
        const char c = text[k];
        switch (state) {
        case kBeforeName:
            // White space and "/" part attributes; anything else, "=" too, starts a name.
            if (!IsHtmlSpace(c) && c != '/')
                startName(k);
            break;
        case kName:
            if (IsHtmlSpace(c)) {
                current.nameEnd = k;
                state = kAfterName;
            } else if (c == '/') {
                current.nameEnd = k;
                finishAttribute();
                state = kBeforeName;
            } else if (c == '=') {
                current.nameEnd = k;
                state = kBeforeValue;
            }
            break;
        case kAfterName:
            // A name and white space: an "=" may still give it a value.
            if (c == '=') {
                state = kBeforeValue;
            } else if (!IsHtmlSpace(c)) {
                finishAttribute();
                if (c == '/')
                    state = kBeforeName;
                else
                    startName(k);
            }
            break;
        case kBeforeValue:
            if (IsHtmlSpace(c))
                break;
            current.hasValue = true;
            if (c == '"' || c == '\'') {
                current.quote = c;
                current.valueBegin = k + 1;
                const void* close = k + 1 == knownBegin ? text.data() + knownEnd
                                                        : std::memchr(text.data() + k + 1, c, end - k - 1);
                if (!close) {
                    state = kQuoted;
                    k = end;
                    break;
                }
                k = static_cast<std::size_t>(static_cast<const char*>(close) - text.data());
                current.valueEnd = k;
                finishAttribute();
                // After a quoted value anything but white space or "/" starts the next name.
                if (k + 1 < end && !IsHtmlSpace(text[k + 1]) && text[k + 1] != '/') {
                    ++k;
                    startName(k);
                } else {
                    state = kBeforeName;
                }
            } else {
                current.valueBegin = k;
                state = kUnquoted;
            }
            break;
        case kUnquoted:
            if (IsHtmlSpace(c)) {
                current.valueEnd = k;
                finishAttribute();
                state = kBeforeName;
            }
            break;
        case kQuoted:
            break;
        }
    }
    // A space at `end` ends a name or an unquoted value; inside quotes it would not, and
    // after "=" it would let the next attribute be read as this one's value.
    switch (state) {
    case kName:
        current.nameEnd = end;
        finishAttribute();
        break;
    case kAfterName:
        finishAttribute();
        break;
    case kUnquoted:
        current.valueEnd = end;
        finishAttribute();
        break;
    case kQuoted:
    case kBeforeValue:
        return reading;
    case kBeforeName:
        break;
    }
    reading.endsOutsideValue = true;
    return reading;
}

// Whether a rel value holds the token "sponsored" (white-space separated, any case).
bool HasSponsoredToken(std::string_view value)
{
    std::size_t at = 0;
    while (at < value.size()) {
        while (at < value.size() && IsHtmlSpace(value[at]))
            ++at;
        std::size_t end = at;
        while (end < value.size() && !IsHtmlSpace(value[end]))
            ++end;
        if (end > at && EqualsLower(value.substr(at, end - at), "sponsored"))
            return true;
        at = end;
    }
    return false;
}

// http:, https: (any case) or //, after leading white space.
bool IsAbsolute(std::string_view address)
{
    std::size_t at = 0;
    while (at < address.size() && IsHtmlSpace(address[at]))
        ++at;
    const std::string_view rest = address.substr(at);
    const auto startsWith = [&](std::string_view lower) {
        return rest.size() >= lower.size() && EqualsLower(rest.substr(0, lower.size()), lower);
    };
    return startsWith("http:") || startsWith("https:") || startsWith("//");
}

// A replacement href must read the same in any quote style and make no markup: no white
// space or other control, no quote, "<", ">" or "`".
struct UnsafeBytes
{
    bool unsafe[256];
};

constexpr UnsafeBytes kUnsafeInHref = [] {
    UnsafeBytes table {};
    for (int c = 0; c <= 0x20; ++c)
        table.unsafe[c] = true;
    for (unsigned char c : std::string_view("\x7F\"'<>`"))
        table.unsafe[c] = true;
    return table;
}();

// The short-link block around the full address, for each quote style (none, '"', '\''), so
// it is written in three appends.
struct ShortParts
{
    std::string before[3];
    std::string after[3];
};

const ShortParts& ShortBlockParts()
{
    static const ShortParts parts = [] {
        ShortParts p;
        const char* quotes[3] = {"", "\"", "'"};
        for (int k = 0; k < 3; ++k) {
            p.before[k] = std::string(kShortFullName) + quotes[k];
            p.after[k] = quotes[k] + std::string(kShortHandlers);
        }
        return p;
    }();
    return parts;
}

int QuoteIndex(char quote)
{
    return quote == '"' ? 1 : quote == '\'' ? 2 : 0;
}

bool IsSafeHref(std::string_view value)
{
    if (value.empty())
        return false;
    for (char c : value) {
        if (kUnsafeInHref.unsafe[static_cast<unsigned char>(c)])
            return false;
    }
    return true;
}

} // namespace

bool PrecededByTagEnd(std::string_view text, std::size_t start)
{
    for (std::size_t k = start; k-- > 0;) {
        if (text[k] == '>')
            return true;
        if (text[k] == '<')
            return false;
    }
    return true;
}

std::size_t InsertionStart(std::string_view text, std::size_t tagFrom, std::size_t h)
{
    const auto endsWith = [&](std::size_t at, std::string_view what) {
        return at >= tagFrom + what.size() && text.compare(at - what.size(), what.size(), what) == 0;
    };
    std::size_t x = h;
    if (endsWith(x, kShortHandlers)) {
        // The full address after " data-lv-href=": quoted (it holds no such quote), or
        // unquoted (it holds no space).
        const std::size_t valueEnd = x - kShortHandlers.size();
        const std::string_view tag = text.substr(tagFrom, valueEnd - tagFrom);
        std::size_t block = std::string_view::npos;
        if (!tag.empty() && (tag.back() == '"' || tag.back() == '\'')) {
            const std::size_t open = tag.substr(0, tag.size() - 1).rfind(tag.back());
            if (open != std::string_view::npos && endsWith(tagFrom + open, kShortFullName))
                block = tagFrom + open - kShortFullName.size();
        }
        if (block == std::string_view::npos) {
            const std::size_t space = tag.rfind(' ');
            if (space == std::string_view::npos
                || text.compare(tagFrom + space, kShortFullName.size(), kShortFullName) != 0)
                return h;
            block = tagFrom + space;
        }
        x = block;
    } else if (endsWith(x, kRedirectMarker)) {
        x -= kRedirectMarker.size();
    }
    if (endsWith(x, kRelAdded))
        x -= kRelAdded.size();
    else if (endsWith(x, kRelMerged))
        x -= kRelMerged.size();
    return x;
}

RelValue FirstRel(std::string_view text, std::size_t from, std::size_t end)
{
    const TagReading reading = ReadAttributes(text, from, end, std::string_view::npos, 0);
    RelValue rel;
    if (reading.endsOutsideValue && reading.rel.found && reading.rel.hasValue) {
        rel.found = true;
        rel.begin = reading.rel.valueBegin;
        rel.end = reading.rel.valueEnd;
        rel.quote = reading.rel.quote;
    }
    return rel;
}

ModeEdit Plan(std::string_view text, const TakenAnchor& anchor, const PassOptions& options)
{
    ModeEdit edit;
    // Only where a browser reads the tag as the pass does: a tag of its own, "<a" and white
    // space, its end outside any value, and the pass's href the one browsers use.
    if (!PrecededByTagEnd(text, anchor.start) || !IsHtmlSpace(text[anchor.start + 2])) {
        edit.notes |= kReadOtherwise;
        return edit;
    }
    const TagReading reading
        = ReadAttributes(text, anchor.start + 2, anchor.insertAt,
                         anchor.quote ? anchor.fullBegin : std::string_view::npos, anchor.fullEnd);
    const Attribute& href = reading.href;
    if (!reading.endsOutsideValue || !href.found || href.nameAt != anchor.nameAt || !href.hasValue
        || href.quote != anchor.quote || href.valueBegin != anchor.fullBegin
        || href.valueEnd != anchor.fullEnd) {
        edit.notes |= kReadOtherwise;
        return edit;
    }
    if (reading.carriesBlock) {
        edit.notes |= kCarriesBlock;
        return edit;
    }

    if (options.sponsored) {
        const Attribute& rel = reading.rel;
        if (!rel.found) {
            edit.rel = RelChange::Added;
        } else if (!rel.hasValue
                   || !HasSponsoredToken(text.substr(rel.valueBegin, rel.valueEnd - rel.valueBegin))) {
            if (rel.quote != 0) {
                edit.rel = RelChange::Merged;
                edit.relQuoteAt = rel.valueEnd;
            } else {
                edit.notes |= kRelUnquoted;
            }
        }
    }

    const std::string_view full = text.substr(anchor.fullBegin, anchor.fullEnd - anchor.fullBegin);
    const bool markup = full.find('<') != std::string_view::npos;
    // An unquoted address that ends the tag, ending in "--", makes the "-->" that closes a
    // comment opened in the tag; later runs read that "-->" where the "--" stands before what
    // the pass inserts, so it stays there.
    const bool commentEnd = anchor.quote == 0 && anchor.fullEnd == anchor.insertAt && full.size() >= 2
        && full.compare(full.size() - 2, 2, "--") == 0
        && text.substr(anchor.start, anchor.fullBegin - anchor.start).find("<!--") != std::string_view::npos;
    if (options.redirect && IsAbsolute(full)) {
        if (markup) {
            edit.notes |= kMarkupInAddress;
        } else if (commentEnd) {
            edit.notes |= kCommentEndInAddress;
        } else if (std::optional<std::string> target = options.redirect(full)) {
            if (IsSafeHref(*target)) {
                edit.href = HrefChange::Redirect;
                edit.redirect = std::move(*target);
            } else {
                edit.notes |= kRedirectRefused;
            }
        }
    }
    if (edit.href == HrefChange::Kept && options.shortLinks) {
        if (markup)
            edit.notes |= kMarkupInAddress;
        else if (commentEnd)
            edit.notes |= kCommentEndInAddress;
        else if (reading.ownHandler)
            edit.notes |= kOwnHandler;
        else
            edit.href = HrefChange::Short;
    }
    return edit;
}

std::size_t HrefSize(std::string_view text, const TakenAnchor& anchor, HrefChange href,
                     std::string_view redirect)
{
    switch (href) {
    case HrefChange::Redirect:
        return redirect.size();
    case HrefChange::Short: {
        std::size_t size = 0;
        for (std::size_t k = anchor.shortBegin; k < anchor.shortEnd; ++k)
            size += text[k] != '\r' && text[k] != '\n';
        return size;
    }
    case HrefChange::Kept:
        break;
    }
    return anchor.fullEnd - anchor.fullBegin;
}

void AppendHref(std::string& out, std::string_view text, const TakenAnchor& anchor, HrefChange href,
                std::string_view redirect)
{
    switch (href) {
    case HrefChange::Redirect:
        out += redirect;
        return;
    case HrefChange::Short:
        // The short address's own bytes, case kept; line ends, which browsers drop from an
        // address anyway, are left out.
        for (std::size_t k = anchor.shortBegin; k < anchor.shortEnd;) {
            std::size_t run = k;
            while (run < anchor.shortEnd && text[run] != '\r' && text[run] != '\n')
                ++run;
            out.append(text, k, run - k);
            k = run + 1;
        }
        return;
    case HrefChange::Kept:
        break;
    }
    out.append(text, anchor.fullBegin, anchor.fullEnd - anchor.fullBegin);
}

std::size_t BlockSize(const TakenAnchor& anchor, HrefChange href, RelChange rel)
{
    std::size_t size = rel == RelChange::Added ? kRelAdded.size()
        : rel == RelChange::Merged             ? kRelMerged.size()
                                               : 0;
    if (href == HrefChange::Short)
        size += kShortFullName.size() + (anchor.quote ? 2 : 0) + (anchor.fullEnd - anchor.fullBegin)
            + kShortHandlers.size();
    else if (href == HrefChange::Redirect)
        size += kRedirectMarker.size();
    return size;
}

void AppendBlock(std::string& out, std::string_view text, const TakenAnchor& anchor, HrefChange href,
                 RelChange rel)
{
    if (rel == RelChange::Added)
        out += kRelAdded;
    else if (rel == RelChange::Merged)
        out += kRelMerged;
    if (href == HrefChange::Short) {
        // The full address exactly as written, in the quote style it was written in: it
        // holds no such quote (unquoted: no white space), so it reads back the same.
        const ShortParts& parts = ShortBlockParts();
        const int quote = QuoteIndex(anchor.quote);
        out += parts.before[quote];
        out.append(text, anchor.fullBegin, anchor.fullEnd - anchor.fullBegin);
        out += parts.after[quote];
    } else if (href == HrefChange::Redirect) {
        out += kRedirectMarker;
    }
}

} // namespace linkveil::modes
