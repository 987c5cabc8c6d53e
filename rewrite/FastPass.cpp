// The program's link masking pass: the same result as the reference engine in
// rewrite/Literal.cpp, byte for byte, in time linear in the page length.
//
// How it stays exact:
// - Anchors are decided left to right, and a rewrite only replaces the tag's ">" with
//   text that holds no "<", no "?" and no "-->" (its one ">" is its last byte, after a
//   quote). So every decision can be made on the original page: positions keep their
//   order, and what lies right of the current anchor is still the original text.
// - An "<a" inside a tag just rewritten can never be rewritten itself: its tag now
//   ends with the inserted handlers, which contain "onmouseover". The scan goes on
//   after the tag's old ">".
// - The only marker a rewrite changes is a "-->" that ended at the replaced ">": it
//   dies. Dying lengthens a comment up to the next "-->", so a marker that once lay
//   inside a comment stays there. That makes every search below a cursor that only
//   moves forward, over marker lists built once. The one exception: when the last
//   "-->" of the page dies, the comments it ended are never closed, so they are no
//   comments at all; the script test then goes back once over the starts and ends
//   in them (it can happen once a pass).
//
// Why script ends, PHP blocks and quoted values need no such care:
// - A script ends at "</script" followed by white space, "/" or ">". When a rewrite
//   replaces the ">" of a "</script>", the inserted text starts with a space: the end
//   stays where it was. Rewrites never make or break a script end.
// - In a PHP page, a "?>" that ended at the replaced ">" closed no block: a block open
//   there began before the tag (the anchor is inside it) or within it (the tag holds
//   "<?"), and neither tag is rewritten. The inserted text holds no "<" or "?", so the
//   blocks of the page are those of the original.
// - Whether a tag's first ">" lies inside a quoted value is read from "<a" to that
//   ">" only. Every tag still looked at after a rewrite lies wholly to its right, in
//   original text.
//
// With the link modes on:
// - A taken anchor's changes stay inside its tag: a new href value (a part of the old one,
//   or the site layer's, neither holding "<" or ">"), " sponsored" inside a rel value, and
//   a block in front of the handlers with no "<", no ">" and no "?" that a ">" follows.
//   The old value is replaced only when it holds no "<" (it never holds a ">"). So no
//   marker is made or lost, and every later decision is still made on original text.
// - A tag that already ends with the handlers ("masked") is taken only at the first "<a"
//   of its tag, so each tag is compared with them once. The modes read each taken tag once
//   more (its attributes, as browsers read them) and the text back from its "<a" to the
//   nearest "<" or ">", which for consecutive anchors never overlaps.
// - A tag with "--" right before the handlers had a "-->" there until the pass rewrote it.
//   That "-->" mattered only to comments opened inside the tag after its "<a" (one opened
//   before would have held the anchor itself): they ended there, so a script start or end
//   in the tag lay inside one, and one after it did not. Until the scan is past such a tag, a comment
//   opened inside it ends at its "--" ("held"); once past it, it reads as the page does, as
//   it did for the pass once it had rewritten the tag: the script test goes back to the
//   starts and ends inside that tag (once per tag, over those inside it).
//
// Tags and text elements (an "<a" inside another tag, or in the text of a textarea, a
// title, ..., is no link):
// - They are read once, on the page as the pass got it: a walk from the page's start over
//   the tag starts outside comments, scripts and PHP code. Those read comments as the pass
//   got the page: a "--" right before what an earlier run inserted (the handlers, and the
//   modes' block) is the "-->" that run found there, so a second run reads what the first
//   did. Until a rewrite kills a "-->" (and on a page without such "--"), that is how the
//   anchor tests read them too, and the walk asks their cursors; after, cursors of its own.
// - A rewrite changes nothing the walk reads: it adds no "<", the tag it rewrites ended at
//   its first ">" as it ends at the new one, and the modes move no "--" from before that
//   ">" (an unquoted href ending in "--" is kept where a comment opened in the tag).
// - The walk needs few tag starts: those followed, before the next ">", by a quote (that
//   ">" may lie in a value), an anchor start or a text element's start tag, and every
//   text element's start tag (Markers::tagStarts). Any other tag ends at that ">" with
//   nothing the walk needs inside it: whether it is a tag at all changes nothing.
//
// How it stays linear: each test keeps cursors that only move forward over the marker
// lists, and each forward search is cached until the scan passes its hit. Only the
// quote test reads a tag from its "<a": once for the first anchor asked about, and
// when a later "<a" in the same tag asks too, once more backwards over the rest of the
// tag, carrying the answer for each of the five states a reading can be in; so each
// tag is read at most twice, however many "<a" it holds. The tag walk reads each tag it
// needs once more from its start to its end (an anchor's tag only when the quote test
// found its first ">" quoted), and goes on after that end: no byte is read twice by it.

#include "rewrite/AnchorScan.h"
#include "rewrite/ByteRules.h"
#include "rewrite/InsertedText.h"
#include "rewrite/LinkMask.h"
#include "rewrite/LinkModes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace linkveil {

namespace {

// A position in the page. Pages are shorter than 4 GB, so every position and every
// position plus 2 fits, and the largest value can stand for "none".
using Pos = std::uint32_t;
constexpr Pos kNone = UINT32_MAX;

int CountTrailingZeros(unsigned mask)
{
#if defined(_MSC_VER)
    unsigned long index;
    _BitScanForward(&index, mask);
    return static_cast<int>(index);
#else
    return __builtin_ctz(mask);
#endif
}

using rules::EndsScriptTagName;
using rules::IsHtmlSpace;
using rules::IsQuote;
using rules::IsSeparator;
using rules::IsTrimSpace;
using rules::LowerAscii;

// Whether text at pos starts with `lower`, compared in lower case; the caller
// guarantees the bytes exist.
bool MatchesLower(const char* text, std::string_view lower)
{
    for (std::size_t k = 0; k < lower.size(); ++k) {
        if (LowerAscii(text[k]) != lower[k])
            return false;
    }
    return true;
}

// Where the short address lies in a raw href value. The value the rules speak of is
// the raw one with line ends dropped, trimmed, one pair of quotes taken off, trimmed
// again and lower-cased; its short address runs up to its first "?", or up to its
// first "/" from index 10 when that comes first. Line ends count as trimmed space, so
// the ends can be found on the raw bytes, and lower-casing moves no "?" or "/": the
// short address is found without building the value.
struct ShortAddress
{
    bool found = false;
    std::size_t begin = 0; // in the raw value
    std::size_t end = 0; // in the raw value, line ends included
    std::size_t escaped = 0; // its length once lower-cased and escaped
};

// Bytes that an address copies as they are (after lower-casing): not a line end, not
// escaped, not "?" or "/", which end it.
struct PlainBytes
{
    bool plain[256];
};

const PlainBytes& AddressBytes()
{
    static const PlainBytes table = [] {
        PlainBytes t {};
        for (int c = 0; c < 256; ++c) {
            const char b = static_cast<char>(c);
            t.plain[c] = EscapedByte(b).size() == 1 && b != '\r' && b != '\n' && b != '?' && b != '/';
        }
        return t;
    }();
    return table;
}

bool IsPlain(const PlainBytes& table, char c)
{
    return table.plain[static_cast<unsigned char>(c)];
}

ShortAddress FindShortAddress(std::string_view raw)
{
    auto trim = [](std::string_view t) {
        while (!t.empty() && IsTrimSpace(t.front()))
            t.remove_prefix(1);
        while (!t.empty() && IsTrimSpace(t.back()))
            t.remove_suffix(1);
        return t;
    };
    std::string_view v = trim(raw);
    if (v.size() > 1 && IsQuote(v.front()) && IsQuote(v.back()))
        v = trim(v.substr(1, v.size() - 2));

    ShortAddress address;
    address.begin = static_cast<std::size_t>(v.data() - raw.data());
    std::size_t kept = 0; // index in the value
    std::size_t escaped = 0;
    bool slashSeen = false;
    std::size_t slashEnd = 0, slashEscaped = 0;
    const PlainBytes& plain = AddressBytes();
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (IsPlain(plain, v[k])) {
            // A run of ordinary bytes: each is one byte of the address.
            std::size_t run = k + 1;
            while (run < v.size() && IsPlain(plain, v[run]))
                ++run;
            kept += run - k;
            escaped += run - k;
            k = run - 1;
            continue;
        }
        const char c = v[k];
        if (c == '\r' || c == '\n')
            continue;
        if (c == '?') {
            if (kept == 0)
                return address; // a value that starts with its query has no address
            address.found = true;
            // A "/" from index 10 on that comes before the "?" ends the address; the
            // value is then longer than 10, as the rule asks.
            address.end = address.begin + (slashSeen ? slashEnd : k);
            address.escaped = slashSeen ? slashEscaped : escaped;
            return address;
        }
        if (c == '/' && kept >= 10 && !slashSeen) {
            slashSeen = true;
            slashEnd = k;
            slashEscaped = escaped;
        }
        escaped += EscapedByte(c).size();
        ++kept;
    }
    return address;
}

// Horspool's search for "onmouseover" in any letter case: the byte under the pattern's
// last position says how far the pattern can move.
struct SkipTable
{
    unsigned char skip[256];
};

const SkipTable& MouseOverSkips()
{
    static const SkipTable table = [] {
        SkipTable t {};
        constexpr std::string_view pattern = "onmouseover";
        for (unsigned char& s : t.skip)
            s = static_cast<unsigned char>(pattern.size());
        for (std::size_t k = 0; k + 1 < pattern.size(); ++k) {
            const auto shift = static_cast<unsigned char>(pattern.size() - 1 - k);
            t.skip[static_cast<unsigned char>(pattern[k])] = shift;
            t.skip[static_cast<unsigned char>(pattern[k] - 'a' + 'A')] = shift;
        }
        return t;
    }();
    return table;
}

