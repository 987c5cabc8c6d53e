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

bool IsInsideComment(std::string_view text, std::size_t pos);
// The same where a "<!--" at or after from and before to ends at to ("-->" there).
bool IsInsideComment(std::string_view text, std::size_t pos,
                     const std::vector<std::pair<std::size_t, std::size_t>>& held);
bool IsInsideScript(std::string_view text, std::size_t pos);
// The same with comments read so.
bool IsInsideScript(std::string_view text, std::size_t pos,
                    const std::vector<std::pair<std::size_t, std::size_t>>& held);

// Whether pos lies inside a PHP block: after its "<?", up to the ">" of its "?>".
bool IsInsidePhpBlock(std::string_view text, std::size_t pos);

// Whether the tag from the "<a" at s to its first ">" at e reaches that ">" inside a
// quoted attribute value, read as browsers read values.
bool IsTagEndQuoted(std::string_view text, std::size_t s, std::size_t e);

} // namespace linkveil::literal
