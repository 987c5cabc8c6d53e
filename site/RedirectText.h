#pragma once
// What redirect pages are made of: the address a link leads to, each page's name and the
// relative link to it, the page itself, and the rules for hosts that redirect by
// themselves. Pure functions on byte strings; the files are written by RedirectFolder.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linkveil {

// Hex digits of the hash in a new page name, and the most bytes of its host part.
constexpr std::size_t kNameDigits = 10;
constexpr std::size_t kMaxNameHost = 40;

// One folder name: not empty, not "." or "..", no "/" or "\" (on every platform).
bool IsRedirectFolderName(std::string_view name);

// Whether a raw href value leads off the site: "http:", "https:" (any case) or "//" after
// leading HTML white space.
bool IsAbsoluteAddress(std::string_view raw);

// The address a browser follows for a raw href value: character references decoded as in
// an attribute value, leading and trailing spaces and control bytes dropped, tabs and line
// breaks removed, as the URL parser does; the control bytes left and the bytes that are no
// UTF-8 then percent-encoded (%XX), which the parser would do itself.
std::string DecodeAddress(std::string_view raw);

// The host part of a page name: the decoded address's host (userinfo and port dropped)
// with A-Z folded and every byte other than a-z, 0-9 turned into "-", at most
// kMaxNameHost bytes; "link" when the address has no host.
std::string NameHost(std::string_view address);

// HOST-HASH.html for a raw href value, HASH the first `digits` hex digits of its SHA-256.
std::string RedirectFileName(std::string_view raw, std::size_t digits = kNameDigits);

// The href from a page `depth` folders below the site folder to folder/file in the site
// folder: "../" per level, then the names with every byte outside A-Z a-z 0-9 - . _ ~
// percent-encoded, so it needs no quoting and no escaping in any quote style.
std::string RedirectHref(std::size_t depth, std::string_view folder, std::string_view file);

// The whole redirect page for a raw href value.
std::string RedirectPageText(std::string_view raw);

// Text for an HTML attribute value or element: & " ' < > as character references.
std::string EscapeHtml(std::string_view text);
// The inside of a double-quoted script string: \ and " escaped, and < > & U+2028 U+2029
// and control bytes as \uXXXX, so nothing in it can end the string or the script.
std::string EscapeScriptString(std::string_view text);

// The rules files a host may read its redirects from, in the site folder.
enum class RulesFile { Redirects, Htaccess };
const char* RulesFileName(RulesFile file);

inline constexpr char kRulesBegin[] = "# BEGIN Linkveil redirects";
inline constexpr char kRulesEnd[] = "# END Linkveil redirects";

// One rule sending /folder/file to the decoded address, or "" for an address without a
// scheme ("//host/..."), which a rule cannot express. White space, control bytes and "\"
// of the address are percent-encoded, so it stays one field of one line.
std::string RulesLine(RulesFile file, std::string_view folder, std::string_view fileName,
                      std::string_view raw);

// The text of a rules file with Linkveil's block (the begin line, `lines`, the end line)
// in place of the one it has, or added at its end; everything else stays byte for byte.
// With no lines and no block the text comes back as it is. Nothing, with `problem` set,
// when the file's marker lines are not one begin line followed by one end line.
std::optional<std::string> WithRulesBlock(std::string_view existing, const std::vector<std::string>& lines,
                                          std::string& problem);

} // namespace linkveil
