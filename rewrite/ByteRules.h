#pragma once
// The byte classes both engines read pages by. Internal to rewrite/.

#include "rewrite/Ascii.h"

#include <string>
#include <string_view>

namespace linkveil::rules {

// Bytes up to 32, read as signed: controls, space and every byte from 0x80 up.
inline bool IsSeparator(char c)
{
    return static_cast<signed char>(c) <= 32;
}

inline bool IsQuote(char c)
{
    return c == '"' || c == '\'';
}

// What trimming a value removes: space and the controls from tab to carriage return.
inline bool IsTrimSpace(char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// White space as browsers read markup: space, tab, line feed, form feed, carriage
// return (no vertical tab).
inline bool IsHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// A byte after "</script" that makes it the end of a script, as browsers end one.
inline bool EndsScriptTagName(char c)
{
    return IsHtmlSpace(c) || c == '/' || c == '>';
}

using linkveil::LowerAscii;

inline std::string LowerCopy(std::string_view text)
{
    return LowerAsciiCopy(text);
}

} // namespace linkveil::rules
