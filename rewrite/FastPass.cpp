// The program's link masking pass: the same result as the reference engine in
// rewrite/Literal.cpp, byte for byte, in time linear in the page length.
//
// How it stays exact:
// - Anchors are decided left to right, and a rewrite only replaces the tag's ">" with
//   text that holds no "<", no "-->" and no "</script>". So every decision can be
//   made on the original page: positions keep their order, and what lies right of the
//   current anchor is still the original text.
// - An "<a" inside a tag just rewritten can never be rewritten itself: its tag now
//   ends with the inserted handlers, which contain "onmouseover". The scan goes on
//   after the tag's old ">".
// - The only markers a rewrite changes are a "-->" or a "</script>" that ended at the
//   replaced ">": they die. Dying can only lengthen a comment, so a marker that once
//   lay inside a comment stays there. That makes every search below a cursor that
//   only moves forward, over marker lists built once.

#include "rewrite/ByteRules.h"
#include "rewrite/LinkMask.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

using rules::IsQuote;
using rules::IsSeparator;
using rules::IsTrimSpace;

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
    std::size_t begin = 0;   // in the raw value
    std::size_t end = 0;     // in the raw value, line ends included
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
        PlainBytes t{};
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
        SkipTable t{};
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

template <class Pos>
class FastPass
{
public:
    explicit FastPass(std::string_view page)
        : m_text(page)
        , m_size(static_cast<Pos>(page.size()))
    {
        IndexMarkers();
    }

    int Run(std::string& out);

private:
    static constexpr Pos kNone = static_cast<Pos>(-1);
    static constexpr std::string_view kMouseOver = "onmouseover";

    // "The next position at or after `at` where something is found", for positions
    // asked in increasing order: a hit is kept until the scan passes it, and a miss
    // holds for the rest of the page.
    struct ForwardCache
    {
        Pos found = 0;
        bool valid = false;

        template <class Find>
        Pos Next(Pos at, Find find)
        {
            if (!valid || (found != kNone && found < at)) {
                found = find(at);
                valid = true;
            }
            return found;
        }
    };

    // Cursors of one caller of the comment test; each caller asks about positions that
    // never decrease, so each cursor only moves forward.
    struct CommentCursor
    {
        std::size_t open = 0;  // first "<!--" at or after the position asked about
        std::size_t close = 0; // first live "-->" at or after the last open + 1
    };

    Pos FindByte(Pos from, char c) const
    {
        if (from >= m_size)
            return kNone;
        const void* hit = std::memchr(m_text.data() + from, c, m_size - from);
        return hit ? static_cast<Pos>(static_cast<const char*>(hit) - m_text.data()) : kNone;
    }

    void IndexMarkers();
    bool InsideComment(Pos pos, CommentCursor& cursor);
    bool InsideScript(Pos pos);
    bool HasMouseOver(Pos s, Pos e);
    Pos NextHref(Pos from);
    void Kill(std::vector<Pos>& list, std::vector<bool>& dead, Pos at);

    // What the href value found at one "href=" holds; anchors inside one tag share it.
    struct HrefValue
    {
        Pos nameAt = kNone;
        bool found = false;
        Pos start = 0;   // first byte of the raw value
        Pos rawEnd = 0;  // one past it
        bool hasQuery = false;
        bool measured = false;
        ShortAddress address;
    };
    HrefValue& ValueAt(Pos nameAt);

    std::string_view m_text;
    Pos m_size;

    std::vector<Pos> m_anchors;     // "<a" and a separator
    std::vector<Pos> m_opens;       // "<!--"
    std::vector<Pos> m_closes;      // "-->"
    std::vector<bool> m_closeDead;  // destroyed by a rewrite
    std::vector<Pos> m_scripts;     // "<script"
    std::vector<Pos> m_scriptEnds;  // "</script>"
    std::vector<bool> m_scriptEndDead;

