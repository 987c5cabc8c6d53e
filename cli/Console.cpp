/*
 * Turns failures, left-out folders and summaries into the lines linkveil-cli prints. Names and
 * system reasons go through EscapeControlBytes, while fixed message patterns go through OneLine,
 * so no byte of either can break the line. FailureLine folds the pattern first and escapes the
 * subject before FormatMessage joins them, so a name's own blanks and control bytes are shown as
 * they are rather than folded.
 */
#include "cli/Console.h"

#include "site/Messages.h"
#include "site/Reporter.h"

#include <algorithm>

namespace linkveil {

namespace {

// The six ASCII white-space bytes; bytes of 0x80 and up are never blank, so UTF-8 in names is left
// alone.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string TrimEnd(std::string text)
{
    while (!text.empty() && IsBlank(text.back()))
        text.pop_back();
    return text;
}

} // namespace

std::string EscapeControlBytes(std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x20 to 0x7E and every byte from 0x80 up are kept; for example ESC (0x1B) becomes
        // the four characters \x1B, and DEL becomes \x7F.
        if (byte >= 0x20 && byte != 0x7F) {
            shown += c;
        } else if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (c == '\r') {
            shown += "\\r";
        } else {
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
        }
    }
    return shown;
}

std::string OneLine(std::string_view text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (!IsBlank(text[at])) {
            line += text[at++];
            continue;
        }
        std::size_t end = at;
        bool breaks = false;
        // Scans the whole blank run, noting whether any byte in it ends a line.
        for (; end < text.size() && IsBlank(text[end]); ++end)
            breaks = breaks || text[end] == '\n' || text[end] == '\r';
        // Example: "a  b\n  c " gives "a  b c": the two spaces stay, "\n  " becomes one space, and
        // the final space is dropped by TrimEnd.
        if (breaks)
            line += ' ';
        else
            line.append(text.substr(at, end - at));
        at = end;
    }
    return TrimEnd(line);
}

std::string FailureLine(const Failure& failure, int maxItems)
{
    std::string line;
    if (failure.pattern == messages::kTooManyFiles) {
        // The dialog's words name no limit; here the limit can be raised, so say how.
        line = OneLine(failure.pattern) + " (more than " + std::to_string(maxItems)
            + (maxItems == 1 ? " item" : " items") + "; see --max-items)";
    } else {
        // The pattern is folded before the subject goes in: a name's own blanks stay.
        line = FormatMessage(OneLine(failure.pattern), EscapeControlBytes(failure.subject));
        // With no subject, blanks at the end of the formatted line are trimmed, so a reason's ": "
        // follows the last word directly.
        if (failure.subject.empty())
            line = TrimEnd(line);
    }
    // The reason is escaped but not folded, so a line break in it shows as \n.
    if (!failure.reason.empty())
        line += ": " + EscapeControlBytes(failure.reason);
    return line;
}

std::string LeftOutLine(const std::string& folder, int pages, const std::string& twin)
{
    return EscapeControlBytes(folder) + ": left out with " + std::to_string(pages)
        + (pages == 1 ? " page, " : " pages, ") + EscapeControlBytes(twin) + " exists";
}

std::string SummaryLines(std::string_view summary)
{
    std::string lines;
    // Runs up to size() inclusive so a last line without a break is still taken; "A\n\nB" gives
    // "A\nB\n", and an empty summary gives "".
    for (std::size_t at = 0; at <= summary.size();) {
        const std::size_t end = std::min(summary.find('\n', at), summary.size());
        if (end > at)
            lines.append(summary.substr(at, end - at)).append("\n");
        at = end + 1;
    }
    return lines;
}

} // namespace linkveil
