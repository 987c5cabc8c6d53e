#include "partner/BrandingBlock.h"

#include <cstring>

namespace linkveil::branding {

namespace {

// The branding tool searches the program file for this text. It is a literal inside a
// function only ever evaluated at compile time, so neither the program's data nor its debug
// information holds it anywhere but in the block and its trailer.
constexpr const char* Marker()
{
    return "kqgda[iv164pzzmhqtkd27061c5148qhgwxvaj51pkylo6ufbxmevz2c7021";
}

constexpr std::size_t MarkerLength()
{
    std::size_t n = 0;
    while (Marker()[n] != '\0')
        ++n;
    return n;
}
static_assert(MarkerLength() == kMarkerSize, "the marker is 60 characters");

} // namespace

struct BrandingImage
{
    unsigned char bytes[kBlockSize + kTrailerSize];
};
static_assert(sizeof(BrandingImage) == kBlockSize + kTrailerSize, "no padding in the image");

namespace {

// Before any branding: the marker, zeros in every field (the default partner link), the
// trailing marker copy and four zeros.
constexpr BrandingImage InitialImage()
{
    BrandingImage image {};
    for (std::size_t i = 0; i < kMarkerSize; ++i) {
        image.bytes[kMarkerOffset + i] = static_cast<unsigned char>(Marker()[i]);
        image.bytes[kBlockSize + i] = static_cast<unsigned char>(Marker()[i]);
    }
    return image;
}

} // namespace

// Not const, so it lies in the initialised writable data, byte for byte, once.
extern BrandingImage g_brandingImage;
BrandingImage g_brandingImage = InitialImage();

namespace {

// Read through a volatile pointer: the compiler must load it at run time and cannot
// assume it still points at the initial bytes, so it folds nothing from them.
const unsigned char* volatile g_blockReference = g_brandingImage.bytes;

std::uint32_t ReadLittleEndian32(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8
        | static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::int32_t ReadSigned32(const unsigned char* bytes)
{
    const std::uint32_t raw = ReadLittleEndian32(bytes);
    // Two's complement without implementation-defined conversion.
    return raw <= 0x7fffffffu ? static_cast<std::int32_t>(raw) : -static_cast<std::int32_t>(~raw) - 1;
}

} // namespace

const unsigned char* BlockBytes()
{
    return g_blockReference;
}

std::string PartnerLinkFromBlock(const unsigned char* block)
{
    const std::uint32_t useMakerLinks = ReadLittleEndian32(block + kUseMakerLinksOffset);
    const std::int32_t partnerId = ReadSigned32(block + kPartnerIdOffset);

    if (useMakerLinks != 0)
        return kDefaultPartnerLink;

    // An address that fills the field without a terminating zero is taken as those 800
    // bytes: nothing past the field is read.
    const unsigned char* address = block + kPartnerAddressOffset;
    const void* zero = std::memchr(address, 0, kPartnerAddressSize);
    const std::size_t length = zero
        ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - address)
        : kPartnerAddressSize;
    if (length > 0)
        return std::string(reinterpret_cast<const char*>(address), length);

    if (partnerId != 0) {
        const std::string pattern = kPartnerPattern;
        const std::size_t slot = pattern.find("%d");
        return pattern.substr(0, slot) + std::to_string(partnerId) + pattern.substr(slot + 2);
    }
    return kDefaultPartnerLink;
}

} // namespace linkveil::branding
