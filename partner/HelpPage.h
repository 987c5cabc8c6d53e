#pragma once
// The help page: its template and picture as built into the program, and the page text
// made from them.

#include <string>
#include <string_view>

namespace linkveil::help {

// The page, 7-bit ASCII with CR LF line ends, holding three "%s" slots for the partner link.
std::string_view HelpPageTemplate();
// The GIF89a picture written beside the page.
std::string_view HelpPicture();

// `&`, `"`, `<` and `>` as entities: text that can stand in a double-quoted attribute value
// and means exactly the text given.
std::string EscapeHtml(std::string_view text);

// The template with the escaped partner link in each slot. Percent signs in the link are
// text like any other.
std::string BuildHelpPage(const std::string& partnerLink);

} // namespace linkveil::help
