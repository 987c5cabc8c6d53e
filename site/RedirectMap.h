#pragma once
// The map of a redirect folder: each redirect page's file name and the full address (the
// raw href value) it stands for. Kept as a text file in the folder, so that later runs
// give an address the name it had, and undo can put the address back.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace linkveil {

// The map's file name in the redirect folder (no page extension, so no run takes it for a page).
inline constexpr char kRedirectMapName[] = "linkveil-map.tsv";

// Whether a name is one a redirect page can have: HOST-HASH.html, HOST 1 to 40 of a-z 0-9
// and "-", HASH 10 to 64 lower-case hex digits. Nothing else is ever written in the folder
// under a name from the map.
bool IsRedirectFileName(std::string_view name);

// A full address for a map line: "\" as "\\", tab, line feed and carriage return as \t \n
// \r, other bytes below 0x20 and 0x7F as \xHH; every other byte as it is.
std::string EscapeMapField(std::string_view bytes);
// The bytes back, or nothing for an escape it never writes.
std::optional<std::string> UnescapeMapField(std::string_view field);

class RedirectMap
{
public:
    // Reads the map's text: a comment line ("#...") or blank line is passed over; every
    // other line is NAME, a tab, and the escaped address. False with `problem` naming the
    // first damaged line; the map is then empty.
    bool Parse(std::string_view text, std::string& problem);

    // The text that Parse reads back: the header comment, then one line per page, sorted by name.
    std::string Text() const;

    // The page name of a raw href value: the one the map gives it, else a new one added to
    // the map, HOST-HASH.html with as many hash digits as it takes to be a name the map does
    // not give another address. Nothing for an address that is not absolute, or when every
    // length is taken.
    std::optional<std::string> NameFor(std::string_view raw);

    // File name -> raw href value, sorted by name.
    const std::map<std::string, std::string>& entries() const { return m_byName; }
    // The address a page name stands for, or nullptr.
    const std::string* AddressOf(const std::string& name) const;

private:
    std::map<std::string, std::string> m_byName;
    std::map<std::string, std::string, std::less<>> m_byAddress;
};

} // namespace linkveil