std::size_t FindLower(std::string_view text, std::size_t from, const SkipTable& table)
{
    constexpr std::string_view pattern = "onmouseover";
    const std::size_t m = pattern.size();
    const char* t = text.data();
    for (std::size_t k = from; k + m <= text.size();) {
        const char last = t[k + m - 1];
        if (LowerAscii(last) == pattern[m - 1] && MatchesLower(t + k, pattern))
            return k;
        k += table.skip[static_cast<unsigned char>(last)];
    }
    return std::string_view::npos;
}

// The first c at or after from, or kNone.
Pos FindByte(std::string_view text, std::size_t from, char c)
{
    if (from >= text.size())
        return kNone;
    const void* hit = std::memchr(text.data() + from, c, text.size() - from);
    return hit ? static_cast<Pos>(static_cast<const char*>(hit) - text.data()) : kNone;
}

// "The next position at or after `at` where something is found", for positions asked
// in increasing order: a hit is kept until the scan passes it, and a miss holds for the
// rest of the page.
struct ForwardCache
{
    Pos found = 0;
    bool valid = false;

    template<class Find> Pos Next(Pos at, Find find)
    {
        if (!valid || (found != kNone && found < at)) {
            found = find(at);
            valid = true;
        }
        return found;
    }
};

// For the modes, which read a tag that ends with the handlers as the pass read it before it
// inserted them: when "--" comes right before them, the tag had a "-->" there, and a
// "<!--" inside the tag before it opened a comment that it closed. A script end in there
// lay in that comment.
struct HeldComment
{
    Pos open; // the tag's first "<!--"
    Pos close; // the "-->" it had
    Pos gt; // the ">" that ends the handlers
};

// Every place in the page the rules look at, found in one pass.
// The elements whose content is text to browsers, by their index in TagStart::element (0 for
// any other tag); all but the last have an end tag that ends their content.
constexpr std::string_view kTextElements[]
    = {"textarea", "title", "style", "xmp", "iframe", "noembed", "noframes", "plaintext"};
constexpr std::size_t kTextElementCount = std::size(kTextElements);
constexpr int kPlaintext = static_cast<int>(kTextElementCount);

// A tag start the tag walk must look at (see Markers::tagStarts).
struct TagStart
{
    Pos at;
    int element; // 1 + its index in kTextElements, or 0
    Pos gt = kNone; // the first ">" after it (kNone: none)
    // Kept only for a quote before its ">", with no other tag start before that ">": it
    // matters only when that ">" lies inside a quoted value.
    bool quoteOnly = false;
};

struct Markers
{
    std::vector<Pos> anchors; // "<a" and a separator
    std::vector<Pos> opens; // "<!--"
    std::vector<Pos> closes; // "-->"
    std::vector<bool> closeDead; // a "-->" whose ">" a rewrite replaced
    std::vector<Pos> scripts; // "<script"
    std::vector<Pos> scriptEnds; // "</script" and white space, "/" or ">"
    std::vector<Pos> phpOpens; // "<?", in PHP pages
    std::vector<Pos> phpCloses; // "?>", in PHP pages
    // For undo: the ">" of each tag that ends with the handlers, and where they begin; and
    // the "-->" counted for it (kNone: none), where its ">" was before the pass.
    std::vector<std::pair<Pos, Pos>> handlers;
    std::vector<Pos> handlerCloses;
    // With the modes: the comments that tags ending with the handlers held before them
    // (see HeldComment), in page order.
    std::vector<HeldComment> held;
    std::vector<bool> heldDead;
    // Where a tag ends with the handlers (and the modes' block before them) and "--" comes
    // right before all that: the "-->" it had before the pass, which the tag walk counts.
    std::vector<Pos> counted;
    // The comment ends as the pass got the page, when they are not `closes` (see GotCloses).
    std::vector<Pos> gotCloses;
    // The tag starts ("<" or "</" and an ASCII letter, anchors apart) that may matter to the
    // tag walk: those followed before the next ">" by a quote (their ">" may lie inside a
    // value), by an anchor start or by a text element's start tag, and every text element's
    // start tag. Any other tag ends at that ">" with nothing in it the walk needs, whether it
    // is a tag or lies in a comment: passing over it changes nothing.
    std::vector<TagStart> tagStarts;
    // The "</" of each text element's end tag ("</title" and white space, "/" or ">"), by
    // element (the last has none).
    std::array<std::vector<Pos>, kTextElementCount - 1> textEnds;

    // With `processedCloses` (for undo), a tag that ends with the handlers and had "--"
    // before what the pass inserted (the modes' block, if any, and the handlers) also counts
    // a "-->" there: the one it had before the pass, which the pass saw until it rewrote
    // that tag.
    Markers(std::string_view text, bool php, bool processedCloses = false, bool heldCloses = false);

    // A ">" that ends the default handlers' closing part, in a tag from tagFrom on.
    void SeenHandlersEnd(std::string_view text, std::size_t k, std::size_t tagFrom, std::size_t opensBefore,
                         std::size_t anchorsBefore, bool processedCloses, bool heldCloses);

    // The comment ends of the page as the pass got it: those of the text and those counted.
    const std::vector<Pos>& GotCloses() const { return gotCloses.empty() ? closes : gotCloses; }

    // The "-->" at `at`, if there is one, no longer counts.
    void KillClose(Pos at)
    {
        const auto it = std::lower_bound(closes.begin(), closes.end(), at);
        if (it != closes.end() && *it == at)
            closeDead[static_cast<std::size_t>(it - closes.begin())] = true;
    }
};

// One pass over the page finds every "<" and ">" (sixteen bytes at a time where the
// processor allows) and keeps the markers and anchor starts the rules look at.
// Where the handlers that end at the ">" at k begin, or kNone: the short address in them
// holds no '"', '<' or '>', so the '"' of onMouseOver=" is the first of those three before
// their closing part (the bytes read back lie after the tag's "<": each is read once).
Pos ProcessedHandlersAt(std::string_view text, std::size_t k)
{
    if (k + 1 < kInsertedAfter.size() + kInsertedBefore.size() + 3)
        return kNone;
    const std::size_t afterAt = k + 1 - kInsertedAfter.size();
    if (text.compare(afterAt, kInsertedAfter.size(), kInsertedAfter) != 0)
        return kNone;
    std::size_t q = afterAt;
    while (q > 0 && text[q - 1] != '"' && text[q - 1] != '<' && text[q - 1] != '>')
        --q;
    const std::size_t quoteAt = kInsertedBefore.find('"');
    if (q == 0 || text[q - 1] != '"' || q - 1 < quoteAt + 2)
        return kNone;
    const std::size_t h = q - 1 - quoteAt;
    return text.compare(h, kInsertedBefore.size(), kInsertedBefore) == 0 ? static_cast<Pos>(h) : kNone;
}

bool IsAsciiLetter(char c)
{
    return static_cast<unsigned char>((c | 0x20) - 'a') < 26;
}

// The text element whose name starts at `name` ("<" before it), followed by white space,
// "/" or ">" as a browser ends a tag name, as 1 + its index in kTextElements; 0 for none.
// Asked for every tag: its first two letters rule out nearly all others at once.
inline int TextElementAt(const char* name, std::size_t left)
{
    if (left < 4)
        return 0;
    int first = 0; // the elements that start with those letters: kTextElements[first..last]
    int last = 0;
    switch ((LowerAscii(name[0]) << 8) | LowerAscii(name[1])) {
    case ('t' << 8) | 'e':
        first = last = 0;
        break;
    case ('t' << 8) | 'i':
        first = last = 1;
        break;
    case ('s' << 8) | 't':
        first = last = 2;
        break;
    case ('x' << 8) | 'm':
        first = last = 3;
        break;
    case ('i' << 8) | 'f':
        first = last = 4;
        break;
    case ('n' << 8) | 'o': // noembed, noframes
        first = 5;
        last = 6;
        break;
    case ('p' << 8) | 'l':
        first = last = 7;
        break;
    default:
        return 0;
    }
    for (int k = first; k <= last; ++k) {
        const std::string_view element = kTextElements[k];
        if (left > element.size() && EndsScriptTagName(name[element.size()]) && MatchesLower(name, element))
            return k + 1;
    }
    return 0;
}

void Markers::SeenHandlersEnd(std::string_view text, std::size_t k, std::size_t tagFrom,
                              std::size_t opensBefore, std::size_t anchorsBefore, bool processedCloses,
                              bool heldCloses)
{
    const char* t = text.data();
    const Pos h = ProcessedHandlersAt(text, k);
    if (h == kNone)
        return;
    const auto x = static_cast<Pos>(modes::InsertionStart(text, tagFrom, h));
    const bool before = x >= tagFrom + 2 && t[x - 1] == '-' && t[x - 2] == '-';
    if (before)
        counted.push_back(x - 2);
    if (processedCloses) {
        handlers.emplace_back(static_cast<Pos>(k), h);
        handlerCloses.push_back(before ? x - 2 : kNone);
        if (before)
            closes.push_back(x - 2);
    }
    // The handlers hold no "<" or ">": the tag's "<!--" and "<a" are those since the last ">"
    // before this one. Only an anchor's tag got them from the pass, and its "<a" came before
    // the "<!--" (else it lay in that comment).
    const bool dashes = t[h - 1] == '-' && t[h - 2] == '-';
    if (heldCloses && dashes && opens.size() > opensBefore && opens[opensBefore] < h - 2
        && anchors.size() > anchorsBefore && anchors[anchorsBefore] < opens[opensBefore])
        held.push_back(HeldComment {opens[opensBefore], h - 2, static_cast<Pos>(k)});
}

