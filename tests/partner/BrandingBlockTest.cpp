#include "partner/BrandingBlock.h"

#include "partner/Partner.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <string>

using namespace linkveil;
using namespace linkveil::branding;

namespace {

const std::string kMarker = "kqgda[iv164pzzmhqtkd27061c5148qhgwxvaj51pkylo6ufbxmevz2c7021";

// A block of exactly kBlockSize bytes on the heap, so a read past its end is a read past
// an allocation (the sanitizer build catches it).
class Block
{
public:
    Block()
        : m_bytes(new unsigned char[kBlockSize])
    {
        std::memset(m_bytes.get(), 0, kBlockSize);
        std::memcpy(m_bytes.get(), kMarker.data(), kMarkerSize);
    }
    unsigned char* data() { return m_bytes.get(); }

    Block& useMakerLinks(std::uint32_t value) { return put32(kUseMakerLinksOffset, value); }
    Block& partnerId(std::int32_t value)
    {
        return put32(kPartnerIdOffset, static_cast<std::uint32_t>(value));
    }
    Block& partnerAddress(const std::string& text)
    {
        std::memset(m_bytes.get() + kPartnerAddressOffset, 0, kPartnerAddressSize);
        std::memcpy(m_bytes.get() + kPartnerAddressOffset, text.data(),
                    std::min(text.size(), kPartnerAddressSize));
        return *this;
    }
    // Fields the outcome never depends on.
    Block& junkInUnusedFields()
    {
        std::memset(m_bytes.get() + kReservedOffset, 0xA5, kReservedSize);
        std::memset(m_bytes.get() + kExtraText1Offset, 'x', kExtraText1Size);
        std::memset(m_bytes.get() + kExtraText2Offset, 'y', kExtraText2Size);
        return *this;
    }

private:
    Block& put32(std::size_t offset, std::uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes[offset + i] = static_cast<unsigned char>(value >> (8 * i));
        return *this;
    }
    std::unique_ptr<unsigned char[]> m_bytes;
};

std::string PatternWith(const std::string& number)
{
    return "http://www.ambergate.example/affiliates/t.php?rid=" + number;
}

struct OutcomeCase
{
    const char* name;
    std::uint32_t useMakerLinks;
    std::string partnerAddress;
    std::int32_t partnerId;
    std::string expected;
};

class PartnerLinkOutcome : public ::testing::TestWithParam<OutcomeCase>
{
};

TEST_P(PartnerLinkOutcome, followsTheTable)
{
    const OutcomeCase& row = GetParam();
    for (const bool junk : {false, true}) {
        Block block;
        block.useMakerLinks(row.useMakerLinks).partnerId(row.partnerId).partnerAddress(row.partnerAddress);
        if (junk)
            block.junkInUnusedFields();
        EXPECT_EQ(PartnerLinkFromBlock(block.data()), row.expected)
            << (junk ? "with junk in unused fields" : "");
    }
}

const std::string k799(799, 'a');

INSTANTIATE_TEST_SUITE_P(
    Table, PartnerLinkOutcome,
    ::testing::Values(OutcomeCase {"allZero", 0, "", 0, kDefaultPartnerLink},
                      OutcomeCase {"makerFlagBeatsAddressAndNumber", 1, "http://www.reseller.example/", 12345,
                                   kDefaultPartnerLink},
                      // Any nonzero value, also one that only the highest byte holds.
                      OutcomeCase {"makerFlagHighByteOnly", 0x01000000u, "", 77, kDefaultPartnerLink},
                      OutcomeCase {"addressWinsOverNumber", 0, "http://www.reseller.example", 12345,
                                   "http://www.reseller.example"},
                      OutcomeCase {"numberIntoPattern", 0, "", 12345, PatternWith("12345")},
                      OutcomeCase {"negativeNumber", 0, "", -7, PatternWith("-7")},
                      OutcomeCase {"smallestNumber", 0, "", INT32_MIN, PatternWith("-2147483648")},
                      OutcomeCase {"largestNumber", 0, "", INT32_MAX, PatternWith("2147483647")},
                      OutcomeCase {"addressWithoutScheme", 0, "www.reseller.example", 0,
                                   "www.reseller.example"},
                      // Taken exactly as stored: no trimming, no check of its form.
                      OutcomeCase {"addressWithBlanksAndQuotes", 0, " a\"b <c> 100% ", 0, " a\"b <c> 100% "},
                      OutcomeCase {"address799", 0, k799, 5, k799}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

TEST(PartnerLinkFromBlock, numbersAreLittleEndian)
{
    Block block;
    const unsigned char id[4] = {0x39, 0x30, 0x00, 0x00}; // 12345
    std::memcpy(block.data() + kPartnerIdOffset, id, 4);
    EXPECT_EQ(PartnerLinkFromBlock(block.data()), PatternWith("12345"));
    const unsigned char minusSeven[4] = {0xF9, 0xFF, 0xFF, 0xFF};
    std::memcpy(block.data() + kPartnerIdOffset, minusSeven, 4);
    EXPECT_EQ(PartnerLinkFromBlock(block.data()), PatternWith("-7"));
}

TEST(PartnerLinkFromBlock, addressFillingTheFieldIsTakenAsItsBytesOnly)
{
    // The last field ends with the block: a search for a zero past it would read beyond the
    // allocation.
    Block block;
    std::memset(block.data() + kPartnerAddressOffset, 'z', kPartnerAddressSize);
    EXPECT_EQ(PartnerLinkFromBlock(block.data()), std::string(kPartnerAddressSize, 'z'));
}

TEST(PartnerLinkFromBlock, addressEndsAtItsFirstZero)
{
    Block block;
    block.partnerAddress("http://www.reseller.example/");
    block.data()[kPartnerAddressOffset + 40] = 'q'; // after the zero: not part of it
    EXPECT_EQ(PartnerLinkFromBlock(block.data()), "http://www.reseller.example/");
}

// Whatever an outside tool leaves in the block, the result is one of the three outcomes,
// built from the fields alone.
TEST(PartnerLinkFromBlock, randomBlocksGiveOneOfTheOutcomes)
{
    std::mt19937 random(20240611u);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> shape(0, 3);
    for (int round = 0; round < 5000; ++round) {
        Block block;
        for (std::size_t i = kMarkerSize; i < kBlockSize; ++i)
            block.data()[i] = static_cast<unsigned char>(byte(random));
        // Make the rarer rows likely too: a clear flag, an empty or unterminated address.
        switch (shape(random)) {
        case 0:
            block.useMakerLinks(0);
            block.data()[kPartnerAddressOffset] = 0;
            break;
        case 1:
            block.useMakerLinks(0);
            for (std::size_t i = 0; i < kPartnerAddressSize; ++i)
                block.data()[kPartnerAddressOffset + i] |= 1;
            break;
        case 2:
            block.useMakerLinks(0);
            break;
        default:
            break;
        }
        const unsigned char* b = block.data();
        std::uint32_t flag = 0;
        std::int32_t id = 0;
        std::memcpy(&flag, b + kUseMakerLinksOffset, 4); // this machine is little-endian
        std::memcpy(&id, b + kPartnerIdOffset, 4);
        const char* address = reinterpret_cast<const char*>(b + kPartnerAddressOffset);
        const std::string stored(address, strnlen(address, kPartnerAddressSize));

        const std::string link = PartnerLinkFromBlock(b);
        std::string expected;
        if (flag != 0)
            expected = kDefaultPartnerLink;
        else if (!stored.empty())
            expected = stored;
        else if (id != 0)
            expected = PatternWith(std::to_string(id));
        else
            expected = kDefaultPartnerLink;
        ASSERT_EQ(link, expected) << "round " << round;
        ASSERT_LE(link.size(), kPartnerAddressSize);
    }
}

TEST(BrandingBlockInProgram, holdsTheMarkerZerosAndTrailer)
{
    const unsigned char* block = BlockBytes();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block), kMarkerSize), kMarker);
    for (std::size_t i = kMarkerSize; i < kBlockSize; ++i)
        ASSERT_EQ(block[i], 0) << "offset " << i;
    // The trailer lies directly after the block in the same object.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block + kBlockSize), kMarkerSize), kMarker);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(block[kBlockSize + kMarkerSize + i], 0);
}