    CommentCursor m_anchorCursor;
    // The last script start before the scan position that is not inside a comment.
    std::size_t m_scriptsPassed = 0;
    Pos m_lastScript = kNone;
    CommentCursor m_passedCursor;
    // The first script start at or after the scan position that is not inside a comment.
    std::size_t m_nextScript = 0;
    CommentCursor m_nextCursor;
    // The first live "</script>" after the last script start that is not inside a comment.
    std::size_t m_scriptEnd = 0;
    CommentCursor m_endCursor;

    ForwardCache m_nextGt;
    ForwardCache m_nextHref;
    Pos m_mouseOverFound = kNone;
    std::size_t m_mouseOverSearched = 0;
    ForwardCache m_nextQuote[2]; // '"', '\''
    ForwardCache m_valueStop;    // next ' ' or '>'
    ForwardCache m_nextQuery;

    HrefValue m_href;
};

// One pass over the page finds every "<" and ">" (sixteen bytes at a time where the
// processor allows) and keeps the markers and anchor starts the rules look at.
template <class Pos>
void FastPass<Pos>::IndexMarkers()
{
    const char* t = m_text.data();
    const std::size_t n = m_size;
    auto seen = [&](std::size_t k) {
        const std::size_t left = n - k;
        if (t[k] == '>') {
            if (k >= 2 && t[k - 1] == '-' && t[k - 2] == '-')
                m_closes.push_back(static_cast<Pos>(k - 2));
            return;
        }
        if (left < 3)
            return;
        const char next = t[k + 1];
        if (LowerAscii(next) == 'a') {
            if (IsSeparator(t[k + 2]))
                m_anchors.push_back(static_cast<Pos>(k));
        } else if (next == '!') {
            if (left >= 4 && t[k + 2] == '-' && t[k + 3] == '-')
                m_opens.push_back(static_cast<Pos>(k));
        } else if (next == '/') {
            if (left >= 9 && t[k + 8] == '>' && MatchesLower(t + k + 2, "script"))
                m_scriptEnds.push_back(static_cast<Pos>(k));
        } else if (left >= 7 && MatchesLower(t + k + 1, "script")) {
            m_scripts.push_back(static_cast<Pos>(k));
        }
    };
    std::size_t k = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i gt = _mm_set1_epi8('>');
    for (; k + 16 <= n; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + k));
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lt), _mm_cmpeq_epi8(bytes, gt))));
        while (mask != 0) {
            seen(k + static_cast<std::size_t>(CountTrailingZeros(mask)));
            mask &= mask - 1;
        }
    }
#endif
    for (; k < n; ++k) {
        if (t[k] == '<' || t[k] == '>')
            seen(k);
    }
    m_closeDead.assign(m_closes.size(), false);
    m_scriptEndDead.assign(m_scriptEnds.size(), false);
}

// Inside a comment: the last "<!--" that starts before pos has its first live "-->"
// (searched from one past its "<") after pos.
template <class Pos>
bool FastPass<Pos>::InsideComment(Pos pos, CommentCursor& cursor)
{
    while (cursor.open < m_opens.size() && m_opens[cursor.open] < pos)
        ++cursor.open;
    if (cursor.open == 0)
        return false;
    const Pos from = m_opens[cursor.open - 1] + 1;
    while (cursor.close < m_closes.size() && (m_closes[cursor.close] < from || m_closeDead[cursor.close]))
        ++cursor.close;
    return cursor.close < m_closes.size() && m_closes[cursor.close] > pos;
}

