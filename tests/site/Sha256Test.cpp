// SHA-256 against the published example messages, the padding boundaries, and input fed in
// pieces of every size.

#include "site/Sha256.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace linkveil {
namespace {

// Each row gives the test name, the input message and the expected digest as lowercase hex, which
// is compared as text with what Sha256Hex returns.
struct DigestCase
{
    const char* name;
    std::string message;
    const char* digest;
};

// Googletest calls this overload to print a parameter in failure output, so a failing row shows
// only its name instead of its message, which for MillionA is a million bytes.
void PrintTo(const DigestCase& row, std::ostream* os)
{
    *os << row.name;
}

class Sha256Digests : public ::testing::TestWithParam<DigestCase>
{
};

TEST_P(Sha256Digests, MatchTheKnownDigest)
{
    EXPECT_EQ(Sha256Hex(GetParam().message), GetParam().digest);
}

// The padding adds at least nine bytes (0x80 and an eight-byte length), so 55 bytes fit one
// 64-byte block while 56 need two; 64 fills a block and pushes all padding into a second; 119 fits
// two blocks and 120 needs three. The last argument names each instance after its row, e.g.
// Messages/Sha256Digests.MatchTheKnownDigest/A56.
INSTANTIATE_TEST_SUITE_P(
    Messages, Sha256Digests,
    ::testing::Values(
        // The example messages of the standard's examples.
        DigestCase {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        DigestCase {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        DigestCase {"Message448Bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                    "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        DigestCase {"Message896Bits",
                    "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
                    "lmnopqrsmn"
                    "opqrstnopqrstu",
                    "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        DigestCase {"MillionA", std::string(1000000, 'a'),
                    "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // Around the end of a block, where the padding takes one block or two.
        DigestCase {"A55", std::string(55, 'a'),
                    "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        DigestCase {"A56", std::string(56, 'a'),
                    "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        DigestCase {"A57", std::string(57, 'a'),
                    "f13b2d724659eb3bf47f2dd6af1accc87b81f09f59f2b75e5c0bed6589dfe8c6"},
        DigestCase {"A63", std::string(63, 'a'),
                    "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        DigestCase {"A64", std::string(64, 'a'),
                    "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        DigestCase {"A65", std::string(65, 'a'),
                    "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
        DigestCase {"A119", std::string(119, 'a'),
                    "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
        DigestCase {"A120", std::string(120, 'a'),
                    "2f3d335432c70b580af0e8e1b3674a7c020d683aa5f73aaaedfdc55af904c21c"}),
    [](const auto& info) { return std::string(info.param.name); });

// The digest does not depend on how the message is cut into pieces.
TEST(Sha256, PiecesOfAnySizeGiveTheWholeDigest)
{
    std::string message;
    // Three hundred bytes of varied values, including ones above 0x7F, so that the data is not all
    // one repeated byte.
    for (int i = 0; i < 300; ++i)
        message += static_cast<char>(i * 37 + 11);
    const std::string whole = Sha256Hex(message);
    // Piece sizes 1 to 130 cover pieces smaller than, equal to and larger than one block and two
    // blocks: size 64 hands over whole blocks, while size 65 leaves one byte more each time.
    for (std::size_t piece = 1; piece <= 130; ++piece) {
        Sha256 hash;
        // substr shortens the last piece to what is left, so piece 130 over 300 bytes gives pieces
        // of 130, 130 and 40.
        for (std::size_t at = 0; at < message.size(); at += piece)
            hash.Update(std::string_view(message).substr(at, piece));
        std::string hex;
        // Finish returns raw bytes, so they are turned into lowercase hex here, high nibble first,
        // to compare with the string Sha256Hex gives.
        for (const std::uint8_t byte : hash.Finish()) {
            static constexpr char kHex[] = "0123456789abcdef";
            hex += kHex[byte >> 4];
            hex += kHex[byte & 0x0F];
        }
        EXPECT_EQ(hex, whole) << "pieces of " << piece;
    }
}

} // namespace
} // namespace linkveil
