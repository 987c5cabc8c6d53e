#pragma once
// The pass's own reading of a page, for undo and listing: every anchor start as the pass
// judges it, on a page the pass may have processed before, and a check of what the pass
// writes for one tag. Internal to rewrite/.

#include "rewrite/LinkMask.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace linkveil::scan {

enum class Kind {
    Plain, // the pass would rewrite it
    InComment,
    InScript,
    InPhp, // inside a PHP block, or its tag holds "<?"
    InText, // in the content of a text element
    InTag, // inside another tag
    QuotedTagEnd,
    OwnHandler, // it has "onmouseover" of its own
    Processed, // its tag ends with the default handlers' closing part: judged by undo
    NoAddress, // no href, no query, or a query as the first byte
};

struct Seen
{
    std::size_t start = 0; // the "<" of "<a"
    std::size_t tagEnd = 0; // the tag's first ">"
    Kind kind = Kind::NoAddress;
    // The href as the pass reads it, when it lies before the tag's ">" (read for processed
    // anchors always, for the others only when asked).
    bool hasHref = false;
    std::size_t nameAt = 0; // the "h" of "href="
    std::size_t rawStart = 0; // the value's first byte (its quote when quoted)
    std::size_t rawEnd = 0; // one past its last (past its closing quote)
    bool hasQuery = false;
    // Its short address, when the value holds a query after something: the raw bytes,
    // line ends included.
    bool addressFound = false;
    std::size_t addressAt = 0;
    std::size_t addressEnd = 0;
    // For a tag that ends with the handlers: where they begin (npos: not as inserted), and
    // for a processed one whether it is exactly what the default pass writes for the tag up
    // to them.
    std::size_t handlersAt = std::string_view::npos;
    bool exactDefault = false;
    // Whether the scan counts a "-->" for the tag (one it had before the pass, with "--"
    // right before what the pass inserted), until it passes it.
    bool hadClose = false;
    // For a processed tag: where it lies, as the pass reads the page now (an earlier run may
    // have written it inside another tag or a text element): Processed for neither, InTag
    // or InText.
    Kind markup = Kind::Processed;
};

// Visits every anchor start of the page in order, but those inside a tag the pass rewrites
// or that already ends with the handlers. Each is read as the pass read it when it reached
// it on the page as it was before: a processed tag that had "--" before what the pass
// inserted (the modes' block, if any, and the handlers) had a "-->" there until the pass
// rewrote it (but those whose handlers begin at the positions
// in `leftAsTheyAre`, sorted, which undo leaves alone); a tag the pass rewrites loses a
// "-->" its ">" ended. With `hrefs`, the href of every anchor is read; otherwise only that
// of processed ones. Linear.
void ScanAnchors(std::string_view page, bool php, bool hrefs, const std::vector<std::size_t>& leftAsTheyAre,
                 const std::function<void(const Seen&)>& visit);

// Whether the pass, run with `options` on a page holding the tag `tag` ("<a" ... ">"), whose
// nearest "<" or ">" before it is a ">" or not, and `after` more bytes after it, rewrites
// that tag into exactly `expected`. Keeps its buffers from call to call.
class TagCheck
{
public:
    TagCheck();
    ~TagCheck();
    TagCheck(const TagCheck&) = delete;
    TagCheck& operator=(const TagCheck&) = delete;

    bool Rewrites(std::string_view tag, bool precededByTagEnd, std::size_t after, const PassOptions& options,
                  std::string_view expected);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace linkveil::scan
