#pragma once
// SHA-256 of a byte string. Redirect page names must come out the same on every machine,
// the Windows build included, where no crypto library is at hand; so it is written here.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace linkveil {

class Sha256
{
public:
    Sha256();
    // Adds bytes; may be called any number of times before Finish.
    void Update(std::string_view bytes);
    // The digest of everything added. The object is spent afterwards.
    std::array<std::uint8_t, 32> Finish();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_buffer {};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0; // bytes added
};

// The digest as 64 lower-case hex digits.
std::string Sha256Hex(std::string_view bytes);

} // namespace linkveil
