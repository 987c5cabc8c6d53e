/*
 * Turns a raw href value into what the redirect code needs. DecodeAddress reads it as a browser
 * would: character references first (DecodeNumeric, DecodeNamed with the sorted kNamedReferences
 * table), then the URL parser's trimming, removal of tabs and line breaks, and percent-encoding of
 * control bytes and broken UTF-8. NameHost and RedirectFileName build page names from the result,
 * RedirectHref and RedirectPageText the link and the page that redirects, and RulesLine a server
 * redirect rule. WithRulesBlock places such rules between the kRulesBegin and kRulesEnd marker
 * lines of a rules file.
 */
#include "site/RedirectText.h"

#include "site/Sha256.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace linkveil {

namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";

struct NamedReference
{
    std::string_view name; // without the "&", with its ";" where it has one
    std::string_view text; // UTF-8
};

// Must stay sorted by name in std::string_view order: DecodeNamed binary-searches it with
// lower_bound.
constexpr NamedReference kNamedReferences[] = {
#include "site/HtmlEntities.inc"
};
// The most bytes after '&' that DecodeNamed looks at; a longer name in the table would never be
// found.
constexpr std::size_t kLongestName = 32;

bool IsAsciiAlpha(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiAlphanumeric(unsigned char c)
{
    return IsAsciiAlpha(c) || IsAsciiDigit(c);
}

bool IsHexDigit(unsigned char c)
{
    return IsAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(unsigned char c)
{
    // Only for bytes IsHexDigit accepts: OR-ing in 0x20 turns 'A'-'F' into 'a'-'f', so 'C' and 'c'
    // both give 12.
    return IsAsciiDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
}

bool IsHtmlSpace(unsigned char c)
{
    // The whitespace HTML skips: space, tab, LF, FF and CR, but not vertical tab.
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only text is lower-cased, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (Lower(text[i]) != prefix[i])
            return false;
    }
    return true;
}

void AppendPercent(std::string& out, unsigned char byte)
{
    out += '%';
    out += kHexUpper[byte >> 4];
    out += kHexUpper[byte & 0x0F];
}

void AppendUtf8(std::string& out, std::uint32_t cp)
{
    // Encodes one code point of at most 0x10FFFF as UTF-8; 0xE9 gives 0xC3 0xA9. Surrogates are
    // not checked here because NumericReferenceValue has already replaced them.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// What a numeric character reference stands for, as browsers map it: no code point, a
// surrogate or one beyond Unicode gives U+FFFD, and 0x80-0x9F are read as windows-1252.
std::uint32_t NumericReferenceValue(std::uint32_t value)
{
    static constexpr std::uint16_t kWindows1252[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    // Zero, surrogates and values above U+10FFFF all become U+FFFD before any table lookup.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0xFFFD;
    // A value from 0x80 to 0x9F indexes the 32-entry table at value - 0x80.
    if (value >= 0x80 && value <= 0x9F)
        return kWindows1252[value - 0x80];
    return value;
}

// A numeric reference at raw[at] ("&#..."): its length, 0 when it is none.
std::size_t DecodeNumeric(std::string_view raw, std::size_t at, std::string& out)
{
    // at points at '&' and at + 1 at '#', so the 'x' or the first digit sits at at + 2.
    std::size_t i = at + 2;
    const bool hex = i < raw.size() && (raw[i] == 'x' || raw[i] == 'X');
    if (hex)
        ++i;
    const std::size_t digits = i;
    std::uint32_t value = 0;
    for (; i < raw.size(); ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (hex ? !IsHexDigit(c) : !IsAsciiDigit(c))
            break;
        // Past Unicode's end the value no longer matters, only that it is too large.
        if (value <= 0x10FFFF)
            value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(hex ? HexValue(c) : c - '0');
    }
    // No digit after "&#" or "&#x": not a reference, so the caller copies the '&' as it is.
    if (i == digits)
        return 0;
    // The ';' is optional and consumed when present. Example: "&#x41;z" reads hex 41, takes the
    // ';' and returns 6, leaving "z" for the caller.
    if (i < raw.size() && raw[i] == ';')
        ++i;
    AppendUtf8(out, NumericReferenceValue(value));
    return i - at;
}

// A named reference at raw[at] ("&name"), the longest name known; its length, 0 when none.
// In an attribute value a name without its ";" followed by "=" or a letter or digit is
// left as it is, so "?a=1&copy=2" keeps its "&copy".
std::size_t DecodeNamed(std::string_view raw, std::size_t at, std::string& out)
{
    // At most kLongestName bytes after '&', fewer near the end of raw.
    const std::string_view rest = raw.substr(at + 1, kLongestName);
    // The longest match wins, so a table name ending in ';' is found before its shorter form
    // without it.
    for (std::size_t length = rest.size(); length > 0; --length) {
        const std::string_view name = rest.substr(0, length);
        const auto found
            = std::lower_bound(std::begin(kNamedReferences), std::end(kNamedReferences), name,
                               [](const NamedReference& r, std::string_view n) { return r.name < n; });
        if (found == std::end(kNamedReferences) || found->name != name)
            continue;
        const std::size_t end = at + 1 + length;
        // Only names without ';' are held back by a following '=', letter or digit; a name ending
        // in ';' is always decoded.
        if (name.back() != ';' && end < raw.size()
            && (raw[end] == '=' || IsAsciiAlphanumeric(static_cast<unsigned char>(raw[end]))))
            return 0;
        out += found->text;
        return 1 + length;
    }
    return 0;
}

// The length of the well-formed UTF-8 sequence at text[at], 0 when there is none.
std::size_t Utf8Length(std::string_view text, std::size_t at)
{
    // Lead bytes 0xC0, 0xC1 and 0xF5 up are never valid and continuation bytes 0x80-0xBF cannot
    // start a sequence; all of these fall to the final else and give 0.
    const auto b0 = static_cast<unsigned char>(text[at]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3;
        // The narrowed second-byte ranges rule out overlong forms (after 0xE0 and 0xF0),
        // surrogates (after 0xED) and code points above U+10FFFF (after 0xF4).
        if (b0 == 0xE0)
            low = 0xA0;
        if (b0 == 0xED)
            high = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4;
        if (b0 == 0xF0)
            low = 0x90;
        if (b0 == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is not well formed.
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[at + i]);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            return 0;
    }
    return length;
}

std::string PercentEncodeSegment(std::string_view segment)
{
    std::string out;
    for (const char c : segment) {
        const auto byte = static_cast<unsigned char>(c);
        // Keeps letters, digits and "-._~" as they are and writes every other byte as %XX, so "a
        // b.html" gives "a%20b.html".
        if (IsAsciiAlphanumeric(byte) || c == '-' || c == '.' || c == '_' || c == '~')
            out += c;
        else
            AppendPercent(out, byte);
    }
    return out;
}

// The address for a rules line: spaces, control bytes and "\" percent-encoded, so it is one
// field that a server reads as it is (Apache joins a line ending in "\" to the next one).
std::string EscapeRuleField(std::string_view address)
{
    std::string out;
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F || c == '\\')
            AppendPercent(out, byte);
        else
            out += c;
    }
    return out;
}

// A line of a rules file without its line end (and any trailing blanks), as markers are compared.
std::string_view MarkerText(std::string_view line)
{
    // Leading blanks are kept, so an indented marker line does not match.
    while (!line.empty()
           && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

} // namespace

bool IsRedirectFolderName(std::string_view name)
{
    // Any single folder name: no slash or backslash, and not "." or "..".
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\\') == std::string_view::npos;
}

bool IsAbsoluteAddress(std::string_view raw)
{
    std::size_t start = 0;
    while (start < raw.size() && IsHtmlSpace(static_cast<unsigned char>(raw[start])))
        ++start;
    const std::string_view address = raw.substr(start);
    return StartsWithNoCase(address, "http:") || StartsWithNoCase(address, "https:")
        || address.substr(0, 2) == "//";
}

std::string DecodeAddress(std::string_view raw)
{
    std::string decoded;
    decoded.reserve(raw.size());
    // Phase one, character references: a '&' that starts no known reference is copied as it is.
    for (std::size_t at = 0; at < raw.size();) {
        if (raw[at] == '&' && at + 1 < raw.size()) {
            const std::size_t length
                = raw[at + 1] == '#' ? DecodeNumeric(raw, at, decoded) : DecodeNamed(raw, at, decoded);
            if (length > 0) {
                at += length;
                continue;
            }
        }
        decoded += raw[at++];
    }

    // The URL parser's own first steps.
    std::size_t begin = 0;
    std::size_t end = decoded.size();
    // Every byte up to 0x20 is trimmed from both ends, which covers spaces and all control bytes,
    // not only HTML whitespace.
    while (begin < end && static_cast<unsigned char>(decoded[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(decoded[end - 1]) <= 0x20)
        --end;
    std::string address;
    address.reserve(end - begin);
    for (std::size_t at = begin; at < end;) {
        const char c = decoded[at];
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t' || c == '\n' || c == '\r') {
            ++at;
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendPercent(address, byte);
            ++at;
        } else if (byte < 0x80) {
            address += c;
            ++at;
        } else if (const std::size_t length = Utf8Length(decoded, at)) {
            address.append(decoded, at, length);
            at += length;
        } else {
            AppendPercent(address, byte);
            ++at;
        }
    }
    return address;
}

std::string NameHost(std::string_view address)
{
    std::string_view rest = address;
    // The scheme match ignores case; a "//" address has no scheme and goes straight to the slash
    // skipping.
    if (StartsWithNoCase(rest, "http:"))
        rest.remove_prefix(5);
    else if (StartsWithNoCase(rest, "https:"))
        rest.remove_prefix(6);
    // The URL parser skips every slash and backslash before a web address's host.
    while (!rest.empty() && (rest.front() == '/' || rest.front() == '\\'))
        rest.remove_prefix(1);
    // The authority ends at the first '/', '?', '#' or backslash, and any user info up to its last
    // '@' is dropped.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos)
        authority.remove_prefix(at + 1);
    std::string_view host;
    // A bracketed IPv6 host keeps its brackets and colons up to ']'; any other host stops at ':'
    // so the port is dropped.
    if (!authority.empty() && authority.front() == '[') {
        const std::size_t close = authority.find(']');
        host = authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    std::string name;
    for (const char c : host.substr(0, kMaxNameHost)) {
        const char lower = Lower(c);
        name += (lower >= 'a' && lower <= 'z') || IsAsciiDigit(static_cast<unsigned char>(lower)) ? lower
                                                                                                  : '-';
    }
    return name.empty() ? std::string("link") : name;
}

std::string RedirectFileName(std::string_view raw, std::size_t digits)
{
    // Takes the first digits hex digits of the raw value's digest, the same form NameFor builds.
    return NameHost(DecodeAddress(raw)) + "-" + Sha256Hex(raw).substr(0, digits) + ".html";
}

std::string RedirectHref(std::size_t depth, std::string_view folder, std::string_view file)
{
    std::string href;
    // One "../" per folder level between the page and the site folder: depth 2, folder "go" and
    // file "x.html" give "../../go/x.html".
    for (std::size_t i = 0; i < depth; ++i)
        href += "../";
    return href + PercentEncodeSegment(folder) + "/" + PercentEncodeSegment(file);
}

std::string EscapeHtml(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Covers both quote kinds, so the result can stand inside either kind of attribute quote
        // or as element text.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string EscapeScriptString(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    const auto unicode = [&out](unsigned value) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += kHexUpper[(value >> shift) & 0x0F];
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        // Quote and backslash are backslash-escaped for the double-quoted string in
        // RedirectPageText.
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F || c == '<' || c == '>' || c == '&') {
            unicode(byte);
        } else if (byte == 0xE2 && text.substr(at + 1, 1) == "\x80"
                   && (text.substr(at + 2, 1) == "\xA8" || text.substr(at + 2, 1) == "\xA9")) {
            // U+2028 and U+2029 end a line in a script, though not in JSON.
            unicode(text[at + 2] == '\xA8' ? 0x2028 : 0x2029);
            at += 2;
        } else {
            out += c;
        }
    }
    return out;
}

std::string RedirectPageText(std::string_view raw)
{
    const std::string address = DecodeAddress(raw);
    // The refresh's URL is quoted, so the address's own quotes go as %22, which is what the
    // URL parser makes of them anyway.
    std::string refresh;
    for (const char c : address) {
        if (c == '"')
            refresh += "%22";
        else
            refresh += c;
    }
    // The visible link and its text use the decoded address escaped for HTML.
    const std::string shown = EscapeHtml(address);
    // The page redirects three ways: a refresh meta tag, a script calling location.replace, and a
    // plain link for when neither acts.
    return "<!DOCTYPE html>\n"
           "<html>\n"
           "<head>\n"
           "<meta charset=\"utf-8\">\n"
           "<meta name=\"robots\" content=\"noindex, nofollow\">\n"
           "<meta http-equiv=\"refresh\" content=\"0; url=&quot;"
        + EscapeHtml(refresh)
        + "&quot;\">\n"
          "<script>location.replace(\""
        + EscapeScriptString(address)
        + "\");</script>\n"
          "<title>Redirecting</title>\n"
          "</head>\n"
          "<body>\n"
          "<p><a href=\""
        + shown + "\" rel=\"nofollow sponsored\">" + shown
        + "</a></p>\n"
          "</body>\n"
          "</html>\n";
}

const char* RulesFileName(RulesFile file)
{
    // Any value other than Redirects names .htaccess.
    return file == RulesFile::Redirects ? "_redirects" : ".htaccess";
}

std::string RulesLine(RulesFile file, std::string_view folder, std::string_view fileName,
                      std::string_view raw)
{
    const std::string address = DecodeAddress(raw);
    // An address starting with "//" gets no rule; the empty string tells CleanRules to leave it
    // out.
    if (address.substr(0, 2) == "//")
        return {};
    const std::string path = "/" + PercentEncodeSegment(folder) + "/" + PercentEncodeSegment(fileName);
    if (file == RulesFile::Redirects)
        return path + "  " + EscapeRuleField(address) + "  302";
    return "Redirect 302 " + path + " " + EscapeRuleField(address);
}

std::optional<std::string> WithRulesBlock(std::string_view existing, const std::vector<std::string>& lines,
                                          std::string& problem)
{
    std::size_t begin = std::string_view::npos; // offset of the begin line
    std::size_t end = std::string_view::npos; // offset after the end line
    const std::string quotedBegin = std::string("\"") + kRulesBegin + "\"";
    const std::string quotedEnd = std::string("\"") + kRulesEnd + "\"";
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < existing.size();) {
        // The line runs to just past its '\n', or to the end of the text when the last line has
        // none, since find's npos is clamped to size - 1 first.
        const std::size_t next = std::min(existing.find('\n', at), existing.size() - 1) + 1;
        const std::string_view text = MarkerText(existing.substr(at, next - at));
        ++lineNumber;
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        // Markers are compared after MarkerText drops the line end and trailing blanks, so CRLF
        // files and stray spaces still match.
        if (text == kRulesBegin) {
            if (begin != std::string_view::npos) {
                problem = where + "a second " + quotedBegin + " line";
                return std::nullopt;
            }
            begin = at;
        } else if (text == kRulesEnd) {
            // An end line before any begin line, or a second end line, is an error, as is a second
            // begin line above.
            if (begin == std::string_view::npos || end != std::string_view::npos) {
                problem = where + quotedEnd + " without a " + quotedBegin + " line before it";
                return std::nullopt;
            }
            end = next;
        }
        at = next;
    }
    if (begin != std::string_view::npos && end == std::string_view::npos) {
        problem = quotedBegin + " without a " + quotedEnd + " line after it";
        return std::nullopt;
    }
    // No existing block and nothing to write: the text comes back unchanged.
    if (begin == std::string_view::npos && lines.empty())
        return std::string(existing);

    // The file's own line ends, judged by its first line.
    const std::size_t firstBreak = existing.find('\n');
    // CRLF when the first line ends in "\r\n", else LF, so the new block matches the file's own
    // line ends.
    const std::string lineEnd
        = firstBreak != std::string_view::npos && firstBreak > 0 && existing[firstBreak - 1] == '\r' ? "\r\n"
                                                                                                     : "\n";
    std::string block = kRulesBegin + lineEnd;
    for (const std::string& line : lines)
        block += line + lineEnd;
    block += kRulesEnd + lineEnd;

    std::string text;
    // With no block yet the new one is appended, after a line end when the file's last line lacks
    // one.
    if (begin == std::string_view::npos) {
        text = std::string(existing);
        if (!text.empty() && text.back() != '\n')
            text += lineEnd;
        return text + block;
    }
    // An existing block is replaced in place, from its begin line through its end line, keeping
    // the text before and after it.
    text.append(existing.substr(0, begin));
    text += block;
    text.append(existing.substr(end));
    return text;
}

} // namespace linkveil