Markers::Markers(std::string_view text, bool php, bool processedCloses, bool heldCloses)
{
    const char* t = text.data();
    const std::size_t n = text.size();
    std::size_t opensBefore = 0; // the "<!--" before the last ">" looked at
    std::size_t anchorsBefore = 0; // the anchor starts before it
    std::size_t tagFrom = 0; // one past the last ">" looked at
    // The tag starts since the last ">": the first that is no anchor, the others after it,
    // and whether an anchor or a text element's start tag is among them.
    TagStart groupFirst {kNone, 0};
    std::vector<TagStart> groupMore;
    bool groupKeep = false;
    // The block of sixteen bytes being looked at, and its quotes by bit (read only in
    // blocks that hold a "<" or ">"; bytes before it are searched when a tag started there).
    std::size_t blockAt = 0;
    unsigned blockQuotes = 0;
    const auto quoteBetween = [&](std::size_t from, std::size_t to) {
        if (from >= blockAt)
            return (blockQuotes & ((1u << (to - blockAt)) - 1) & ~((2u << (from - blockAt)) - 1)) != 0;
        if ((blockQuotes & ((1u << (to - blockAt)) - 1)) != 0)
            return true;
        const std::size_t size = blockAt - from - 1;
        return std::memchr(t + from + 1, '"', size) != nullptr
            || std::memchr(t + from + 1, '\'', size) != nullptr;
    };
    const auto endGroup = [&](bool keep, Pos gt) {
        if (keep) {
            groupFirst.quoteOnly = !groupKeep && groupMore.empty();
            groupFirst.gt = gt;
            tagStarts.push_back(groupFirst);
            for (TagStart& more : groupMore)
                more.gt = gt;
            tagStarts.insert(tagStarts.end(), groupMore.begin(), groupMore.end());
        }
        groupFirst.at = kNone;
        if (!groupMore.empty())
            groupMore.clear();
    };
    auto seen = [&](std::size_t k) {
        const std::size_t left = n - k;
        if (t[k] == '>') {
            if (k >= 2 && t[k - 1] == '-' && t[k - 2] == '-') {
                closes.push_back(static_cast<Pos>(k - 2));
            } else if (php && k >= 1 && t[k - 1] == '?') {
                phpCloses.push_back(static_cast<Pos>(k - 1));
            } else if (k >= 2 && t[k - 1] == '"' && t[k - 2] == ';') {
                SeenHandlersEnd(text, k, tagFrom, opensBefore, anchorsBefore, processedCloses, heldCloses);
            }
            if (groupFirst.at != kNone)
                endGroup(groupKeep || quoteBetween(groupFirst.at, k), static_cast<Pos>(k));
            groupKeep = false;
            opensBefore = opens.size();
            anchorsBefore = anchors.size();
            tagFrom = k + 1;
            return;
        }
        if (left < 2)
            return;
        const char next = t[k + 1];
        if (next == '?') {
            if (php)
                phpOpens.push_back(static_cast<Pos>(k));
            return;
        }
        if (left < 3)
            return;
        int element = 0;
        if (LowerAscii(next) == 'a') {
            if (IsSeparator(t[k + 2])) {
                anchors.push_back(static_cast<Pos>(k));
                groupKeep = true;
                return;
            }
        } else if (next == '!') {
            if (left >= 4 && t[k + 2] == '-' && t[k + 3] == '-')
                opens.push_back(static_cast<Pos>(k));
            return;
        } else if (next == '/') {
            if (!IsAsciiLetter(t[k + 2]))
                return;
            if (left >= 9 && EndsScriptTagName(t[k + 8]) && MatchesLower(t + k + 2, "script"))
                scriptEnds.push_back(static_cast<Pos>(k));
            const int ends = TextElementAt(t + k + 2, left - 2);
            if (ends != 0 && ends != kPlaintext)
                textEnds[static_cast<std::size_t>(ends - 1)].push_back(static_cast<Pos>(k));
        } else if (!IsAsciiLetter(next)) {
            return;
        } else {
            if (left >= 7 && MatchesLower(t + k + 1, "script"))
                scripts.push_back(static_cast<Pos>(k));
            element = TextElementAt(t + k + 1, left - 1);
            groupKeep |= element != 0;
        }
        // A tag start of its own.
        if (groupFirst.at == kNone)
            groupFirst = TagStart {static_cast<Pos>(k), element};
        else
            groupMore.push_back(TagStart {static_cast<Pos>(k), element});
    };
    // Sixteen bytes at a time: the "<" and ">" of a block, and its quotes when it has any of
    // those. The last block is read from a copy padded with zero bytes.
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    const __m128i dq = _mm_set1_epi8('"');
    const __m128i sq = _mm_set1_epi8('\'');
#endif
    char last[16] = {};
    for (std::size_t k = 0; k < n; k += 16) {
        const char* block = t + k;
        if (n - k < 16) {
            std::memcpy(last, block, n - k);
            block = last;
        }
#if defined(__SSE2__) || defined(_M_X64)
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, gt))));
        if (mask == 0)
            continue;
        blockQuotes = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, dq), _mm_cmpeq_epi8(bytes, sq))));
#else
        unsigned mask = 0;
        blockQuotes = 0;
        for (int q = 0; q < 16; ++q) {
            mask |= static_cast<unsigned>(block[q] == '<' || block[q] == '>') << q;
            blockQuotes |= static_cast<unsigned>(IsQuote(block[q])) << q;
        }
        if (mask == 0)
            continue;
#endif
        blockAt = k;
        do {
            seen(k + static_cast<std::size_t>(CountTrailingZeros(mask)));
            mask &= mask - 1;
        } while (mask != 0);
    }
    // Tag starts with no ">" after them: each runs to the end of the page.
    if (groupFirst.at != kNone)
        endGroup(groupKeep, kNone);
    closeDead.assign(closes.size(), false);
    heldDead.assign(held.size(), false);
    if (!processedCloses && !counted.empty()) {
        gotCloses.resize(closes.size() + counted.size());
        std::merge(closes.begin(), closes.end(), counted.begin(), counted.end(), gotCloses.begin());
    }
}

// The comment test for one caller: inside when the last "<!--" that starts before pos
// has its first live "-->" (searched from one past its "<") after pos. Each caller asks
// about positions that never decrease, so both cursors only move forward. Read as the page
// is now (kAsGot false: comment ends a rewrite killed are gone, held ones count), or as the
// pass got it (every "-->" of the text and those counted).
template<bool kAsGot> class CommentReader
{
public:
    bool Inside(const Markers& m, Pos pos)
    {
        while (m_open < m.opens.size() && m.opens[m_open] < pos)
            ++m_open;
        if (m_open == 0)
            return false;
        const Pos open = m.opens[m_open - 1];
        if constexpr (!kAsGot) {
            // A comment opened inside a tag with a held "-->" ends there while it is held.
            while (m_held < m.held.size() && m.held[m_held].close <= open)
                ++m_held;
            if (m_held < m.held.size() && m.held[m_held].open <= open && !m.heldDead[m_held])
                return pos < m.held[m_held].close;
        }
        const std::vector<Pos>& closes = Closes(m);
        while (m_close < closes.size() && (closes[m_close] <= open || Dead(m, m_close)))
            ++m_close;
        return m_close < closes.size() && closes[m_close] > pos;
    }

    // Asked next about positions from pos on, which may lie before those asked so far.
    void Rewind(const Markers& m, Pos pos)
    {
        m_open = static_cast<std::size_t>(std::lower_bound(m.opens.begin(), m.opens.end(), pos)
                                          - m.opens.begin());
        const Pos from = m_open == 0 ? 0 : m.opens[m_open - 1] + 1;
        const std::vector<Pos>& closes = Closes(m);
        m_close
            = static_cast<std::size_t>(std::lower_bound(closes.begin(), closes.end(), from) - closes.begin());
        m_held = static_cast<std::size_t>(
            std::lower_bound(m.held.begin(), m.held.end(), from,
                             [](const HeldComment& c, Pos at) { return c.close < at; })
            - m.held.begin());
    }

private:
    static const std::vector<Pos>& Closes(const Markers& m) { return kAsGot ? m.GotCloses() : m.closes; }
    static bool Dead(const Markers& m, std::size_t close) { return !kAsGot && m.closeDead[close]; }

    std::size_t m_open = 0; // first "<!--" at or after the position asked about
    std::size_t m_close = 0; // first live "-->" at or after the last open + 1
    std::size_t m_held = 0; // first held comment that does not end before the last open
};

using CommentCursor = CommentReader<false>;

