/*
 * Reads, writes and extends the name-to-address table of a redirect folder. Each map line is a
 * page file name, a tab and the address escaped by EscapeMapField. Parse checks every line with
 * IsRedirectFileName, UnescapeMapField and IsAbsoluteAddress and fills two tables kept as exact
 * inverses, m_byName and m_byAddress. NameFor consults m_byAddress first so an address keeps the
 * name it was given, and otherwise derives a new one from the address's host and its SHA-256
 * digest; Text writes the table back in the form Parse accepts.
 */
#include "site/RedirectMap.h"

#include "rewrite/Ascii.h"
#include "site/RedirectText.h"
#include "site/Sha256.h"

namespace linkveil {

namespace {

// Starts every written map; Parse skips it as a comment line.
constexpr char kHeader[]
    = "# Linkveil redirect pages: one line per page, its file name, a tab, and the address it leads to as "
      "written in the page (\\\\ \\t \\n \\r \\xHH for backslash, tab, line breaks and control bytes)\n";

} // namespace

bool IsRedirectFileName(std::string_view name)
{
    constexpr std::string_view kExtension = ".html";
    // At least one byte is needed before ".html".
    if (name.size() <= kExtension.size() || name.substr(name.size() - kExtension.size()) != kExtension)
        return false;
    const std::string_view stem = name.substr(0, name.size() - kExtension.size());
    // The last dash splits host from hash, so the host may itself hold dashes:
    // "shop-example-com-<hex>.html" gives host "shop-example-com".
    const std::size_t dash = stem.rfind('-');
    if (dash == std::string_view::npos)
        return false;
    const std::string_view host = stem.substr(0, dash);
    const std::string_view hash = stem.substr(dash + 1);
    // Host length is capped by kMaxNameHost, the same cap NameHost applies; hash length runs from
    // kNameDigits up to 64, the full length of a SHA-256 hex digest.
    if (host.empty() || host.size() > kMaxNameHost || hash.size() < kNameDigits || hash.size() > 64)
        return false;
    for (const char c : host) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'))
            return false;
    }
    for (const char c : hash) {
        if (!((c >= 'a' && c <= 'f') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::string EscapeMapField(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Compared as unsigned so bytes from 0x80 up are never taken for control bytes and pass
        // through unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7F) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> UnescapeMapField(std::string_view field)
{
    std::string out;
    out.reserve(field.size());
    for (std::size_t at = 0; at < field.size(); ++at) {
        const char c = field[at];
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return std::nullopt; // written escaped, so a raw one is damage
        if (c != '\\') {
            out += c;
            continue;
        }
        // A lone backslash at the end of the field is damage.
        if (++at == field.size())
            return std::nullopt;
        switch (field[at]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        // Exactly two hex digits must follow \x; "\x4" at the end of the field is refused.
        case 'x': {
            const int high = at + 1 < field.size() ? HexDigitValue(field[at + 1]) : -1;
            const int low = at + 2 < field.size() ? HexDigitValue(field[at + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            out += static_cast<char>(high * 16 + low);
            at += 2;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return out;
}

bool RedirectMap::Parse(std::string_view text, std::string& problem)
{
    // Parse replaces rather than merges: both tables start empty, and damaged empties them again,
    // so a failed parse never leaves a partial map.
    m_byName.clear();
    m_byAddress.clear();
    std::size_t lineNumber = 0;
    // lineNumber counts every line, comments and blanks included, so the reported number matches
    // the file as an editor shows it.
    const auto damaged = [&](const std::string& what) {
        problem = "line " + std::to_string(lineNumber) + ": " + what;
        m_byName.clear();
        m_byAddress.clear();
        return false;
    };
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = text.find('\n', at);
        if (next == std::string_view::npos)
            next = text.size();
        std::string_view line = text.substr(at, next - at);
        // Stepping to next + 1 past the last byte ends the loop, so a file without a final line
        // break still has its last line read.
        at = next + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') // saved by an editor with CR LF line ends
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos)
            return damaged("no tab between the file name and the address");
        const std::string name(line.substr(0, tab));
        if (!IsRedirectFileName(name))
            return damaged("\"" + EscapeMapField(name) + "\" is not the name of a redirect page");
        std::optional<std::string> address = UnescapeMapField(line.substr(tab + 1));
        if (!address)
            return damaged("the address holds a raw tab or control byte or an unknown escape");
        if (!IsAbsoluteAddress(*address))
            return damaged("the address does not start with http:, https: or //");
        // Rejecting a repeated name or address keeps m_byName and m_byAddress exact inverses,
        // which NameFor and AddressOf rely on.
        if (m_byName.count(name))
            return damaged("\"" + name + "\" is given a second time");
        if (m_byAddress.count(*address))
            return damaged("the address of \"" + m_byAddress.find(*address)->second
                           + "\" is given a second time");
        m_byAddress.emplace(*address, name);
        m_byName.emplace(name, std::move(*address));
    }
    return true;
}

std::string RedirectMap::Text() const
{
    std::string text = kHeader;
    // m_byName is ordered, so lines come out sorted by name and the same table always gives the
    // same text.
    for (const auto& [name, address] : m_byName)
        text += name + "\t" + EscapeMapField(address) + "\n";
    return text;
}

std::optional<std::string> RedirectMap::NameFor(std::string_view raw)
{
    // Relative hrefs never get a page.
    if (!IsAbsoluteAddress(raw))
        return std::nullopt;
    // An address already in the table keeps its name.
    const auto known = m_byAddress.find(raw);
    if (known != m_byAddress.end())
        return known->second;
    // The host part comes from the address as a browser reads it, while the hash is of the raw
    // bytes, so two spellings of one address get different hashes.
    const std::string host = NameHost(DecodeAddress(raw));
    const std::string hash = Sha256Hex(raw);
    // Starts with the shortest allowed hash prefix and lengthens it one digit at a time until the
    // name is free; only when every length up to the full digest is taken is there no name.
    for (std::size_t digits = kNameDigits; digits <= hash.size(); ++digits) {
        std::string name = host + "-" + hash.substr(0, digits) + ".html";
        if (m_byName.count(name))
            continue;
        // Both tables gain the pair, so a later call with the same raw address finds it at once.
        m_byAddress.emplace(std::string(raw), name);
        m_byName.emplace(name, std::string(raw));
        return name;
    }
    return std::nullopt;
}

const std::string* RedirectMap::AddressOf(const std::string& name) const
{
    // The pointer points into m_byName and stays valid until the next Parse clears it.
    const auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &found->second;
}

} // namespace linkveil
