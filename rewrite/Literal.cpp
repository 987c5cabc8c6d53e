#include "rewrite/Literal.h"

#include "rewrite/ByteRules.h"
#include "rewrite/InsertedText.h"
#include "rewrite/LinkModes.h"

#include <algorithm>

namespace linkveil::literal {

namespace {

constexpr auto npos = std::string_view::npos;

using rules::EndsScriptTagName;
using rules::IsHtmlSpace;
using rules::IsQuote;
using rules::IsSeparator;
using rules::IsTrimSpace;
using rules::LowerCopy;

std::string Trim(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsTrimSpace(text[begin]))
        ++begin;
    while (end > begin && IsTrimSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::string CleanValue(std::string_view raw)
{
    std::string text;
    text.reserve(raw.size());
    for (char c : raw) {
        if (c != '\r' && c != '\n')
            text += c;
    }
    text = Trim(text);
    if (text.size() > 1 && IsQuote(text.front()) && IsQuote(text.back()))
        text = text.substr(1, text.size() - 2);
    text = Trim(text);
    if (text.empty())
        text = "\"\"";
    return text;
}

} // namespace

std::string ExtractAttributeValue(std::string_view text, std::string_view name, std::size_t searchStart,
                                  std::size_t limit, std::size_t* valueStart, std::size_t* valueEnd)
{
    const std::size_t L = text.size();
    const std::size_t n = name.size();
    const std::size_t i = text.find(name, searchStart);
    if (i == npos || i >= limit)
        return {};
    if (i + n + 4 >= L)
        return {};

    std::size_t p = i + n;
    for (;;) {
        if (p + 2 >= L)
            return {};
        if (!IsSeparator(text[p]))
            break;
        ++p;
    }

    std::size_t e = p;
    std::size_t rawEnd; // one past the raw value
    if (IsQuote(text[p])) {
        e = p + 1;
        for (;;) {
            if (e + 2 >= L)
                return {};
            if (text[e] == text[p])
                break;
            ++e;
        }
        rawEnd = e + 1;
    } else {
        for (;;) {
            if (e + 2 >= L)
                return {};
            if (text[e] == ' ' || text[e] == '>')
                break;
            ++e;
        }
        rawEnd = e;
    }

    if (valueStart)
        *valueStart = p;
    if (valueEnd)
        *valueEnd = rawEnd - 1; // p - 1 for an empty unquoted value
    return CleanValue(text.substr(p, rawEnd - p));
}

bool IsInsideComment(std::string_view text, std::size_t pos)
{
    return IsInsideComment(text, pos, CommentReading {});
}

bool IsInsideComment(std::string_view text, std::size_t pos, const CommentReading& reading)
{
    if (pos == 0)
        return false;
    // The last "<!--" that begins before pos.
    const std::size_t start = text.rfind("<!--", pos - 1);
    if (start == npos)
        return false;
    for (const auto& [open, close] : reading.held) {
        if (open <= start && start < close)
            return pos < close;
    }
    std::size_t end = text.find("-->", start + 1);
    for (std::size_t more : reading.ends) {
        if (more >= start + 1) {
            end = std::min(end, more);
            break;
        }
    }
    return end != npos && end > pos;
}

namespace {

// A script end: "</script" followed by white space, "/" or ">", as browsers end a
// script, and not inside a comment (read with `held`). The first at or after
// from, or npos.
std::size_t FindScriptEnd(std::string_view text, std::size_t from, const CommentReading& reading)
{
    for (std::size_t at = text.find("</script", from); at != npos; at = text.find("</script", at + 1)) {
        if (at + 8 < text.size() && EndsScriptTagName(text[at + 8]) && !IsInsideComment(text, at, reading))
            return at;
    }
    return npos;
}

} // namespace

bool IsInsideScript(std::string_view text, std::size_t pos)
{
    return IsInsideScript(text, pos, CommentReading {});
}

bool IsInsideScript(std::string_view text, std::size_t pos, const CommentReading& reading)
{
    std::size_t before = npos; // B
    std::size_t next = npos; // N
    for (std::size_t at = text.find("<script"); at != npos; at = text.find("<script", at + 1)) {
        if (IsInsideComment(text, at, reading))
            continue;
        if (at >= pos) {
            next = at;
            break;
        }
        before = at;
    }
    if (before == npos)
        return false;

    const std::size_t end = FindScriptEnd(text, before + 1, reading);
    if (end == npos || end <= pos)
        return false;
    return next == npos || end < next;
}

// PHP reads no markup: a block starts at any "<?" outside a block, comments and
// scripts included, and ends at the first "?>" that starts two bytes after it or later
// (so "<?>" does not close itself); a block never closed runs to the end of the text.
bool IsInsidePhpBlock(std::string_view text, std::size_t pos)
{
    for (std::size_t open = text.find("<?"); open != npos && open < pos;) {
        const std::size_t close = text.find("?>", open + 2);
        if (close == npos || pos < close + 2)
            return true;
        open = text.find("<?", close + 2);
    }
    return false;
}

bool IsTagEndQuoted(std::string_view text, std::size_t s, std::size_t e)
{
    std::size_t p = s + 2;
    while (p < e) {
        if (text[p] != '=') {
            ++p;
            continue;
        }
        // An "=" opens a value: quoted when its first byte after any white space is a
        // quote, else unquoted. Inside a value nothing counts until it ends.
        ++p;
        while (p < e && IsHtmlSpace(text[p]))
            ++p;
        if (p == e)
            return false;
        if (IsQuote(text[p])) {
            const std::size_t close = text.find(text[p], p + 1);
            if (close == npos || close > e)
                return true;
            p = close + 1;
        } else {
            while (p < e && !IsHtmlSpace(text[p]))
                ++p;
        }
    }
    return false;
}

namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "<" or "</" and an ASCII letter: a tag starts here, where tags are read at all.
bool StartsTag(std::string_view text, std::size_t at)
{
    if (at + 1 < text.size() && IsAsciiLetter(text[at + 1]))
        return true;
    return at + 2 < text.size() && text[at + 1] == '/' && IsAsciiLetter(text[at + 2]);
}

// The end of the tag whose "<" is at s: its first ">" outside a quoted value, read from just
// after its first letter as the quoted-">" test reads values; npos when it has none, and the
// tag runs to the end of the text.
std::size_t TagEnd(std::string_view text, std::size_t s)
{
    std::size_t p = text[s + 1] == '/' ? s + 3 : s + 2;
    while (p < text.size()) {
        if (text[p] == '>')
            return p;
        if (text[p] != '=') {
            ++p;
            continue;
        }
        ++p;
        while (p < text.size() && IsHtmlSpace(text[p]))
            ++p;
        if (p == text.size())
            return npos;
        if (IsQuote(text[p])) {
            const std::size_t close = text.find(text[p], p + 1);
            if (close == npos)
                return npos;
            p = close + 1;
        } else {
            // An unquoted value ends at white space, or at a ">", which ends the tag.
            while (p < text.size() && !IsHtmlSpace(text[p]) && text[p] != '>')
                ++p;
        }
    }
    return npos;
}

// The elements whose content is text to browsers, never markup.
constexpr std::string_view kTextElements[]
    = {"textarea", "title", "style", "xmp", "iframe", "noembed", "noframes", "plaintext"};

// The text element a tag at `at` of the lower-cased text starts ("" for none): its name is
// followed by white space, "/" or ">", as a browser ends a tag name.
std::string_view TextElementAt(std::string_view text, std::size_t at)
{
    for (std::string_view name : kTextElements) {
        const std::size_t after = at + 1 + name.size();
        if (after < text.size() && text.compare(at + 1, name.size(), name) == 0
            && EndsScriptTagName(text[after]))
            return name;
    }
    return {};
}

// Where the content of the text element `name` ends: the first "</name" at or after from that
// white space, "/" or ">" follows, wherever it stands; npos when there is none.
std::size_t TextElementEnd(std::string_view text, std::size_t from, std::string_view name)
{
    const std::string end = "</" + std::string(name);
    for (std::size_t at = text.find(end, from); at != npos; at = text.find(end, at + 1)) {
        if (at + end.size() < text.size() && EndsScriptTagName(text[at + end.size()]))
            return at;
    }
    return npos;
}

// Where the default handlers that end at the ">" at k begin, or npos: their closing part
// ends there, and their opening part comes before it with an address between that holds
// no '"', '<' or '>'.
std::size_t HandlersEndingAt(std::string_view page, std::size_t k);

} // namespace

std::vector<std::size_t> CommentEndsBeforeThePass(std::string_view page)
{
    std::vector<std::size_t> ends;
    for (std::size_t k = page.find('>'); k != npos; k = page.find('>', k + 1)) {
        const std::size_t h = HandlersEndingAt(page, k);
        if (h == npos)
            continue;
        // The handlers and the block hold no ">": the tag begins after the last one before.
        const std::size_t before = page.rfind('>', h);
        const std::size_t x = modes::InsertionStart(page, before == npos ? 0 : before + 1, h);
        if (x >= 2 && page[x - 1] == '-' && page[x - 2] == '-')
            ends.push_back(x - 2);
    }
    return ends;
}

std::vector<Markup> MarkupOf(std::string_view page, bool php)
{
    const std::string text = LowerCopy(page);
    // The page as the pass got it: where a "-->" gave way to what an earlier run inserted,
    // it still ends its comment.
    CommentReading reading;
    reading.ends = CommentEndsBeforeThePass(page);
    std::vector<Markup> markup(text.size(), Markup::Outside);
    const auto mark = [&](std::size_t from, std::size_t to, Markup what) {
        for (std::size_t k = from; k < to && k < markup.size(); ++k)
            markup[k] = what;
    };
    for (std::size_t k = text.find('<'); k != npos;) {
        if (!StartsTag(text, k) || IsInsideComment(text, k, reading) || IsInsideScript(text, k, reading)
            || (php && IsInsidePhpBlock(text, k))) {
            k = text.find('<', k + 1);
            continue;
        }
        const std::size_t end = TagEnd(text, k);
        if (end == npos) {
            mark(k + 1, text.size(), Markup::InTag);
            break;
        }
        mark(k + 1, end + 1, Markup::InTag);
        const std::string_view name = TextElementAt(text, k);
        if (name.empty()) {
            k = text.find('<', end + 1);
            continue;
        }
        // Comments, PHP and quotes do not hide the end of the content, as in browsers; its
        // end tag is read like any other tag.
        const std::size_t close = name == "plaintext" ? npos : TextElementEnd(text, end + 1, name);
        if (close == npos) {
            mark(end + 1, text.size(), Markup::InText);
            break;
        }
        mark(end + 1, close, Markup::InText);
        k = close;
    }
    return markup;
}

namespace {

// The short address of a cleaned href value: up to its "?", or up to its first "/" from
// index 10 when that comes first; "" when the value starts with its "?" or has none.
std::string ShortAddressOf(std::string_view hrefValue)
{
    const std::size_t q = hrefValue.find('?');
    if (q == npos || q < 1)
        return {};
    std::string_view shortAddress = hrefValue.substr(0, q);
    const std::size_t h = hrefValue.size() > 10 ? hrefValue.find('/', 10) : npos;
    if (h != npos && h < q)
        shortAddress = hrefValue.substr(0, h);
    return std::string(shortAddress);
}

} // namespace

bool MaskLinkTag(std::string& page, std::size_t s, std::size_t e, std::string_view hrefValue)
{
    const std::string tag = page.substr(s, e - s + 1);
    if (LowerCopy(tag).find("onmouseover") != std::string::npos)
        return false;

    const std::string shortAddress = ShortAddressOf(hrefValue);
    if (shortAddress.empty())
        return false;

    std::string newTag = tag.substr(0, tag.size() - 1);
    newTag += InsertedText(shortAddress);
    page = page.substr(0, s) + newTag + page.substr(e + 1);
    return true;
}

namespace {

// Where the short address lies in the raw href value fullBegin..fullEnd: from the value's
// first byte that cleaning keeps, as many kept bytes as the address has (cleaning drops
// line ends wherever they are).
void FindShortSpan(std::string_view page, std::size_t fullBegin, std::size_t fullEnd, std::size_t length,
                   std::size_t& begin, std::size_t& end)
{
    std::size_t k = fullBegin;
    while (k < fullEnd && IsTrimSpace(page[k]))
        ++k;
    begin = k;
    for (std::size_t kept = 0; kept < length; ++k) {
        if (page[k] != '\r' && page[k] != '\n')
            ++kept;
    }
    end = k;
}

// Whether the tag s..e ends with exactly the handlers this pass inserts for its own href
// and holds no other mouse-over handler: an anchor rewritten by an earlier run without
// modes. It is taken as the anchor it was: its tag up to the handlers, with a ">" after
// it, must be one the pass rewrites. handlersAt is where they start.
bool EndsWithOwnHandlers(std::string_view page, std::string_view lower, std::size_t s, std::size_t e,
                         std::size_t valueEnd, std::string_view shortAddress, std::size_t& handlersAt)
{
    const std::string inserted = InsertedText(shortAddress);
    if (inserted.size() > e + 1 - s)
        return false;
    handlersAt = e + 1 - inserted.size();
    return page.substr(handlersAt, inserted.size()) == inserted && valueEnd < handlersAt
        && lower.substr(s, handlersAt - s).find("onmouseover") == npos
        && !IsTagEndQuoted(lower, s, handlersAt) && modes::PrecededByTagEnd(page, s);
}

// An anchor with the modes on: one the pass rewrites gets the handlers and the modes'
// changes; one it rewrote before gets the changes alone. 1 when the tag changed.
int TakeForModes(std::string& page, std::string_view lower, std::size_t s, std::size_t e,
                 std::size_t valueStart, std::size_t valueEnd, const std::string& href,
                 const PassOptions& options)
{
    const std::string shortAddress = ShortAddressOf(href);
    if (shortAddress.empty())
        return 0;
    const bool fresh = lower.substr(s, e - s + 1).find("onmouseover") == npos;
    std::size_t handlersAt = e;
    if (!fresh && !EndsWithOwnHandlers(page, lower, s, e, valueEnd, shortAddress, handlersAt))
        return 0;

    modes::TakenAnchor anchor;
    anchor.start = s;
    anchor.insertAt = handlersAt;
    anchor.nameAt = lower.find("href=", s);
    if (IsQuote(page[valueStart])) {
        anchor.quote = page[valueStart];
        anchor.fullBegin = valueStart + 1;
        anchor.fullEnd = valueEnd; // the closing quote
    } else {
        anchor.fullBegin = valueStart;
        anchor.fullEnd = valueEnd + 1;
    }
    FindShortSpan(page, anchor.fullBegin, anchor.fullEnd, shortAddress.size(), anchor.shortBegin,
                  anchor.shortEnd);

    const modes::ModeEdit edit = modes::Plan(page, anchor, options);
    if (!fresh && !edit.Changes())
        return 0;
    std::string block;
    modes::AppendBlock(block, page, anchor, edit.href, edit.rel);
    std::string newHref;
    modes::AppendHref(newHref, page, anchor, edit.href, edit.redirect);

    // From the tag's end backwards, so that each position still holds when its turn comes.
    if (fresh)
        page.replace(e, 1, block + InsertedText(shortAddress));
    else
        page.insert(handlersAt, block);
    const bool relAfterHref = edit.rel == modes::RelChange::Merged && edit.relQuoteAt > anchor.fullBegin;
    if (relAfterHref)
        page.insert(edit.relQuoteAt, modes::kRelToken);
    page.replace(anchor.fullBegin, anchor.fullEnd - anchor.fullBegin, newHref);
    if (edit.rel == modes::RelChange::Merged && !relAfterHref)
        page.insert(edit.relQuoteAt, modes::kRelToken);
    return 1;
}

std::size_t HandlersEndingAt(std::string_view page, std::size_t k)
{
    const std::size_t size = kInsertedBefore.size() + kInsertedAfter.size();
    if (k + 1 < size + 3
        || page.compare(k + 1 - kInsertedAfter.size(), kInsertedAfter.size(), kInsertedAfter) != 0)
        return npos;
    // From the shortest address on, one byte longer each time.
    for (std::size_t h = k + 1 - size;; --h) {
        if (page.compare(h, kInsertedBefore.size(), kInsertedBefore) == 0)
            return h;
        const char c = page[h - 1 + kInsertedBefore.size()];
        if (h == 2 || c == '"' || c == '<' || c == '>')
            return npos;
    }
}

// Whether an anchor start ("<a" and a separator) begins in from..to. Only an anchor's tag
// got the handlers from the pass, and its "<a" came before a "<!--" in it (else it lay in
// that comment).
bool HoldsAnchorStart(std::string_view page, std::size_t from, std::size_t to)
{
    for (std::size_t k = from; k + 2 < to; ++k) {
        if (page[k] == '<' && (page[k + 1] == 'a' || page[k + 1] == 'A') && IsSeparator(page[k + 2]))
            return true;
    }
    return false;
}

// With the modes on, the comments the anchor at s reads script ends in besides those of the
// page: a tag from s on that ends with the handlers, with "--" right before them, had a
// "-->" there before they went in, which the pass saw until it rewrote that tag; a "<!--"
// inside the tag before it opened a comment that it closed.
CommentReading HeldComments(std::string_view page, std::size_t s)
{
    CommentReading reading;
    std::vector<std::pair<std::size_t, std::size_t>>& held = reading.held;
    for (std::size_t k = page.find('>', s); k != npos; k = page.find('>', k + 1)) {
        const std::size_t h = HandlersEndingAt(page, k);
        if (h == npos || page[h - 1] != '-' || page[h - 2] != '-')
            continue;
        const std::size_t tagEnd = page.rfind('>', h - 1);
        const std::size_t tagFrom = tagEnd == npos ? 0 : tagEnd + 1;
        const std::size_t open = page.find("<!--", tagFrom);
        if (open < h - 2 && HoldsAnchorStart(page, tagFrom, open))
            held.emplace_back(open, h - 2);
    }
    return reading;
}

} // namespace

int LinkMaskPass(std::string& page, const PassOptions& options)
{
    const bool withModes = modes::Enabled(options);
    // Tags and text elements are read once, on the page as the pass got it; each tag it
    // rewrites is remembered, so that a position in the page as it is now can be taken back
    // to that page.
    const std::vector<Markup> markup = MarkupOf(page, options.php);
    struct Rewritten
    {
        std::size_t start; // the "<" of the tag, now and before
        std::size_t end; // the tag's ">" now
        std::size_t growth; // how much longer the tag became
    };
    std::vector<Rewritten> rewritten;
    const auto markupAt = [&](std::size_t at) {
        std::size_t before = at;
        for (const Rewritten& tag : rewritten) {
            if (at <= tag.start)
                break;
            if (at <= tag.end) // inside a tag the pass rewrote, which was a tag of its own
                return Markup::InTag;
            before -= tag.growth;
        }
        return markup[before];
    };

    int count = 0;
    std::size_t scan = 0;
    for (;;) {
        const std::string lower = LowerCopy(page);
        const std::size_t L = lower.size();

        std::size_t s;
        for (;;) {
            s = lower.find("<a", scan);
            if (s == npos || s + 4 >= L)
                return count;
            if (IsSeparator(lower[s + 2]))
                break;
            scan = s + 1;
        }
        const std::size_t e = lower.find('>', s);
        if (e == npos)
            return count;

        // In a PHP page, an anchor in PHP code or a tag that holds PHP (a template such
        // as href="<?php echo $url ?>") is PHP's text, not markup.
        const bool php = options.php
            && (IsInsidePhpBlock(lower, s) || std::string_view(lower).substr(s, e - s).find("<?") != npos);
        const CommentReading held = withModes ? HeldComments(page, s) : CommentReading {};
        // An anchor inside another tag (a value that only looks like a link) or in the text
        // of a text element is no link.
        if (!IsInsideComment(lower, s, held) && !IsInsideScript(lower, s, held) && !php
            && markupAt(s) == Markup::Outside && !IsTagEndQuoted(lower, s, e)) {
            std::size_t valueStart = 0;
            std::size_t valueEnd = 0;
            const std::string href = ExtractAttributeValue(lower, "href=", s, e, &valueStart, &valueEnd);
            // A value whose closing quote lies past the tag's first ">" is not this tag's:
            // inserting there would land inside the value.
            if (!href.empty() && valueEnd < e && href.find('?') != std::string::npos) {
                const std::size_t size = page.size();
                int taken = 0;
                if (withModes)
                    taken = TakeForModes(page, lower, s, e, valueStart, valueEnd, href, options);
                else
                    taken = MaskLinkTag(page, s, e, href) ? 1 : 0;
                if (taken) {
                    count += taken;
                    const std::size_t growth = page.size() - size;
                    rewritten.push_back(Rewritten {s, e + growth, growth});
                }
            }
        }
        scan = s + 1;
    }
}

} // namespace linkveil::literal