// The script test: after the last script start B before pos (starts inside comments do
// not count), the first script end not inside a comment lies after pos and before the
// next script start. Comments read as CommentReader<kAsGot> reads them.
template<bool kAsGot> class ScriptReader
{
public:
    // A held comment is gone, and no "-->" comes after it: the script starts and ends in it
    // lie in no comment any more. The last start passed there may be the last start, and
    // the first end after that may be the one looked for.
    void Reopen(const Markers& m, const HeldComment& held)
    {
        const auto starts = static_cast<std::size_t>(
            std::lower_bound(m.scripts.begin(), m.scripts.end(), held.close) - m.scripts.begin());
        const std::size_t passed = std::min(starts, m_passed);
        if (passed > 0 && m.scripts[passed - 1] >= held.open
            && (m_last == kNone || m.scripts[passed - 1] > m_last))
            m_last = m.scripts[passed - 1];
        const Pos from = std::max<Pos>(held.open, m_last == kNone ? 0 : m_last + 1);
        const auto first = static_cast<std::size_t>(
            std::lower_bound(m.scriptEnds.begin(), m.scriptEnds.end(), from) - m.scriptEnds.begin());
        if (m_end > first && m.scriptEnds[first] < held.close) {
            m_end = first;
            m_endComments.Rewind(m, from);
        }
    }

    bool Inside(const Markers& m, Pos pos)
    {
        while (m_passed < m.scripts.size() && m.scripts[m_passed] < pos) {
            const Pos at = m.scripts[m_passed++];
            if (!m_passedComments.Inside(m, at))
                m_last = at;
        }
        if (m_last == kNone)
            return false;

        const Pos from = m_last + 1;
        while (m_end < m.scriptEnds.size()) {
            const Pos at = m.scriptEnds[m_end];
            if (at >= from && !m_endComments.Inside(m, at))
                break;
            ++m_end;
        }
        if (m_end == m.scriptEnds.size())
            return false;
        const Pos end = m.scriptEnds[m_end];
        if (end <= pos)
            return false;

        while (m_next < m.scripts.size()) {
            const Pos at = m.scripts[m_next];
            if (at >= pos && !m_nextComments.Inside(m, at))
                break;
            ++m_next;
        }
        return m_next == m.scripts.size() || end < m.scripts[m_next];
    }

private:
    // The last script start before the position that is not inside a comment.
    std::size_t m_passed = 0;
    Pos m_last = kNone;
    CommentReader<kAsGot> m_passedComments;
    // The first script end after m_last that is not inside a comment.
    std::size_t m_end = 0;
    CommentReader<kAsGot> m_endComments;
    // The first script start at or after the position that is not inside a comment.
    std::size_t m_next = 0;
    CommentReader<kAsGot> m_nextComments;
};

using ScriptContext = ScriptReader<false>;

// PHP blocks, found in order: one starts at the first "<?" outside a block and ends at
// the first "?>" that starts two bytes after it or later; one never closed runs to the
// end of the page.
class PhpContext
{
public:
    // Whether pos lies after a block's "<?" and up to the ">" of its "?>".
    bool InsideBlock(const Markers& m, Pos pos)
    {
        for (;;) {
            if (m_open == m.phpOpens.size() || m.phpOpens[m_open] >= pos)
                return false;
            const std::size_t open = m.phpOpens[m_open];
            while (m_close < m.phpCloses.size() && m.phpCloses[m_close] < open + 2)
                ++m_close;
            if (m_close == m.phpCloses.size())
                return true;
            const std::size_t end = static_cast<std::size_t>(m.phpCloses[m_close]) + 2; // past its ">"
            if (pos < end)
                return true;
            while (m_open < m.phpOpens.size() && m.phpOpens[m_open] < end)
                ++m_open;
        }
    }

    // Whether a "<?" starts within s..e.
    bool TagHoldsOpen(const Markers& m, Pos s, Pos e)
    {
        while (m_inTag < m.phpOpens.size() && m.phpOpens[m_inTag] < s)
            ++m_inTag;
        return m_inTag < m.phpOpens.size() && m.phpOpens[m_inTag] < e;
    }

private:
    std::size_t m_open = 0; // the "<?" of the block at or after the position asked about
    std::size_t m_close = 0; // the first "?>" at or after that "<?" + 2
    std::size_t m_inTag = 0; // the first "<?" at or after the tag asked about
};

// Whether a tag's first ">" lies inside a quoted attribute value. Read from just after
// "<a": outside a value, an "=" followed (after any white space) by a quote opens a
// value up to the next same quote, and by anything else one up to the next white
// space; inside a value nothing else counts.
class TagQuotes
{
public:
    bool EndQuoted(std::string_view text, const std::vector<Pos>& anchors, std::size_t index, Pos e)
    {
        if (e != m_tagEnd) {
            m_tagEnd = e;
            m_swept.clear();
            return ReadForward(text, anchors[index] + 2, e);
        }
        // A second "<a" in the tag: answer for it and every later one at once.
        if (m_swept.empty()) {
            m_firstSwept = index;
            SweepBack(text, anchors, index, e);
        }
        return m_swept[index - m_firstSwept];
    }

    // Whether a reading from p reaches e inside a quoted value.
    static bool ReadForward(std::string_view text, std::size_t p, Pos e)
    {
        for (;;) {
            const Pos equals = FindByte(text.substr(0, e), p, '=');
            if (equals == kNone)
                return false;
            p = static_cast<std::size_t>(equals) + 1;
            while (p < e && IsHtmlSpace(text[p]))
                ++p;
            if (p == e)
                return false;
            if (IsQuote(text[p])) {
                const Pos close = FindByte(text.substr(0, e), p + 1, text[p]);
                if (close == kNone)
                    return true;
                p = static_cast<std::size_t>(close) + 1;
            } else {
                while (p < e && !IsHtmlSpace(text[p]))
                    ++p;
            }
        }
    }

    // The end of a tag read from p (just after its first letter): its first ">" outside a
    // quoted value, or kNone when it has none and runs to the end of the page. Every byte
    // of the tag is read once.
    static Pos EndFrom(std::string_view text, std::size_t p)
    {
        Pos gt = FindByte(text, p, '>');
        while (gt != kNone) {
            const Pos equals = FindByte(text.substr(0, gt), p, '=');
            if (equals == kNone)
                return gt;
            p = static_cast<std::size_t>(equals) + 1;
            while (p < gt && IsHtmlSpace(text[p]))
                ++p;
            if (p == gt)
                return gt;
            if (IsQuote(text[p])) {
                const Pos close = FindByte(text, p + 1, text[p]);
                if (close == kNone)
                    return kNone;
                p = static_cast<std::size_t>(close) + 1;
                if (close > gt)
                    gt = FindByte(text, p, '>');
            } else {
                while (p < gt && !IsHtmlSpace(text[p]))
                    ++p;
            }
        }
        return kNone;
    }

    // For a tag whose first ">" lies inside a quoted value: the first ">" outside one,
    // looked for up to the next "<" only (so each byte is read once for the whole page),
    // or kNone.
    static Pos EndOutsideQuotes(std::string_view text, Pos s)
    {
        State state = kOutside;
        for (std::size_t k = static_cast<std::size_t>(s) + 2; k < text.size() && text[k] != '<'; ++k) {
            if (text[k] == '>' && state != kInDouble && state != kInSingle)
                return static_cast<Pos>(k);
            state = Step(state, text[k]);
        }
        return kNone;
    }

private:
    // Where a reading stands before its next byte.
    enum State { kOutside, kAfterEquals, kInDouble, kInSingle, kInUnquoted, kStateCount };

    static State Step(State state, char c)
    {
        switch (state) {
        case kOutside:
            return c == '=' ? kAfterEquals : kOutside;
        case kAfterEquals:
            if (IsHtmlSpace(c))
                return kAfterEquals;
            return c == '"' ? kInDouble : c == '\'' ? kInSingle : kInUnquoted;
        case kInDouble:
            return c == '"' ? kOutside : kInDouble;
        case kInSingle:
            return c == '\'' ? kOutside : kInSingle;
        default:
            return IsHtmlSpace(c) ? kOutside : kInUnquoted;
        }
    }

    // From e back to the first anchor asked about: for each state, whether a reading in
    // that state here ends inside a quoted value; at each anchor's first byte after
    // "<a", a reading starts outside.
    void SweepBack(std::string_view text, const std::vector<Pos>& anchors, std::size_t index, Pos e)
    {
        std::size_t last = index;
        while (last + 1 < anchors.size() && anchors[last + 1] < e)
            ++last;
        m_swept.assign(last - index + 1, false);
        std::array<bool, kStateCount> quoted {};
        quoted[kInDouble] = quoted[kInSingle] = true;
        std::size_t anchor = last + 1;
        for (std::size_t p = e; p-- > anchors[index] + 2u;) {
            std::array<bool, kStateCount> before {};
            for (int state = 0; state < kStateCount; ++state)
                before[state] = quoted[Step(static_cast<State>(state), text[p])];
            quoted = before;
            if (anchor > index && p == anchors[anchor - 1] + 2u) {
                --anchor;
                m_swept[anchor - index] = quoted[kOutside];
            }
        }
    }

    Pos m_tagEnd = kNone; // the tag last asked about
    std::size_t m_firstSwept = 0;
    std::vector<bool> m_swept; // answers for the anchors from m_firstSwept on
};

// The value of the first "href=" of a tag, read as the reference reads it, with the
// searches it needs cached: anchors sharing a tag share its value.
class HrefReader
{
public:
    struct Value
    {
        Pos nameAt = kNone;
        bool found = false;
        Pos start = 0; // first byte of the raw value
        Pos rawEnd = 0; // one past it
        bool hasQuery = false;
        bool measured = false;
        ShortAddress address;
    };

    explicit HrefReader(std::string_view text)
        : m_text(text)
    {
    }

    // The first "href=" (any case) at or after from.
    Pos NextName(Pos from)
    {
        return m_nextName.Next(from, [this](Pos at) {
            for (Pos eq = FindByte(m_text, static_cast<std::size_t>(at) + 4, '='); eq != kNone;
                 eq = FindByte(m_text, static_cast<std::size_t>(eq) + 1, '=')) {
                if (MatchesLower(m_text.data() + eq - 4, "href"))
                    return static_cast<Pos>(eq - 4);
            }
            return kNone;
        });
    }

    Value& ValueAt(Pos nameAt);

    const ShortAddress& Measure(Value& value)
    {
        if (!value.measured) {
            value.address = FindShortAddress(m_text.substr(value.start, value.rawEnd - value.start));
            value.measured = true;
        }
        return value.address;
    }

private:
    std::string_view m_text;
    ForwardCache m_nextName;
    ForwardCache m_nextQuote[2]; // '"', '\''
    ForwardCache m_valueStop; // next ' ' or '>'
    ForwardCache m_nextQuery;
    Value m_value;
};