// The link and the program's own block are the process's: every case starts from the
// program's start-up state and leaves it so, in whatever order and however often the
// cases run. (Named after the suite; the link itself is linkveil::PartnerLink().)
class PartnerLink : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetPartnerLink();
        std::memcpy(m_savedBlock, BlockBytes(), kBlockSize);
    }
    void TearDown() override
    {
        std::memcpy(WritableBlock(), m_savedBlock, kBlockSize);
        ResetPartnerLink();
    }
    // The block is writable data: a branding tool's edit of the file shows up here as an
    // edit in memory.
    static unsigned char* WritableBlock() { return const_cast<unsigned char*>(BlockBytes()); }

private:
    unsigned char m_savedBlock[kBlockSize] = {};
};

TEST_F(PartnerLink, isEmptyUntilInitialisedThenTheDefault)
{
    EXPECT_EQ(linkveil::PartnerLink(), "");
    InitPartnerLink();
    EXPECT_EQ(linkveil::PartnerLink(), kDefaultPartnerLink);
    ResetPartnerLink();
    EXPECT_EQ(linkveil::PartnerLink(), "");
}

TEST_F(PartnerLink, readsTheBlockAtRunTimeNotAsConstants)
{
    // The link must follow an edit of the block, not constants taken at build time.
    unsigned char* block = WritableBlock();
    const std::string address = "http://www.reseller.example/start";
    std::memcpy(block + kPartnerAddressOffset, address.c_str(), address.size() + 1);
    InitPartnerLink();
    EXPECT_EQ(linkveil::PartnerLink(), address);

    block[kPartnerAddressOffset] = 0;
    block[kPartnerIdOffset] = 42;
    InitPartnerLink();
    EXPECT_EQ(linkveil::PartnerLink(), PatternWith("42"));

    block[kUseMakerLinksOffset + 3] = 1;
    InitPartnerLink();
    EXPECT_EQ(linkveil::PartnerLink(), kDefaultPartnerLink);
}

TEST(PartnerAddresses, areOursUnderTheReservedDomain)
{
    for (const std::string& address : {std::string(kDefaultPartnerLink), std::string(kPartnerPattern)}) {
        EXPECT_EQ(address.rfind("http://", 0), 0u) << address;
        const std::string host = address.substr(7, address.find('/', 7) - 7);
        EXPECT_TRUE(host.size() > 8 && host.compare(host.size() - 8, 8, ".example") == 0) << host;
    }
    const std::string pattern = kPartnerPattern;
    EXPECT_EQ(pattern.substr(pattern.find('/', 7)), "/affiliates/t.php?rid=%d");
}

} // namespace
