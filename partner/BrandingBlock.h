#pragma once
// The branding block: a fixed-layout record inside the program file that an outside
// branding tool finds by its marker text and fills in. The program only reads it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace linkveil::branding {

// Layout, in bytes from the start of the block. Numbers are little-endian.
constexpr std::size_t kMarkerOffset = 0;
constexpr std::size_t kMarkerSize = 60;
constexpr std::size_t kUseMakerLinksOffset = 60; // 32-bit flag
constexpr std::size_t kPartnerIdOffset = 64; // signed 32-bit
constexpr std::size_t kReservedOffset = 68;
constexpr std::size_t kReservedSize = 32;
constexpr std::size_t kExtraText1Offset = 100;
constexpr std::size_t kExtraText1Size = 60;
constexpr std::size_t kExtraText2Offset = 160;
constexpr std::size_t kExtraText2Size = 100;
constexpr std::size_t kPartnerAddressOffset = 260;
constexpr std::size_t kPartnerAddressSize = 800;
constexpr std::size_t kBlockSize = 1060;
// After the block: the marker again and four zero bytes, which the program never reads.
constexpr std::size_t kTrailerSize = kMarkerSize + 4;

// The addresses built into the program: the maker's page, and the publishing partner's
// affiliate address that takes PartnerId in its "%d".
constexpr char kDefaultPartnerLink[] = "http://www.quorvane.example/linkveil/";
constexpr char kPartnerPattern[] = "http://www.ambergate.example/affiliates/t.php?rid=%d";

// The start of the block in this program's data, reached through a reference the compiler
// cannot see through, so every read is a real load of the bytes in the program file.
const unsigned char* BlockBytes();

// The partner link that a block of kBlockSize bytes yields. Reads nothing past the block.
std::string PartnerLinkFromBlock(const unsigned char* block);

} // namespace linkveil::branding