HrefReader::Value& HrefReader::ValueAt(Pos nameAt)
{
    if (m_value.nameAt == nameAt)
        return m_value;
    m_value = Value {};
    m_value.nameAt = nameAt;

    // The bounds below are the reference scan's: it gives up when fewer than two
    // characters follow the byte it looks at.
    const std::size_t L = m_text.size();
    std::size_t p = static_cast<std::size_t>(nameAt) + 5;
    if (p + 4 >= L)
        return m_value;
    while (IsSeparator(m_text[p])) {
        if (++p + 2 >= L)
            return m_value;
    }
    if (p + 2 >= L)
        return m_value;

    std::size_t rawEnd;
    const char first = m_text[p];
    if (IsQuote(first)) {
        const int which = first == '"' ? 0 : 1;
        const Pos q = m_nextQuote[which].Next(static_cast<Pos>(p + 1),
                                              [this, first](Pos at) { return FindByte(m_text, at, first); });
        if (q == kNone || static_cast<std::size_t>(q) + 2 >= L)
            return m_value;
        rawEnd = static_cast<std::size_t>(q) + 1;
    } else {
        const Pos stop = m_valueStop.Next(static_cast<Pos>(p), [this](Pos at) {
            return std::min(FindByte(m_text, at, ' '), FindByte(m_text, at, '>')); // kNone is the largest
        });
        if (stop == kNone || static_cast<std::size_t>(stop) + 2 >= L)
            return m_value;
        rawEnd = stop;
    }
    const Pos query
        = m_nextQuery.Next(static_cast<Pos>(p), [this](Pos at) { return FindByte(m_text, at, '?'); });
    m_value.found = true;
    m_value.start = static_cast<Pos>(p);
    m_value.rawEnd = static_cast<Pos>(rawEnd);
    m_value.hasQuery = query != kNone && query < rawEnd;
    return m_value;
}

// The first "onmouseover" (any case) that lies wholly within s..e, or kNone. Windows are
// searched once: anchors come in order, so what was searched before needs no second look.
class MouseOverSearch
{
public:
    Pos First(std::string_view text, Pos s, Pos e)
    {
        constexpr std::size_t m = std::string_view("onmouseover").size();
        const std::size_t end = static_cast<std::size_t>(e) + 1;
        if (m_found != kNone && m_found >= s)
            return m_found + m <= end ? m_found : kNone;
        const std::size_t from = std::max<std::size_t>(s, m_searched);
        if (from + m > end)
            return kNone;
        const std::size_t hit = FindLower(text.substr(0, end), from, MouseOverSkips());
        if (hit == std::string_view::npos) {
            m_searched = end - m + 1; // no match starts before this
            return kNone;
        }
        m_found = static_cast<Pos>(hit);
        return m_found;
    }

private:
    Pos m_found = kNone;
    std::size_t m_searched = 0;
};

// Whether the default handlers for the short address at addressAt..addressEnd of the page
// (lower-cased, escaped, line ends left out) lie at `at`; the caller has checked that the
// page holds enough bytes there.
bool InsertedTextAt(std::string_view text, std::size_t at, Pos addressAt, Pos addressEnd)
{
    if (text.compare(at, kInsertedBefore.size(), kInsertedBefore) != 0)
        return false;
    std::size_t k = at + kInsertedBefore.size();
    for (Pos a = addressAt; a < addressEnd; ++a) {
        const char c = text[a];
        if (c == '\r' || c == '\n')
            continue;
        const std::string_view escaped = EscapedByte(LowerAscii(c));
        if (escaped.size() == 1) {
            // Most bytes stand for themselves: compared as they are, without a call.
            if (k >= text.size() || text[k] != escaped[0])
                return false;
            ++k;
            continue;
        }
        if (text.compare(k, escaped.size(), escaped) != 0)
            return false;
        k += escaped.size();
    }
    return text.compare(k, kInsertedAfter.size(), kInsertedAfter) == 0;
}

// What becomes of one anchor start, and why.
enum class Verdict : std::uint8_t {
    Rewrite, // gets the handlers
    InComment, // inside "<!--" ... "-->"
    InScript, // inside a script element
    InPhpCode, // inside a PHP block (PHP pages)
    PhpInTag, // the tag holds "<?" (PHP pages)
    InText, // in the content of a text element (textarea, title, style, ...)
    InTag, // inside another tag, after its "<"
    QuotedTagEnd, // the tag's first ">" lies inside a quoted value
    NoHref, // no "href=" before the tag's ">", or its value runs into the page's end
    HrefPastTagEnd, // the href value closes after the tag's ">"
    NoQuery, // the href value holds no "?"
    HasMouseOver, // the tag has "onmouseover" already
    QueryFirst, // the href value starts with its "?": no short address
    InRewrittenTag, // starts inside a tag just rewritten, which now holds the handlers
    Masked, // with the modes on: the tag ends with exactly the handlers for its own
            // href (an earlier run without modes); taken as the anchor it was
    Processed, // for undo and lists: the tag ends with the handlers' closing part, and
               // what comes before it is for undo to judge
};

struct Decision
{
    Pos start; // the "<" of "<a"
    Pos tagEnd; // the tag's first ">"
    Verdict verdict;
    // For a rewrite: where the short address lies in the page (raw bytes, line ends
    // included; it is lower-cased and escaped when the page is built), and its length
    // once it is.
    Pos addressAt = 0;
    Pos addressEnd = 0;
    std::size_t escapedSize = 0;
    // With the modes on, for a rewrite or a masked anchor: the anchor as the modes take it
    // and what they do to it (valid during the visit; the visitor may move from it).
    const modes::TakenAnchor* taken = nullptr;
    modes::ModeEdit* edit = nullptr;
    // For a processed tag: where the handlers begin (kNone when their opening part is not
    // there), and whether the tag is exactly the default rewrite of the tag up to them.
    Pos handlersAt = kNone;
    bool exactDefault = false;
    // Where the anchor lies among the tags of the page as the pass got it: inside another
    // tag, in a text element, or neither (Rewrite stands for neither).
    Verdict markup = Verdict::Rewrite;
};

// The decide step: every anchor start of the page in order, with its verdict, reported
// to a visitor; nothing is built here.
class AnchorDecider
{
public:
    AnchorDecider(std::string_view page, const PassOptions& options, bool processed = false)
        : m_text(page)
        , m_options(options)
        , m_modes(modes::Enabled(options))
        , m_php(options.php)
        , m_processed(processed)
        , m_markers(page, options.php, processed, m_modes && !processed)
        , m_href(page)
        , m_agree(processed || m_markers.counted.empty())
    {
    }

    // Every anchor start the page holds: as many decisions as Decide makes at most.
    std::size_t AnchorCount() const { return m_markers.anchors.size(); }

    // Where the handlers of the tag ending at e begin, or kNone; asked with e in page order.
    Pos HandlersAt(Pos e)
    {
        const auto& handlers = m_markers.handlers;
        while (m_handler < handlers.size() && handlers[m_handler].first < e)
            ++m_handler;
        return m_handler < handlers.size() && handlers[m_handler].first == e ? handlers[m_handler].second
                                                                             : kNone;
    }

    // The "-->" counted for the tag with the handlers that HandlersAt found last, or kNone.
    Pos ProcessedClose() const
    {
        return m_handler < m_markers.handlerCloses.size() ? m_markers.handlerCloses[m_handler] : kNone;
    }

    // A processed tag with its handlers at h that undo leaves as it is: the "-->" it had
    // before the pass does not come back, so it never counts.
    void DropProcessedClose(Pos h)
    {
        const auto& handlers = m_markers.handlers;
        const auto it
            = std::lower_bound(handlers.begin(), handlers.end(), h,
                               [](const std::pair<Pos, Pos>& entry, Pos at) { return entry.second < at; });
        if (it != handlers.end() && it->second == h) {
            const Pos close = m_markers.handlerCloses[static_cast<std::size_t>(it - handlers.begin())];
            if (close != kNone) {
                m_markers.KillClose(close);
                m_agree = false;
            }
        }
    }

    // The href of the anchor at s as the pass reads it; asked in page order.
    void ReadHref(scan::Seen& seen)
    {
        const Pos s = static_cast<Pos>(seen.start);
        // A tag whose first ">" is quoted is read up to where a browser ends it.
        const Pos e = seen.kind == scan::Kind::QuotedTagEnd ? TagQuotes::EndOutsideQuotes(m_text, s)
                                                            : static_cast<Pos>(seen.tagEnd);
        if (e == kNone)
            return;
        const Pos nameAt = m_href.NextName(s);
        if (nameAt == kNone || nameAt >= e)
            return;
        HrefReader::Value& href = m_href.ValueAt(nameAt);
        if (!href.found || href.rawEnd - 1 >= e)
            return;
        seen.hasHref = true;
        seen.nameAt = nameAt;
        seen.rawStart = href.start;
        seen.rawEnd = href.rawEnd;
        seen.hasQuery = href.hasQuery;
        if (!href.hasQuery)
            return;
        const ShortAddress& address = m_href.Measure(href);
        seen.addressFound = address.found;
        seen.addressAt = href.start + address.begin;
        seen.addressEnd = href.start + address.end;
    }

