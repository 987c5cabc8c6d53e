#pragma once
// The reference engine frozen as it stood before PHP pages, browser-style script ends and
// quoted tag ends were honoured: what every page without those shapes must still give.

#include <cstddef>
#include <string>
#include <string_view>

namespace linkveil::frozen {

int LinkMaskPass(std::string& page);

bool IsInsideComment(std::string_view text, std::size_t pos);
bool IsInsideScript(std::string_view text, std::size_t pos);
bool MaskLinkTag(std::string& page, std::size_t s, std::size_t e, std::string_view hrefValue);
std::string ExtractAttributeValue(std::string_view text, std::string_view name, std::size_t searchStart,
                                  std::size_t limit, std::size_t* valueStart = nullptr,
                                  std::size_t* valueEnd = nullptr);

} // namespace linkveil::frozen
