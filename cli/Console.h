#pragma once
// How linkveil-cli words what it prints: one line per message, and names with their
// control bytes escaped, so that no name can forge an output line or drive the terminal.

#include <string>
#include <string_view>

namespace linkveil {

struct Failure;

// Bytes below 0x20 and 0x7F as C escapes (\n, \t, \r, else \xHH); every other byte,
// UTF-8 and backslashes included, as it is. Every name linkveil-cli prints goes through it.
std::string EscapeControlBytes(std::string_view bytes);

// A message for one line: each run of white space that holds a line break becomes one
// space, and white space at the end is dropped.
std::string OneLine(std::string_view text);

// A failure as "MESSAGE: REASON", or "MESSAGE" alone when the system gave no reason; the
// subject escaped. A site over the item limit is told the limit and the option to raise it.
std::string FailureLine(const Failure& failure, int maxItems);

// A folder a site run left out because `twin` exists, with the pages that are in it:
// "site/www/: left out with 958 pages, site/www/www exists".
std::string LeftOutLine(const std::string& folder, int pages, const std::string& twin);

// A summary's lines without the blank line between them, each ended by a line break.
std::string SummaryLines(std::string_view summary);

} // namespace linkveil