    template<class Visit> void Decide(Visit&& visit)
    {
        const std::vector<Pos>& anchors = m_markers.anchors;
        for (std::size_t next = 0; next < anchors.size();) {
            const std::size_t index = next++;
            const Pos s = anchors[index];
            if (static_cast<std::size_t>(s) + 4 >= m_text.size())
                return;
            const Pos e = m_tagEnds.Next(s, [this](Pos at) { return FindByte(m_text, at, '>'); });
            if (e == kNone)
                return;
            PassHeldComments(s);
            Decision decision {s, e, Verdict::Rewrite};
            decision.verdict = Judge(index, e, decision);
            ReadAnchorTag(decision);
            if (m_modes && (decision.verdict == Verdict::Rewrite || decision.verdict == Verdict::Masked)) {
                m_edit = modes::Plan(m_text, m_taken, m_options);
                decision.taken = &m_taken;
                decision.edit = &m_edit;
            }
            visit(decision);
            if (decision.verdict == Verdict::Processed) {
                // Restored, the pass would rewrite it again: the "-->" it had is gone for
                // the anchors after it.
                if (decision.handlersAt != kNone && ProcessedClose() != kNone)
                    LoseClose(ProcessedClose());
                while (next < anchors.size() && anchors[next] <= e)
                    ++next;
                continue;
            }
            if (decision.verdict != Verdict::Rewrite)
                continue;
            if (e >= 2 && m_text[e - 1] == '-' && m_text[e - 2] == '-')
                LoseClose(e - 2);
            while (next < anchors.size() && anchors[next] <= e)
                visit(Decision {anchors[next++], e, Verdict::InRewrittenTag});
        }
    }

private:
    // The "-->" at `close`, one the scan has just passed, is gone. The comment it ended now
    // ends at the next "-->"; when none comes after it (every one after it is still live:
    // nothing after it was rewritten yet), the comment is never closed, which makes it no
    // comment at all, and the script starts and ends in it count again. That can happen
    // once a pass: no "-->" is left to lose after the last one.
    void LoseClose(Pos close)
    {
        m_markers.KillClose(close);
        m_agree = false;
        const std::vector<Pos>& closes = m_markers.closes;
        if (closes.empty() || closes.back() != close)
            return;
        // The comments it ended are those opened after the last live "-->" before it.
        Pos from = 0;
        for (std::size_t k = closes.size() - 1; k-- > 0;) {
            if (!m_markers.closeDead[k]) {
                from = closes[k] + 3;
                break;
            }
        }
        m_scripts.Reopen(m_markers, HeldComment {from, close, close + 2});
    }

    // The held comments of the tags the scan has passed are gone, as the pass's "-->" were
    // once it rewrote those tags.
    void PassHeldComments(Pos s)
    {
        const std::vector<HeldComment>& held = m_markers.held;
        while (m_passedHeld < held.size() && held[m_passedHeld].gt < s) {
            m_markers.heldDead[m_passedHeld] = true;
            // A "-->" after it (every one is live: no tag after it was rewritten yet) keeps
            // the script ends in it in a comment.
            const HeldComment& gone = held[m_passedHeld++];
            if (m_markers.closes.empty() || m_markers.closes.back() < gone.close)
                m_scripts.Reopen(m_markers, gone);
        }
    }

    // The tag walk: the tags of the page as the pass got it, read from its start. A tag
    // starts at "<" or "</" and an ASCII letter wherever the context tests (comments as the
    // pass got them) let an anchor be looked for, and ends at its first ">" outside a quoted
    // value; a text element's content runs from its start tag to its end tag. The walk
    // reads the tag starts of Markers::tagStarts, the anchors (ReadAnchorTag) and the end
    // tags of text elements, in page order, each once.

    // Whether a tag start at `at` lies in a comment, a script or PHP code, as the pass got
    // the page. Until a rewrite kills a "-->" (or when the page has none counted), that is
    // how the anchor tests read it, and their cursors answer.
    bool InGotContext(Pos at)
    {
        if (m_agree)
            return m_anchorComments.Inside(m_markers, at) || m_scripts.Inside(m_markers, at)
                || (m_php && m_phpBlocks.InsideBlock(m_markers, at));
        return m_gotComments.Inside(m_markers, at) || m_gotScripts.Inside(m_markers, at)
            || (m_php && m_phpBlocks.InsideBlock(m_markers, at));
    }

    // A tag of the walk at `at` (`element` as in TagStart), whose first ">" is gt (kNone:
    // not looked for yet) and lies inside a quoted value or not (quoted: -1, not known yet).
    void ReadTag(Pos at, int element, Pos gt, int quoted)
    {
        if (gt == kNone)
            gt = FindByte(m_text, at, '>');
        Pos end = gt;
        if (gt != kNone && (quoted < 0 ? TagQuotes::ReadForward(m_text, at + 2u, gt) : quoted != 0))
            end = TagQuotes::EndFrom(m_text, at + 2u);
        const auto size = static_cast<Pos>(m_text.size());
        m_textFrom = m_textTo = 0;
        if (end == kNone) {
            m_openFrom = kNone;
            return;
        }
        m_openFrom = end + 1;
        if (element == 0)
            return;
        m_textFrom = end + 1;
        Pos close = kNone;
        if (element != kPlaintext) {
            const std::vector<Pos>& ends = m_markers.textEnds[static_cast<std::size_t>(element - 1)];
            std::size_t& next = m_textEnd[static_cast<std::size_t>(element - 1)];
            while (next < ends.size() && ends[next] <= end)
                ++next;
            if (next < ends.size())
                close = ends[next];
        }
        if (close == kNone) {
            m_textTo = size;
            m_openFrom = kNone;
            return;
        }
        // The end tag is read as a tag start of its own next.
        m_textTo = close;
        m_openFrom = close;
        m_endPending = true;
    }

    // Reads the walk up to `upTo` (not included).
    void WalkTo(Pos upTo)
    {
        const std::vector<TagStart>& starts = m_markers.tagStarts;
        for (;;) {
            if (m_endPending && m_openFrom < upTo) {
                m_endPending = false;
                const Pos at = m_openFrom;
                if (InGotContext(at))
                    m_openFrom = at + 1;
                else
                    ReadTag(at, 0, kNone, -1);
                continue;
            }
            while (m_tagStart < starts.size() && (m_openFrom == kNone || starts[m_tagStart].at < m_openFrom))
                ++m_tagStart;
            if (m_tagStart == starts.size() || starts[m_tagStart].at >= upTo)
                return;
            const TagStart start = starts[m_tagStart++];
            int quoted = -1;
            if (start.quoteOnly) {
                // Ended at its first ">", it holds nothing the walk needs: tag or not.
                if (!TagQuotes::ReadForward(m_text, start.at + 2u, start.gt))
                    continue;
                quoted = 1;
            }
            if (!InGotContext(start.at))
                ReadTag(start.at, start.element, start.gt, quoted);
        }
    }

    // Where the anchor at s lies in the walk: InTag, InText, or Rewrite for neither.
    Verdict MarkupAt(Pos s)
    {
        WalkTo(s);
        if (m_openFrom != kNone && s >= m_openFrom)
            return Verdict::Rewrite;
        return m_textTo > m_textFrom && s >= m_textFrom ? Verdict::InText : Verdict::InTag;
    }

    // An anchor outside other tags and text elements, and outside comments, scripts and PHP
    // code as the pass got the page, is a tag of the walk.
    void ReadAnchorTag(const Decision& d)
    {
        if (d.markup != Verdict::Rewrite)
            return;
        const bool context = m_agree ? d.verdict == Verdict::InComment || d.verdict == Verdict::InScript
                || d.verdict == Verdict::InPhpCode
                                     : InGotContext(d.start);
        if (!context)
            ReadTag(d.start, 0, d.tagEnd, m_endQuoted);
    }

    Verdict Judge(std::size_t index, Pos e, Decision& decision)
    {
        const Pos s = m_markers.anchors[index];
        m_endQuoted = -1;
        decision.markup = MarkupAt(s);
        if (m_anchorComments.Inside(m_markers, s))
            return Verdict::InComment;
        if (m_scripts.Inside(m_markers, s))
            return Verdict::InScript;
        if (m_php && m_phpBlocks.InsideBlock(m_markers, s))
            return Verdict::InPhpCode;
        // Text that only looks like a link: no link. (Undo still reads tags there that end
        // with the handlers, which earlier runs wrote.)
        if (decision.markup != Verdict::Rewrite && !(m_processed && EndsWithHandlers(s, e)))
            return decision.markup;
        if (m_processed && EndsWithHandlers(s, e)) {
            const Pos h = HandlersAt(e);
            decision.handlersAt = h != kNone && h >= s + 3 ? h : kNone;
            decision.exactDefault = decision.handlersAt != kNone && ExactDefault(s, e, decision.handlersAt);
            return Verdict::Processed;
        }
        if (m_php && m_phpBlocks.TagHoldsOpen(m_markers, s, e))
            return Verdict::PhpInTag;
        const bool quoted = m_quotes.EndQuoted(m_text, m_markers.anchors, index, e);
        m_endQuoted = quoted ? 1 : 0;
        if (quoted)
            return Verdict::QuotedTagEnd;
        const Pos nameAt = m_href.NextName(s);
        if (nameAt == kNone || nameAt >= e)
            return Verdict::NoHref;
        HrefReader::Value& href = m_href.ValueAt(nameAt);
        if (!href.found)
            return Verdict::NoHref;
        // A value whose closing quote lies past the tag's first ">" is not this tag's:
        // inserting there would land inside the value.
        if (href.rawEnd - 1 >= e)
            return Verdict::HrefPastTagEnd;
        if (!href.hasQuery)
            return Verdict::NoQuery;
        const Pos mouseOver = m_mouseOver.First(m_text, s, e);
        if (mouseOver != kNone)
            return m_modes && IsMasked(s, e, mouseOver, nameAt, href) ? Verdict::Masked
                                                                      : Verdict::HasMouseOver;
        const ShortAddress& address = m_href.Measure(href);
        if (!address.found)
            return Verdict::QueryFirst;
        decision.addressAt = static_cast<Pos>(href.start + address.begin);
        decision.addressEnd = static_cast<Pos>(href.start + address.end);
        decision.escapedSize = address.escaped;
        if (m_modes)
            Take(s, e, nameAt, href);
        return Verdict::Rewrite;
    }

