#pragma once
// The reference engine: a literal, readable rendering of the link masking rules.
// Its cost grows with (anchors x page length); the program uses the fast engine,
// which the tests hold byte for byte to this one.

#include "rewrite/LinkMask.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace linkveil::literal {

int LinkMaskPass(std::string& page, const PassOptions& options = {});

// Rewrites the tag s..e (page[e] == '>') with handlers for hrefValue; false when the
// tag already has a mouse-over handler or the value has no usable "?".
bool MaskLinkTag(std::string& page, std::size_t s, std::size_t e, std::string_view hrefValue);

// The cleaned value of the first `name` found at or after searchStart and starting
// before limit; "" when there is none or the scan runs into the end of the text.
std::string ExtractAttributeValue(std::string_view text, std::string_view name, std::size_t searchStart,
                                  std::size_t limit, std::size_t* valueStart = nullptr,
                                  std::size_t* valueEnd = nullptr);

// How comments are read besides the "<!--" and "-->" of the text itself.
struct CommentReading
{
    // A "<!--" at or after `first` and before `second` ends at `second` ("-->" there).
    std::vector<std::pair<std::size_t, std::size_t>> held;
    // More "-->", by the position of their first "-", in order.
    std::vector<std::size_t> ends;
};

bool IsInsideComment(std::string_view text, std::size_t pos);
bool IsInsideComment(std::string_view text, std::size_t pos, const CommentReading& reading);
bool IsInsideScript(std::string_view text, std::size_t pos);
// The same with comments read so.
bool IsInsideScript(std::string_view text, std::size_t pos, const CommentReading& reading);

// Whether pos lies inside a PHP block: after its "<?", up to the ">" of its "?>".
bool IsInsidePhpBlock(std::string_view text, std::size_t pos);

// Whether the tag from the "<a" at s to its first ">" at e reaches that ">" inside a
// quoted attribute value, read as browsers read values.
bool IsTagEndQuoted(std::string_view text, std::size_t s, std::size_t e);

// The "-->" a page had before the pass replaced their ">", by the position of their first
// "-": wherever a tag ends with the default handlers (and the modes' block before them, if
// any) with "--" right before all that.
std::vector<std::size_t> CommentEndsBeforeThePass(std::string_view page);

// Where a position lies as the tags of a page are read from its start.
enum class Markup : unsigned char {
    Outside,
    InTag, // after a tag's "<", up to its end
    InText, // in the content of a text element (textarea, title, style, ...)
};

// Every position of the page as the pass got it, read by the tag rules: a tag starts at "<"
// or "</" and an ASCII letter wherever the comment, script and PHP tests (comments read with
// CommentEndsBeforeThePass) let the pass look for an anchor, and ends at its first ">"
// outside a quoted value; the content of a text element runs from the end of its start tag
// to its end tag.
std::vector<Markup> MarkupOf(std::string_view page, bool php);

} // namespace linkveil::literal
