#pragma once
// Page texts made to trip the link masking engines: dense mixes of the pieces the
// rules look at (anchor starts, separators and high bytes, "href=", quotes, ">", "?",
// "/", comment and script markers, "onmouseover"). Shared by the differential test
// and the fuzz target, which feeds its own bytes in as the choices.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace linkveil::testing {

inline constexpr std::string_view kPagePieces[] = {
    "<a", "<A", "<a ", "<A\t", " ", "\t", "\r\n", "\n", "\x01", "\x80", "\xe9", "\xff", "href=", "HREF=", "HrEf =",
    "href", "=", "\"", "'", ">", "<", "?", "/", "//", "a", "x", "http://www.example.com", "http://ab",
    "go.php?id=7", "<!--", "-->", "<!-->", "--", "-", "!", "<script", "<SCRIPT>", "<script>", "</script>",
    "</script", "</SCRIPT>", "script", "onmouseover", "onMouseOver=", "\\", "&", "0123456789", "<a href=\"",
    "<a href=x?y>", "<a href='http://www.example.com/p?q=1'>", "\0",
};
inline constexpr std::size_t kPieceCount = sizeof(kPagePieces) / sizeof(kPagePieces[0]);

// Appends one piece per choice byte; choices beyond the pieces add that raw byte.
inline std::string PageFromChoices(std::string_view choices)
{
    std::string page;
    for (unsigned char c : choices) {
        if (c < kPieceCount)
            page += kPagePieces[c];
        else if (c < 2 * kPieceCount)
            page += kPagePieces[c - kPieceCount]; // twice the weight for the pieces
        else
            page += static_cast<char>(c);
    }
    return page;
}

// A small deterministic generator (xorshift), so a failing seed reproduces anywhere.
class Choices
{
public:
    explicit Choices(std::uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}

    std::uint32_t Next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<std::uint32_t>(m_state >> 16);
    }

    // A page of up to maxPieces choices, drawn mostly from a few pieces so that
    // markers pile up the way they do in real trouble.
    std::string Page(std::size_t maxPieces)
    {
        const std::size_t n = Next() % (maxPieces + 1);
        unsigned char palette[6];
        for (unsigned char& p : palette)
            p = static_cast<unsigned char>(Next() % kPieceCount);
        std::string choices;
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t r = Next();
            choices += (r % 4 != 0) ? static_cast<char>(palette[(r >> 2) % 6])
                                    : static_cast<char>(Next() % 256);
        }
        return PageFromChoices(choices);
    }

private:
    std::uint64_t m_state;
};

} // namespace linkveil::testing
