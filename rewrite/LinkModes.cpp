#include "rewrite/LinkModes.h"

#include "rewrite/ByteRules.h"

namespace linkveil::modes {

namespace {

using rules::IsHtmlSpace;
using rules::LowerAscii;

// Whether text holds `lower` (lower case) anywhere, compared in lower case.
bool ContainsLower(std::string_view text, std::string_view lower)
{
    for (std::size_t at = 0; at + lower.size() <= text.size(); ++at) {
        std::size_t k = 0;
        while (k < lower.size() && LowerAscii(text[at + k]) == lower[k])
            ++k;
        if (k == lower.size())
            return true;
    }
    return false;
}

bool EqualsLower(std::string_view text, std::string_view lower)
{
    return text.size() == lower.size() && ContainsLower(text, lower);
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
    Attribute href;                // the first attribute named href, the one browsers use
    Attribute rel;                 // the first named rel
};

// Reads a start tag's attributes as browsers do, from just after its name up to `end`
// (exclusive; no ">" before it), and keeps the first href and rel.
TagReading ReadAttributes(std::string_view text, std::size_t from, std::size_t end)
{
    enum State { kBeforeName, kName, kAfterName, kBeforeValue, kDouble, kSingle, kUnquoted, kAfterQuoted };
    TagReading reading;
    Attribute current;
    State state = kBeforeName;

    const auto finishName = [&](std::size_t at) { current.nameEnd = at; };
    const auto finishAttribute = [&] {
        const std::string_view name = text.substr(current.nameAt, current.nameEnd - current.nameAt);
        Attribute* slot = EqualsLower(name, "href") ? &reading.href : EqualsLower(name, "rel") ? &reading.rel
                                                                                               : nullptr;
        if (slot && !slot->found) {
            *slot = current;
            slot->found = true;
        }
    };
    const auto startName = [&](std::size_t at) {
        current = Attribute{};
        current.nameAt = at;
        state = kName;
    };

    for (std::size_t k = from; k < end; ++k) {
        const char c = text[k];
        switch (state) {
        case kBeforeName:
        case kAfterQuoted:
            // After a quoted value anything but white space or "/" starts the next name.
            if (IsHtmlSpace(c) || c == '/')
                state = kBeforeName;
            else
                startName(k); // "=" here starts a name, as in browsers
            break;
        case kName:
            if (IsHtmlSpace(c)) {
                finishName(k);
                state = kAfterName;
            } else if (c == '/') {
                finishName(k);
                finishAttribute();
                state = kBeforeName;
            } else if (c == '=') {
                finishName(k);
                state = kBeforeValue;
            }
            break;
        case kAfterName:
            // A name and white space: an "=" may still give it a value.
            if (c == '=') {
                state = kBeforeValue;
            } else if (c == '/') {
                finishAttribute();
                state = kBeforeName;
            } else if (!IsHtmlSpace(c)) {
                finishAttribute();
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
                state = c == '"' ? kDouble : kSingle;
            } else {
                current.valueBegin = k;
                state = kUnquoted;
            }
            break;
        case kDouble:
        case kSingle:
            if (c == current.quote) {
                current.valueEnd = k;
                finishAttribute();
                state = kAfterQuoted;
            }
            break;
        case kUnquoted:
            if (IsHtmlSpace(c)) {
                current.valueEnd = k;
                finishAttribute();
                state = kBeforeName;
            }
            break;
        }
    }
    // A space at `end` ends a name or an unquoted value; inside quotes it would not, and
    // after "=" it would let the next attribute be read as this one's value.
    switch (state) {
    case kName:
        finishName(end);
        finishAttribute();
        break;
    case kAfterName: finishAttribute(); break;
    case kUnquoted:
        current.valueEnd = end;
        finishAttribute();
        break;
    case kDouble:
    case kSingle:
    case kBeforeValue: return reading;
    default: break;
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

// A replacement href must read the same in any quote style and make no markup.
bool IsSafeHref(std::string_view value)
{
    if (value.empty())
        return false;
    for (char c : value) {
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`')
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

ModeEdit Plan(std::string_view text, const TakenAnchor& anchor, const PassOptions& options)
{
    ModeEdit edit;
    const std::string_view tag = text.substr(anchor.start, anchor.insertAt - anchor.start);
    if (ContainsLower(tag, kBlockMark)) {
        edit.notes |= kCarriesBlock;
        return edit;
    }
    // Only where a browser reads the tag as the pass does: a tag of its own, "<a" and white
    // space, its end outside any value, and the pass's href the one browsers use.
    if (!PrecededByTagEnd(text, anchor.start) || !IsHtmlSpace(text[anchor.start + 2])) {
        edit.notes |= kReadOtherwise;
        return edit;
    }
    const TagReading reading = ReadAttributes(text, anchor.start + 2, anchor.insertAt);
    const Attribute& href = reading.href;
    if (!reading.endsOutsideValue || !href.found || href.nameAt != anchor.nameAt || !href.hasValue
        || href.quote != anchor.quote || href.valueBegin != anchor.fullBegin || href.valueEnd != anchor.fullEnd) {
        edit.notes |= kReadOtherwise;
        return edit;
    }

    if (options.sponsored) {
        const Attribute& rel = reading.rel;
        if (!rel.found) {
            edit.rel = RelChange::Added;
        } else if (!rel.hasValue || !HasSponsoredToken(text.substr(rel.valueBegin, rel.valueEnd - rel.valueBegin))) {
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
    if (options.redirect && IsAbsolute(full)) {
        if (markup) {
            edit.notes |= kMarkupInAddress;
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
        else if (ContainsLower(tag, "onmousedown") || ContainsLower(tag, "onclick"))
            edit.notes |= kOwnHandler;
        else
            edit.href = HrefChange::Short;
    }
    return edit;
}

std::size_t HrefSize(std::string_view text, const TakenAnchor& anchor, const ModeEdit& edit)
{
    switch (edit.href) {
    case HrefChange::Redirect: return edit.redirect.size();
    case HrefChange::Short: {
        std::size_t size = 0;
        for (std::size_t k = anchor.shortBegin; k < anchor.shortEnd; ++k)
            size += text[k] != '\r' && text[k] != '\n';
        return size;
    }
    case HrefChange::Kept: break;
    }
    return anchor.fullEnd - anchor.fullBegin;
}

void AppendHref(std::string& out, std::string_view text, const TakenAnchor& anchor, const ModeEdit& edit)
{
    switch (edit.href) {
    case HrefChange::Redirect: out += edit.redirect; return;
    case HrefChange::Short:
        // The short address's own bytes, case kept; line ends, which browsers drop from an
        // address anyway, are left out.
        for (std::size_t k = anchor.shortBegin; k < anchor.shortEnd; ++k) {
            if (text[k] != '\r' && text[k] != '\n')
                out += text[k];
        }
        return;
    case HrefChange::Kept: break;
    }
    out.append(text, anchor.fullBegin, anchor.fullEnd - anchor.fullBegin);
}

std::size_t BlockSize(const TakenAnchor& anchor, const ModeEdit& edit)
{
    std::size_t size = edit.rel == RelChange::Added ? kRelAdded.size()
        : edit.rel == RelChange::Merged             ? kRelMerged.size()
                                                    : 0;
    if (edit.href == HrefChange::Short)
        size += kShortFullName.size() + (anchor.quote ? 2 : 0) + (anchor.fullEnd - anchor.fullBegin)
            + kShortHandlers.size();
    else if (edit.href == HrefChange::Redirect)
        size += kRedirectMarker.size();
    return size;
}

void AppendBlock(std::string& out, std::string_view text, const TakenAnchor& anchor, const ModeEdit& edit)
{
    if (edit.rel == RelChange::Added)
        out += kRelAdded;
    else if (edit.rel == RelChange::Merged)
        out += kRelMerged;
    if (edit.href == HrefChange::Short) {
        // The full address exactly as written, in the quote style it was written in: it
        // holds no such quote (unquoted: no white space), so it reads back the same.
        out += kShortFullName;
        if (anchor.quote)
            out += anchor.quote;
        out.append(text, anchor.fullBegin, anchor.fullEnd - anchor.fullBegin);
        if (anchor.quote)
            out += anchor.quote;
        out += kShortHandlers;
    } else if (edit.href == HrefChange::Redirect) {
        out += kRedirectMarker;
    }
}

} // namespace linkveil::modes
