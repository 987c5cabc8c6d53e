#pragma once
// How linkveil-cli --list prints the links of a page or site: tab-separated lines, or one
// JSON document.

#include "site/Update.h"

#include <string>
#include <string_view>

namespace linkveil {

// A header line "page\tline\tstate\tshort\tfull", then one line per link, each field with
// its control bytes escaped as messages escape them, so no byte can add a field or a line.
std::string ListingTsv(const SiteListing& listing);

// {"pages": N, "links": [{"page", "line", "state", "short", "full"}, ...]}, indented, with
// a line break at the end. Text fields go through JsonText.
std::string ListingJson(const SiteListing& listing);

// The bytes as JSON can carry them: valid UTF-8 as it is; each byte that is not part of a
// valid UTF-8 sequence (overlong forms, surrogates and code points past U+10FFFF included)
// as the four characters \xHH, hex digits in upper case, the way messages show control
// bytes. Every other byte, a backslash included, stays as it is.
std::string JsonText(std::string_view bytes);

} // namespace linkveil