    // Whether the tag s..e ends with the handlers' closing part, with room for "<a", a
    // separator and their opening part before it.
    bool EndsWithHandlers(Pos s, Pos e) const
    {
        const std::size_t tagSize = static_cast<std::size_t>(e) + 1 - s;
        return tagSize >= 3 + kInsertedBefore.size() + kInsertedAfter.size()
            && m_text.compare(e + 1 - kInsertedAfter.size(), kInsertedAfter.size(), kInsertedAfter) == 0;
    }

    // Whether the pass, on the tag s..h with a ">" after it, rewrites its first anchor into
    // exactly the tag s..e: Judge's checks past the contexts, which read the same on both,
    // on the text up to the handlers. Near the page's end, where the reading of a value
    // depends on how many bytes follow, undo checks the tag on its own instead.
    bool ExactDefault(Pos s, Pos e, Pos h)
    {
        if (static_cast<std::size_t>(e) + 8 >= m_text.size())
            return false;
        if (m_php && m_phpBlocks.TagHoldsOpen(m_markers, s, h))
            return false;
        if (TagQuotes::ReadForward(m_text, s + 2u, h))
            return false;
        const Pos nameAt = m_href.NextName(s);
        if (nameAt == kNone || nameAt >= h)
            return false;
        HrefReader::Value& href = m_href.ValueAt(nameAt);
        if (!href.found || href.rawEnd - 1 >= h || !href.hasQuery || m_mouseOver.First(m_text, s, e) != h + 1)
            return false;
        const ShortAddress& address = m_href.Measure(href);
        return address.found
            && InsertedTextAt(m_text, h, href.start + address.begin, href.start + address.end);
    }

    // An anchor with the default handlers at its tag's end: taken when they are exactly
    // those for its own href, no other mouse-over handler comes before them, and its tag
    // up to them, with a ">" after it, is one the pass rewrites. Only the first "<a" of a
    // tag can be (the others follow a "<"), so each tag is compared once.
    bool IsMasked(Pos s, Pos e, Pos mouseOver, Pos nameAt, HrefReader::Value& href)
    {
        const std::size_t tagSize = static_cast<std::size_t>(e) + 1 - s;
        if (tagSize < kInsertedBefore.size() + kInsertedAfter.size()
            || m_text.compare(e + 1 - kInsertedAfter.size(), kInsertedAfter.size(), kInsertedAfter) != 0
            || !modes::PrecededByTagEnd(m_text, s))
            return false;
        const ShortAddress& address = m_href.Measure(href);
        if (!address.found)
            return false;
        const std::size_t size = kInsertedBefore.size() + address.escaped + kInsertedAfter.size();
        if (size > tagSize)
            return false;
        const Pos at = static_cast<Pos>(e + 1 - size);
        if (href.rawEnd > at || mouseOver != at + 1
            || !InsertedTextAt(m_text, at, href.start + address.begin, href.start + address.end)
            || TagQuotes::ReadForward(m_text, s + 2u, at))
            return false;
        Take(s, at, nameAt, href);
        return true;
    }

    // The anchor as the modes take it, with its block to go at insertAt.
    void Take(Pos s, Pos insertAt, Pos nameAt, const HrefReader::Value& href)
    {
        m_taken.start = s;
        m_taken.insertAt = insertAt;
        m_taken.nameAt = nameAt;
        const bool quoted = IsQuote(m_text[href.start]);
        m_taken.quote = quoted ? m_text[href.start] : 0;
        m_taken.fullBegin = href.start + (quoted ? 1u : 0u);
        m_taken.fullEnd = href.rawEnd - (quoted ? 1u : 0u);
        m_taken.shortBegin = href.start + href.address.begin;
        m_taken.shortEnd = href.start + href.address.end;
    }

    std::string_view m_text;
    const PassOptions& m_options;
    bool m_modes;
    bool m_php;
    // Tags that end with the handlers' closing part get the verdict Processed once they are
    // outside comments, scripts and PHP blocks; the anchors inside them are passed over.
    bool m_processed;
    std::size_t m_handler = 0; // the first tag with the handlers not before the last asked
    std::size_t m_passedHeld = 0; // the first held comment of a tag the scan has not passed
    Markers m_markers;
    modes::TakenAnchor m_taken; // the last anchor taken by the modes, and their edit
    modes::ModeEdit m_edit;

    // The tests, each with its own forward cursors.
    CommentCursor m_anchorComments;
    ScriptContext m_scripts;
    PhpContext m_phpBlocks;
    TagQuotes m_quotes;
    HrefReader m_href;
    MouseOverSearch m_mouseOver;
    ForwardCache m_tagEnds; // the first ">" at or after an anchor start

    // The tag walk.
    bool m_agree; // the anchor tests' reading of comments is still the pass's first one
    CommentReader<true> m_gotComments; // else these read them as the pass got the page
    ScriptReader<true> m_gotScripts;
    std::size_t m_tagStart = 0; // the next of Markers::tagStarts
    Pos m_openFrom = 0; // where the next tag may start (kNone: none may)
    Pos m_textFrom = 0; // the content of the last text element read, when it was the last tag
    Pos m_textTo = 0;
    bool m_endPending = false; // m_openFrom is the end tag of that content, not read yet
    std::array<std::size_t, kTextElementCount - 1> m_textEnd {}; // cursors into Markers::textEnds
    int m_endQuoted = -1; // whether the judged anchor's first ">" is quoted (-1: not read)
};

// A rewrite as the build step needs it.
struct Rewrite
{
    Pos tagEnd;
    Pos addressAt;
    Pos addressEnd;
    Pos extra = kNone; // the modes' changes to the tag, when it has any: an index in Extras
};

// What the modes change in one tag, by positions. A masked anchor keeps the handlers it
// has; the block goes in front of them.
struct Extra
{
    Pos insertAt;
    Pos fullBegin;
    Pos fullEnd;
    Pos shortBegin;
    Pos shortEnd;
    Pos relQuoteAt;
    Pos redirect; // an index in the redirect values, or kNone
    char quote;
    modes::HrefChange href;
    modes::RelChange rel;
    bool masked;

    modes::TakenAnchor Anchor() const
    {
        modes::TakenAnchor a;
        a.insertAt = insertAt;
        a.fullBegin = fullBegin;
        a.fullEnd = fullEnd;
        a.quote = quote;
        a.shortBegin = shortBegin;
        a.shortEnd = shortEnd;
        return a;
    }
};

// The build step: the new page, made once at its exact size, so no growing buffer
// briefly holds twice the page.
void BuildPage(std::string_view page, const std::vector<Rewrite>& rewrites, const std::vector<Extra>& extras,
               const std::vector<std::string>& redirects, std::size_t newSize, std::string& out)
{
    const char* t = page.data();
    out.clear();
    out.reserve(newSize);
    const PlainBytes& plain = AddressBytes();
    std::size_t copied = 0; // page bytes already placed
    const auto copyTo = [&](std::size_t at) {
        if (at != copied)
            out.append(t + copied, at - copied);
        copied = at;
    };
    for (const Rewrite& r : rewrites) {
        if (r.extra != kNone) {
            // The changes inside the tag, in page order: " sponsored" at the end of a rel
            // value and the new href value on either side of each other, then the block.
            const Extra& x = extras[r.extra];
            const modes::TakenAnchor a = x.Anchor();
            const bool merged = x.rel == modes::RelChange::Merged;
            if (merged && x.relQuoteAt < x.fullBegin) {
                copyTo(x.relQuoteAt);
                out += modes::kRelToken;
            }
            if (x.href != modes::HrefChange::Kept) {
                copyTo(x.fullBegin);
                modes::AppendHref(out, page, a, x.href,
                                  x.redirect == kNone ? std::string_view() : redirects[x.redirect]);
                copied = x.fullEnd;
            }
            if (merged && x.relQuoteAt > x.fullBegin) {
                copyTo(x.relQuoteAt);
                out += modes::kRelToken;
            }
            copyTo(x.insertAt);
            modes::AppendBlock(out, page, a, x.href, x.rel);
            if (x.masked)
                continue;
        }
        copyTo(r.tagEnd);
        out += kInsertedBefore;
        for (Pos k = r.addressAt; k < r.addressEnd;) {
            if (t[k] == '\r' || t[k] == '\n') {
                ++k;
                continue;
            }
            const std::string_view escaped = EscapedByte(t[k]);
            if (escaped.size() > 1) {
                out += escaped;
                ++k;
                continue;
            }
            // A run that goes over as it is, lower-cased.
            Pos run = k + 1;
            while (run < r.addressEnd && (IsPlain(plain, t[run]) || t[run] == '?' || t[run] == '/'))
                ++run;
            const std::size_t from = out.size();
            out.append(t + k, run - k);
            for (std::size_t i = from; i < out.size(); ++i)
                out[i] = LowerAscii(out[i]);
            k = run;
        }
        out += kInsertedAfter;
        copied = static_cast<std::size_t>(r.tagEnd) + 1;
    }
    out.append(t + copied, page.size() - copied);
}

// The pass's lists and its new page, kept from run to run by those that run it often.
struct PassBuffers
{
    std::vector<Rewrite> rewrites;
    std::vector<Extra> extras;
    std::vector<std::string> redirects;
    std::string out;
};