// Inside a script: after the last script start B before pos (starts inside comments
// do not count), the first "</script>" not inside a comment lies after pos and before
// the next script start.
template <class Pos>
bool FastPass<Pos>::InsideScript(Pos pos)
{
    while (m_scriptsPassed < m_scripts.size() && m_scripts[m_scriptsPassed] < pos) {
        const Pos at = m_scripts[m_scriptsPassed++];
        if (!InsideComment(at, m_passedCursor))
            m_lastScript = at;
    }
    if (m_lastScript == kNone)
        return false;

    const Pos from = m_lastScript + 1;
    while (m_scriptEnd < m_scriptEnds.size()) {
        const Pos at = m_scriptEnds[m_scriptEnd];
        if (at >= from && !m_scriptEndDead[m_scriptEnd] && !InsideComment(at, m_endCursor))
            break;
        ++m_scriptEnd;
    }
    if (m_scriptEnd == m_scriptEnds.size())
        return false;
    const Pos end = m_scriptEnds[m_scriptEnd];
    if (end <= pos)
        return false;

    while (m_nextScript < m_scripts.size()) {
        const Pos at = m_scripts[m_nextScript];
        if (at >= pos && !InsideComment(at, m_nextCursor))
            break;
        ++m_nextScript;
    }
    return m_nextScript == m_scripts.size() || end < m_scripts[m_nextScript];
}

// Whether "onmouseover" (any case) lies wholly within s..e. Windows are searched once:
// anchors come in order, so what was searched before needs no second look.
template <class Pos>
bool FastPass<Pos>::HasMouseOver(Pos s, Pos e)
{
    const std::size_t m = kMouseOver.size();
    const std::size_t end = static_cast<std::size_t>(e) + 1;
    if (m_mouseOverFound != kNone && m_mouseOverFound >= s)
        return m_mouseOverFound + m <= end;
    const std::size_t from = std::max<std::size_t>(s, m_mouseOverSearched);
    if (from + m > end)
        return false;
    const std::size_t hit = FindLower(m_text.substr(0, end), from, MouseOverSkips());
    if (hit == std::string_view::npos) {
        m_mouseOverSearched = end - m + 1; // no match starts before this
        return false;
    }
    m_mouseOverFound = static_cast<Pos>(hit);
    return true;
}

// The first "href=" (any case) at or after from.
template <class Pos>
Pos FastPass<Pos>::NextHref(Pos from)
{
    return m_nextHref.Next(from, [this](Pos at) {
        for (Pos eq = FindByte(at + 4, '='); eq != kNone; eq = FindByte(eq + 1, '=')) {
            if (MatchesLower(m_text.data() + eq - 4, "href"))
                return static_cast<Pos>(eq - 4);
        }
        return kNone;
    });
}

template <class Pos>
typename FastPass<Pos>::HrefValue& FastPass<Pos>::ValueAt(Pos nameAt)
{
    if (m_href.nameAt == nameAt)
        return m_href;
    m_href = HrefValue{};
    m_href.nameAt = nameAt;

    // The bounds below are the reference scan's: it gives up when fewer than two
    // characters follow the byte it looks at.
    const std::size_t L = m_size;
    std::size_t p = static_cast<std::size_t>(nameAt) + 5;
    if (p + 4 >= L)
        return m_href;
    while (IsSeparator(m_text[p])) {
        if (++p + 2 >= L)
            return m_href;
    }
    if (p + 2 >= L)
        return m_href;

    std::size_t rawEnd;
    const char first = m_text[p];
    if (IsQuote(first)) {
        const int which = first == '"' ? 0 : 1;
        const Pos q = m_nextQuote[which].Next(static_cast<Pos>(p + 1), [this, first](Pos at) {
            return FindByte(at, first);
        });
        if (q == kNone || static_cast<std::size_t>(q) + 2 >= L)
            return m_href;
        rawEnd = static_cast<std::size_t>(q) + 1;
    } else {
        const Pos stop = m_valueStop.Next(static_cast<Pos>(p), [this](Pos at) {
            const Pos space = FindByte(at, ' ');
            const Pos gt = FindByte(at, '>');
            return std::min(space, gt); // kNone is the largest value
        });
        if (stop == kNone || static_cast<std::size_t>(stop) + 2 >= L)
            return m_href;
        rawEnd = stop;
    }
    const Pos query = m_nextQuery.Next(static_cast<Pos>(p), [this](Pos at) { return FindByte(at, '?'); });
    m_href.found = true;
    m_href.start = static_cast<Pos>(p);
    m_href.rawEnd = static_cast<Pos>(rawEnd);
    m_href.hasQuery = query != kNone && query < rawEnd;
    return m_href;
}

