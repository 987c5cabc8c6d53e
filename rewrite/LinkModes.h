#pragma once
// The opt-in link modes for one anchor the pass takes: what a browser reads in its tag,
// what to change, and the bytes. Both engines find the anchors, each its own way, and
// hand them here. Internal to rewrite/.
//
// Every change goes where it cannot change how the rest of the page reads: the block goes
// immediately before the default handlers (where the tag's ">" was), and holds no "<",
// no ">" and no "?" that a ">" follows; the href value is replaced only when it holds no
// "<" (it holds no ">"), so no comment, script, PHP or anchor marker is made or lost;
// " sponsored" goes inside the quotes of an existing rel value.

#include "rewrite/LinkMask.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace linkveil::modes {

// The bytes. Every attribute added starts with one space; the block is
// [rel part] [short-link or redirect part], then the default handlers.
inline constexpr std::string_view kRelAdded = " rel=\"sponsored\" data-lv-rel=\"added\"";
inline constexpr std::string_view kRelMerged = " data-lv-rel=\"merged\"";
inline constexpr std::string_view kRelToken = " sponsored"; // appended inside an existing rel value
inline constexpr std::string_view kShortFullName = " data-lv-href=";
// Fixed text, no address in it: mouse down puts the full address into href for every
// button (and remembers the short one); mouse up, click and the context menu do the same
// through it (an inline handler finds the element's own onmousedown first, and calls it
// with the element as `this`) and put the short one back once the browser has taken the
// address.
inline constexpr std::string_view kShortHandlers
    = " onMouseDown=\"var a=this;a.lvShort=a.lvShort||a.getAttribute('href');a.href=a.dataset.lvHref;"
      "if(event.type!='mousedown')setTimeout(function(){a.href=a.lvShort})\""
      " onMouseUp=\"onmousedown(event)\" onClick=\"onmousedown(event)\" onContextMenu=\"onmousedown(event)\"";
inline constexpr std::string_view kRedirectMarker = " data-lv-redirect";
// A tag holding this (any case) carries a block from an earlier run.
inline constexpr std::string_view kBlockMark = "data-lv-";

// Whether any mode is asked for.
inline bool Enabled(const PassOptions& options)
{
    return options.shortLinks || options.sponsored || options.redirect;
}

// An anchor the modes take, as an engine found it in the page as it stands.
struct TakenAnchor
{
    std::size_t start = 0; // the "<" of "<a"
    std::size_t insertAt = 0; // the tag's ">", or the first byte of the default handlers it ends with
    std::size_t nameAt = 0; // the "h" of the "href=" the pass reads
    std::size_t fullBegin = 0; // the full address R: the href value as written
    std::size_t fullEnd = 0;
    char quote = 0; // R's quote, or 0 when unquoted
    std::size_t shortBegin = 0; // the part of R the short address is made of (line ends included)
    std::size_t shortEnd = 0;
};

// Why a part of a mode was not applied to a taken anchor (bits), for --verbose and lists.
enum Note : unsigned {
    kCarriesBlock = 1u << 0, // the tag holds a block of an earlier run: nothing added
    kReadOtherwise = 1u << 1, // a browser reads the tag or its href otherwise: handlers only
    kMarkupInAddress = 1u << 2, // the full address holds "<": href kept
    kOwnHandler = 1u << 3, // the tag has its own mouse-down or click handler: href kept
    kRelUnquoted = 1u << 4, // an unquoted or empty rel without "sponsored": rel kept
    kRedirectRefused = 1u << 5, // the redirect href held an unsafe byte: href kept
    kCommentEndInAddress = 1u << 6, // the unquoted address ends the tag's "-->": href kept
};

enum class HrefChange : std::uint8_t { Kept, Short, Redirect };
enum class RelChange : std::uint8_t { Kept, Added, Merged };

// What the modes do to one taken anchor.
struct ModeEdit
{
    unsigned notes = 0;
    HrefChange href = HrefChange::Kept;
    RelChange rel = RelChange::Kept;
    std::size_t relQuoteAt = 0; // Merged: the closing quote of the rel value
    std::string redirect; // Redirect: the new href value

    bool Changes() const { return href != HrefChange::Kept || rel != RelChange::Kept; }
};

// Whether the nearest "<" or ">" before start is a ">" (or there is none): the anchor
// starts a tag of its own rather than lying inside another one.
bool PrecededByTagEnd(std::string_view text, std::size_t start);

// Where what the pass inserted into a tag begins, for one whose default handlers begin at h
// and whose "<" lies at or after tagFrom: the block in front of them, read from its end
// ([rel part] [short-link or redirect part]), or h when there is none.
std::size_t InsertionStart(std::string_view text, std::size_t tagFrom, std::size_t h);

// The value of a tag's first rel attribute as browsers read the attributes from `from` up
// to `end` (no ">" before it), for undo.
struct RelValue
{
    bool found = false; // a rel with a value
    std::size_t begin = 0;
    std::size_t end = 0;
    char quote = 0;
};
RelValue FirstRel(std::string_view text, std::size_t from, std::size_t end);

// What the options do to the anchor. Reads the tag from start to insertAt and the text
// before start back to the nearest "<" or ">"; calls options.redirect at most once.
ModeEdit Plan(std::string_view text, const TakenAnchor& anchor, const PassOptions& options);

// The new href value (R itself when kept; `redirect` for a redirect), and its size.
std::size_t HrefSize(std::string_view text, const TakenAnchor& anchor, HrefChange href,
                     std::string_view redirect);
void AppendHref(std::string& out, std::string_view text, const TakenAnchor& anchor, HrefChange href,
                std::string_view redirect);

// The block that goes at insertAt, and its size.
std::size_t BlockSize(const TakenAnchor& anchor, HrefChange href, RelChange rel);
void AppendBlock(std::string& out, std::string_view text, const TakenAnchor& anchor, HrefChange href,
                 RelChange rel);

} // namespace linkveil::modes