// A decision as the build step needs it, with the new page's size.
void Collect(std::string_view page, const Decision& d, PassBuffers& buffers, std::size_t& newSize)
{
    std::vector<Rewrite>& rewrites = buffers.rewrites;
    std::vector<Extra>& extras = buffers.extras;
    std::vector<std::string>& redirects = buffers.redirects;
    const bool masked = d.verdict == Verdict::Masked;
    if (d.verdict != Verdict::Rewrite && !masked)
        return;
    Rewrite rewrite {d.tagEnd, d.addressAt, d.addressEnd};
    if (d.edit && d.edit->Changes()) {
        const modes::TakenAnchor& a = *d.taken;
        modes::ModeEdit& edit = *d.edit;
        newSize += modes::BlockSize(a, edit.href, edit.rel)
            + modes::HrefSize(page, a, edit.href, edit.redirect) - (a.fullEnd - a.fullBegin)
            + (edit.rel == modes::RelChange::Merged ? modes::kRelToken.size() : 0);
        Pos redirect = kNone;
        if (edit.href == modes::HrefChange::Redirect) {
            redirect = static_cast<Pos>(redirects.size());
            redirects.push_back(std::move(edit.redirect));
        }
        rewrite.extra = static_cast<Pos>(extras.size());
        extras.push_back(Extra {static_cast<Pos>(a.insertAt), static_cast<Pos>(a.fullBegin),
                                static_cast<Pos>(a.fullEnd), static_cast<Pos>(a.shortBegin),
                                static_cast<Pos>(a.shortEnd), static_cast<Pos>(edit.relQuoteAt), redirect,
                                a.quote, edit.href, edit.rel, masked});
    } else if (masked) {
        return; // nothing to add to what the tag has
    }
    if (!masked)
        newSize += kInsertedBefore.size() + d.escapedSize + kInsertedAfter.size() - 1;
    rewrites.push_back(rewrite);
}

// The decide step for the first anchor of a page that holds one tag after one byte (a
// tag check's), when it gets the handlers: Judge past the contexts, which such a page
// does not have, without the marker lists. False when the pass would not rewrite it as
// plainly (a later "<a" of the tag may be rewritten instead, or it has handlers already):
// the caller then runs the whole pass.
bool DecideSingle(std::string_view text, const PassOptions& options, Decision& decision,
                  modes::TakenAnchor& taken, modes::ModeEdit& edit)
{
    const Pos s = 1;
    if (text.size() < 8 || text[1] != '<' || LowerAscii(text[2]) != 'a' || !IsSeparator(text[3]))
        return false;
    const Pos e = FindByte(text, s, '>');
    if (e == kNone)
        return false;
    if (options.php) {
        for (Pos k = s; k < e; ++k) {
            if (text[k] == '<' && text[k + 1] == '?')
                return false;
        }
    }
    if (TagQuotes::ReadForward(text, s + 2u, e))
        return false;
    HrefReader reader(text);
    const Pos nameAt = reader.NextName(s);
    if (nameAt == kNone || nameAt >= e)
        return false;
    HrefReader::Value& href = reader.ValueAt(nameAt);
    if (!href.found || href.rawEnd - 1 >= e || !href.hasQuery
        || FindLower(text.substr(0, static_cast<std::size_t>(e) + 1), s, MouseOverSkips())
            != std::string_view::npos)
        return false;
    const ShortAddress& address = reader.Measure(href);
    if (!address.found)
        return false;
    decision = Decision {s, e, Verdict::Rewrite};
    decision.addressAt = static_cast<Pos>(href.start + address.begin);
    decision.addressEnd = static_cast<Pos>(href.start + address.end);
    decision.escapedSize = address.escaped;
    if (modes::Enabled(options)) {
        taken.start = s;
        taken.insertAt = e;
        taken.nameAt = nameAt;
        const bool quoted = IsQuote(text[href.start]);
        taken.quote = quoted ? text[href.start] : 0;
        taken.fullBegin = href.start + (quoted ? 1u : 0u);
        taken.fullEnd = href.rawEnd - (quoted ? 1u : 0u);
        taken.shortBegin = href.start + address.begin;
        taken.shortEnd = href.start + address.end;
        edit = modes::Plan(text, taken, options);
        decision.taken = &taken;
        decision.edit = &edit;
    }
    return true;
}

// The pass on `page`: the number of anchor tags rewritten, and when there are any, the new
// page in buffers.out.
int Pass(std::string_view page, const PassOptions& options, PassBuffers& buffers)
{
    // A rewrite is remembered by where its short address lies in the page, and the modes'
    // changes by their positions, too.
    std::vector<Rewrite>& rewrites = buffers.rewrites;
    std::vector<Extra>& extras = buffers.extras;
    std::vector<std::string>& redirects = buffers.redirects;
    rewrites.clear();
    extras.clear();
    redirects.clear();
    std::size_t newSize = page.size();
    {
        AnchorDecider decider(page, options);
        rewrites.reserve(decider.AnchorCount());
        if (modes::Enabled(options))
            extras.reserve(decider.AnchorCount());
        decider.Decide([&](const Decision& d) { Collect(page, d, buffers, newSize); });
    } // the markers have done their work: their memory goes back before the new page
    if (rewrites.empty())
        return 0;
    BuildPage(page, rewrites, extras, redirects, newSize, buffers.out);
    return static_cast<int>(rewrites.size());
}

} // namespace

int LinkMaskPass(std::string& page, const PassOptions& options)
{
    if (page.size() >= kNone)
        throw std::length_error("page of 4 GB or more");
    PassBuffers buffers;
    const int count = Pass(page, options, buffers);
    if (count > 0)
        page.swap(buffers.out);
    return count;
}

namespace scan {

void ScanAnchors(std::string_view page, bool php, bool hrefs, const std::vector<std::size_t>& leftAsTheyAre,
                 const std::function<void(const Seen&)>& visit)
{
    if (page.size() >= kNone)
        throw std::length_error("page of 4 GB or more");
    PassOptions options;
    options.php = php;
    AnchorDecider decider(page, options, true);
    for (std::size_t h : leftAsTheyAre)
        decider.DropProcessedClose(static_cast<Pos>(h));
    decider.Decide([&](const Decision& d) {
        Seen seen;
        seen.start = d.start;
        seen.tagEnd = d.tagEnd;
        switch (d.verdict) {
        case Verdict::Rewrite:
            seen.kind = Kind::Plain;
            break;
        case Verdict::InComment:
            seen.kind = Kind::InComment;
            break;
        case Verdict::InScript:
            seen.kind = Kind::InScript;
            break;
        case Verdict::InPhpCode:
        case Verdict::PhpInTag:
            seen.kind = Kind::InPhp;
            break;
        case Verdict::InText:
            seen.kind = Kind::InText;
            break;
        case Verdict::InTag:
            seen.kind = Kind::InTag;
            break;
        case Verdict::QuotedTagEnd:
            seen.kind = Kind::QuotedTagEnd;
            break;
        case Verdict::HasMouseOver:
            seen.kind = Kind::OwnHandler;
            break;
        case Verdict::Processed:
            seen.kind = Kind::Processed;
            seen.handlersAt = d.handlersAt == kNone ? std::string_view::npos : d.handlersAt;
            seen.exactDefault = d.exactDefault;
            seen.hadClose = d.handlersAt != kNone && decider.ProcessedClose() != kNone;
            seen.markup = d.markup == Verdict::InText ? Kind::InText
                : d.markup == Verdict::InTag          ? Kind::InTag
                                                      : Kind::Processed;
            break;
        case Verdict::InRewrittenTag:
            return;
        case Verdict::NoHref:
        case Verdict::HrefPastTagEnd:
        case Verdict::NoQuery:
        case Verdict::QueryFirst:
        case Verdict::Masked:
            seen.kind = Kind::NoAddress;
            break;
        }
        if (seen.kind == Kind::Processed || (hrefs && seen.kind != Kind::NoAddress))
            decider.ReadHref(seen);
        if (seen.kind == Kind::InComment || seen.kind == Kind::InScript || seen.kind == Kind::InPhp) {
            // In a comment, a script or PHP code, it may end with the handlers too (elsewhere
            // such a tag is Processed).
            const Pos h = decider.HandlersAt(d.tagEnd);
            if (h != kNone && h >= d.start + 3) {
                seen.handlersAt = h;
                seen.hadClose = decider.ProcessedClose() != kNone;
            }
        }
        visit(seen);
    });
}

struct TagCheck::Impl
{
    std::string page;
    PassBuffers buffers;
};

TagCheck::TagCheck()
    : m_impl(std::make_unique<Impl>())
{
}

TagCheck::~TagCheck() = default;

bool TagCheck::Rewrites(std::string_view tag, bool precededByTagEnd, std::size_t after,
                        const PassOptions& options, std::string_view expected)
{
    // The tag alone, after a byte that gives its "<a" the same neighbour as on the page.
    // Only the number of bytes after it matters to the pass (its reading of a value gives
    // up near the page's end), and a few spaces keep anything else out.
    std::string& page = m_impl->page;
    page.assign(1, precededByTagEnd ? '>' : '<');
    page += tag;
    page.append(std::min<std::size_t>(after, 8), ' ');
    PassBuffers& buffers = m_impl->buffers;
    Decision decision {0, 0, Verdict::NoHref};
    modes::TakenAnchor taken;
    modes::ModeEdit edit;
    if (DecideSingle(page, options, decision, taken, edit)) {
        buffers.rewrites.clear();
        buffers.extras.clear();
        buffers.redirects.clear();
        std::size_t newSize = page.size();
        Collect(page, decision, buffers, newSize);
        BuildPage(page, buffers.rewrites, buffers.extras, buffers.redirects, newSize, buffers.out);
    } else if (Pass(page, options, buffers) != 1) {
        return false;
    }
    const std::string& out = m_impl->buffers.out;
    return out.size() == page.size() - tag.size() + expected.size()
        && out.compare(1, expected.size(), expected) == 0;
}

} // namespace scan

} // namespace linkveil