template <class Pos>
void FastPass<Pos>::Kill(std::vector<Pos>& list, std::vector<bool>& dead, Pos at)
{
    const auto it = std::lower_bound(list.begin(), list.end(), at);
    if (it != list.end() && *it == at)
        dead[static_cast<std::size_t>(it - list.begin())] = true;
}

template <class Pos>
int FastPass<Pos>::Run(std::string& out)
{
    const char* t = m_text.data();
    // Decide every rewrite first, then build the new page once at its exact size: no
    // growing buffer that briefly holds twice the page. A rewrite is remembered by
    // where its short address lies in the page; it is lower-cased and escaped again
    // when the page is built.
    struct Rewrite
    {
        Pos tagEnd;
        Pos addressAt;
        Pos addressEnd; // raw bytes, line ends included
    };
    std::vector<Rewrite> rewrites;
    std::size_t newSize = m_text.size();
    for (std::size_t next = 0; next < m_anchors.size();) {
        const Pos s = m_anchors[next++];
        if (static_cast<std::size_t>(s) + 4 >= m_size)
            break;
        const Pos e = m_nextGt.Next(s, [this](Pos at) { return FindByte(at, '>'); });
        if (e == kNone)
            break;

        if (InsideComment(s, m_anchorCursor) || InsideScript(s))
            continue;
        const Pos nameAt = NextHref(s);
        if (nameAt == kNone || nameAt >= e)
            continue;
        HrefValue& href = ValueAt(nameAt);
        // A value whose closing quote lies past the tag's first ">" is not this tag's:
        // inserting there would land inside the value.
        if (!href.found || href.rawEnd - 1 >= e || !href.hasQuery || HasMouseOver(s, e))
            continue;
        if (!href.measured) {
            href.address = FindShortAddress(m_text.substr(href.start, href.rawEnd - href.start));
            href.measured = true;
        }
        const ShortAddress& address = href.address;
        if (!address.found)
            continue;
        rewrites.push_back(Rewrite{e, static_cast<Pos>(href.start + address.begin),
                                   static_cast<Pos>(href.start + address.end)});
        newSize += kInsertedBefore.size() + address.escaped + kInsertedAfter.size() - 1;
        // The ">" is gone, and with it a "-->" or "</script>" it ended.
        if (e >= 2 && t[e - 1] == '-' && t[e - 2] == '-')
            Kill(m_closes, m_closeDead, e - 2);
        if (e >= 8 && t[e - 8] == '<')
            Kill(m_scriptEnds, m_scriptEndDead, e - 8);
        // Anchor starts inside the rewritten tag now see its handlers: none can qualify.
        while (next < m_anchors.size() && m_anchors[next] <= e)
            ++next;
    }
    if (rewrites.empty())
        return 0;
    // The markers have done their work; give their memory back before the new page.
    for (auto* list : {&m_anchors, &m_opens, &m_closes, &m_scripts, &m_scriptEnds})
        std::vector<Pos>().swap(*list);
    std::vector<bool>().swap(m_closeDead);
    std::vector<bool>().swap(m_scriptEndDead);
    out.clear();
    out.reserve(newSize);
    const PlainBytes& plain = AddressBytes();
    std::size_t copied = 0; // page bytes already placed
    for (const Rewrite& r : rewrites) {
        out.append(t + copied, r.tagEnd - copied);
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
    out.append(t + copied, m_text.size() - copied);
    return static_cast<int>(rewrites.size());
}

} // namespace

int LinkMaskPass(std::string& page)
{
    std::string out;
    int count;
    // 32-bit positions halve the index; the margin keeps position arithmetic such as
    // at + 4 clear of the value that stands for "none".
    if (page.size() < static_cast<std::size_t>(UINT32_MAX) - 16)
        count = FastPass<std::uint32_t>(page).Run(out);
    else
        count = FastPass<std::uint64_t>(page).Run(out);
    if (count > 0)
        page.swap(out);
    return count;
}

} // namespace linkveil
