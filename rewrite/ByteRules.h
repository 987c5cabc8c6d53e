#pragma once
// The byte classes both engines read pages by. Internal to rewrite/.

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

} // namespace linkveil::rules
