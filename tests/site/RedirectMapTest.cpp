// The redirect map: its text, every byte of an address back from it, damaged maps refused
// with the line named, and names that stay the same or take more digits.

#include "site/RedirectMap.h"

#include "site/Sha256.h"

#include <gtest/gtest.h>
#include <ostream>
#include <string>

namespace linkveil {
namespace {

// The header line that Text() puts first, pinned here byte for byte; each doubled backslash in the
// literal is a single backslash in the file. Other tests build their expected map text from it.
const std::string kHeader
    = "# Linkveil redirect pages: one line per page, its file name, a tab, and the address it "
      "leads to as written in the page (\\\\ \\t \\n \\r \\xHH for backslash, tab, line "
      "breaks and control bytes)\n";

const std::string kShop = "https://shop.example/item.php?id=7&amp;ref=42";
// The host with its dots turned into dashes, a dash, the first ten hex digits of Sha256Hex(kShop)
// and ".html", the same pattern the zeta name spells out below.
const std::string kShopName = "shop-example-7df18d1dcd.html";

TEST(RedirectMap, TextIsHeaderThenSortedLines)
{
    // Zeta is added first, yet Text() lists the shop line first, so lines come out sorted rather
    // than in insertion order.
    RedirectMap map;
    EXPECT_EQ(map.NameFor("https://zeta.example/?a=1\tb\\c"),
              "zeta-example-" + Sha256Hex("https://zeta.example/?a=1\tb\\c").substr(0, 10) + ".html");
    EXPECT_EQ(map.NameFor(kShop), kShopName);
    EXPECT_EQ(map.Text(),
              kHeader + kShopName + "\t" + kShop + "\n" + "zeta-example-"
                  + Sha256Hex("https://zeta.example/?a=1\tb\\c").substr(0, 10)
                  + ".html\thttps://zeta.example/?a=1\\tb\\\\c\n");
}

TEST(RedirectMap, EscapesOnlyWhatCouldBreakALine)
{
    // Backslash, tab, LF and CR get short escapes, and 0x01, 0x1F and 0x7F get \xHH with
    // upper-case digits, while 0x80, 0xFF, space, quotes and # pass through unchanged.
    EXPECT_EQ(EscapeMapField(std::string("a\\b\tc\nd\re\x01\x1F\x7F\x80\xFF \"'#", 18)),
              "a\\\\b\\tc\\nd\\re\\x01\\x1F\\x7F\x80\xFF \"'#");
    // Reading accepts hex digits of either case.
    EXPECT_EQ(UnescapeMapField("\\x0a\\x0A\\x7f"), std::string("\n\n\x7F"));
}

// Every byte value comes back as it went in, whatever surrounds it.
TEST(RedirectMap, EveryByteComesBack)
{
    // All 256 byte values, including NUL and the map's own escape characters.
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += static_cast<char>(byte);
    RedirectMap map;
    std::vector<std::string> addresses;
    // The literal text \x41 after each byte must come back as those four characters and must not
    // merge with an escaped byte before it.
    for (int byte = 0; byte < 256; ++byte)
        addresses.push_back("https://a.example/?q=" + std::string(1, static_cast<char>(byte)) + "\\x41");
    addresses.push_back("https://a.example/?q=" + all);
    addresses.push_back("//a.example/" + all + all);
    // Each address starts with https: or //, so each one must get a name.
    for (const std::string& address : addresses)
        ASSERT_TRUE(map.NameFor(address));

    RedirectMap back;
    std::string problem;
    ASSERT_TRUE(back.Parse(map.Text(), problem)) << problem;
    EXPECT_EQ(back.entries(), map.entries());
    // The 256 single-byte addresses plus the two long ones make 258 entries, so no two addresses
    // shared a name. Writing the parsed map out again gives the same bytes.
    EXPECT_EQ(back.entries().size(), addresses.size());
    EXPECT_EQ(back.Text(), map.Text());
}

TEST(RedirectMap, ReadsCommentsBlankLinesAndCrLf)
{
    RedirectMap map;
    std::string problem;
    // A comment, a blank line, CRLF endings, an empty line ending in a bare line feed and a last
    // comment with no line break are all skipped, leaving one entry.
    ASSERT_TRUE(map.Parse("# mine\r\n\r\n" + kShopName + "\t" + kShop + "\r\n\n# end", problem)) << problem;
    ASSERT_EQ(map.entries().size(), 1u);
    // The CR of the line ending is not kept in the address, and a name the map does not hold gives
    // a null pointer.
    EXPECT_EQ(*map.AddressOf(kShopName), kShop);
    EXPECT_EQ(map.AddressOf("other-0123456789.html"), nullptr);
}

// A page name the map already gives an address is kept for it on later runs, whatever it is.
TEST(RedirectMap, GivesAnAddressTheNameItHas)
{
    RedirectMap map;
    std::string problem;
    // This name fits the name rules but is not the one NameFor would compute for kShop.
    ASSERT_TRUE(map.Parse("renamed-by-hand-0000000000.html\t" + kShop + "\n", problem)) << problem;
    // NameFor returns the name the address already has and adds no entry.
    EXPECT_EQ(map.NameFor(kShop), "renamed-by-hand-0000000000.html");
    EXPECT_EQ(map.entries().size(), 1u);
}

TEST(RedirectMap, SameAddressSameName)
{
    RedirectMap map;
    EXPECT_EQ(map.NameFor(kShop), kShopName);
    EXPECT_EQ(map.NameFor(kShop), kShopName);
    RedirectMap other;
    // A fresh map gives the same name, so the name depends only on the address. Asking twice
    // stores the address only once.
    EXPECT_EQ(other.NameFor(kShop), kShopName);
    EXPECT_EQ(map.entries().size(), 1u);
}

TEST(RedirectMap, GivesNoNameToAddressesThatStayOnTheSite)
{
    RedirectMap map;
    // Relative and root-relative addresses get no name, and nothing is stored for them.
    EXPECT_EQ(map.NameFor("go.php?id=1"), std::nullopt);
    EXPECT_EQ(map.NameFor("/out?x=1"), std::nullopt);
    EXPECT_TRUE(map.entries().empty());
}

struct CollisionCase
{
    const char* name;
    int taken; // names of kShop's host and hash with 10, 11, ... digits already in the map
    std::optional<std::string> expected;
};

// Lets the test output show the row's name.
void PrintTo(const CollisionCase& row, std::ostream* os)
{
    *os << row.name;
}

class RedirectNameCollisions : public ::testing::TestWithParam<CollisionCase>
{
};

TEST_P(RedirectNameCollisions, TakeMoreDigits)
{
    const CollisionCase& c = GetParam();
    const std::string hash = Sha256Hex(kShop);
    std::string text;
    // Fills the names of kShop's host with 10 up to 9 + taken digits of its hash, each one given
    // to some other address.
    for (int i = 0; i < c.taken; ++i)
        text += "shop-example-" + hash.substr(0, 10 + i)
            + ".html\thttps://other.example/?n=" + std::to_string(i) + "\n";
    RedirectMap map;
    std::string problem;
    ASSERT_TRUE(map.Parse(text, problem)) << problem;
    // The first free length wins: with taken 1 the name has 11 digits. An entry is added only when
    // a name was given.
    EXPECT_EQ(map.NameFor(kShop), c.expected);
    EXPECT_EQ(map.entries().size(), static_cast<std::size_t>(c.taken) + (c.expected ? 1 : 0));
}

// A SHA-256 hex string has 64 digits. So taken 54 fills lengths 10 to 63 and leaves only the whole
// hash, and taken 55 fills 10 to 64 and leaves no name at all.
INSTANTIATE_TEST_SUITE_P(CraftedMaps, RedirectNameCollisions,
                         ::testing::Values(CollisionCase {"TenTaken", 1, "shop-example-7df18d1dcd5.html"},
                                           CollisionCase {"TenAndElevenTaken", 2,
                                                          "shop-example-7df18d1dcd52.html"},
                                           CollisionCase {"AllButTheWholeHashTaken", 54,
                                                          "shop-example-" + Sha256Hex(kShop) + ".html"},
                                           CollisionCase {"EveryLengthTaken", 55, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

struct DamageCase
{
    const char* name;
    std::string text;
    std::string problem;
};

void PrintTo(const DamageCase& row, std::ostream* os)
{
    *os << row.name;
}

class DamagedRedirectMaps : public ::testing::TestWithParam<DamageCase>
{
};

// Parse fails with exactly this message and keeps none of the good lines that came before the
// damage.
TEST_P(DamagedRedirectMaps, AreRefusedWithTheLine)
{
    RedirectMap map;
    std::string problem;
    EXPECT_FALSE(map.Parse(GetParam().text, problem));
    EXPECT_EQ(problem, GetParam().problem);
    EXPECT_TRUE(map.entries().empty()) << "nothing of a damaged map is used";
}

const std::string kGood = kShopName + "\t" + kShop + "\n";

INSTANTIATE_TEST_SUITE_P(
    Maps, DamagedRedirectMaps,
    ::testing::Values(
        DamageCase {"NoTab", kHeader + kGood + "shop-example-0123456789.html https://a.example/\n",
                    "line 3: no tab between the file name and the address"},
        DamageCase {"NameWithFolder", "../index-0123456789.html\thttps://a.example/\n",
                    "line 1: \"../index-0123456789.html\" is not the name of a redirect page"},
        DamageCase {"NameWithoutHash", "index.html\thttps://a.example/\n",
                    "line 1: \"index.html\" is not the name of a redirect page"},
        DamageCase {"NameUpperCase", "Shop-0123456789.html\thttps://a.example/\n",
                    "line 1: \"Shop-0123456789.html\" is not the name of a redirect page"},
        DamageCase {"HashTooShort", "shop-012345678.html\thttps://a.example/\n",
                    "line 1: \"shop-012345678.html\" is not the name of a redirect page"},
        DamageCase {"HashTooLong", "shop-" + std::string(65, 'a') + ".html\thttps://a.example/\n",
                    "line 1: \"shop-" + std::string(65, 'a') + ".html\" is not the name of a redirect page"},
        DamageCase {"HostTooLong", std::string(41, 'a') + "-0123456789.html\thttps://a.example/\n",
                    "line 1: \"" + std::string(41, 'a')
                        + "-0123456789.html\" is not the name of a redirect page"},
        DamageCase {"OtherExtension", "shop-0123456789.php\thttps://a.example/\n",
                    "line 1: \"shop-0123456789.php\" is not the name of a redirect page"},
        DamageCase {"ControlByteInName", "sh\x1Bop-0123456789.html\thttps://a.example/\n",
                    "line 1: \"sh\\x1Bop-0123456789.html\" is not the name of a redirect page"},
        DamageCase {"UnknownEscape", "shop-0123456789.html\thttps://a.example/\\q\n",
                    "line 1: the address holds a raw tab or control byte or an unknown escape"},
        DamageCase {"BackslashAtTheEnd", "shop-0123456789.html\thttps://a.example/\\\n",
                    "line 1: the address holds a raw tab or control byte or an unknown escape"},
        DamageCase {"ShortHexEscape", "shop-0123456789.html\thttps://a.example/\\x4\n",
                    "line 1: the address holds a raw tab or control byte or an unknown escape"},
        DamageCase {"SecondTab", "shop-0123456789.html\thttps://a.example/\tx\n",
                    "line 1: the address holds a raw tab or control byte or an unknown escape"},
        DamageCase {"RawControlByte", "shop-0123456789.html\thttps://a.example/\x01\n",
                    "line 1: the address holds a raw tab or control byte or an unknown escape"},
        DamageCase {"AddressStaysOnTheSite", "shop-0123456789.html\tgo.php?id=1\n",
                    "line 1: the address does not start with http:, https: or //"},
        DamageCase {"ScriptAddress", "shop-0123456789.html\tjavascript:alert(1)\n",
                    "line 1: the address does not start with http:, https: or //"},
        DamageCase {"EmptyAddress", "shop-0123456789.html\t\n",
                    "line 1: the address does not start with http:, https: or //"},
        DamageCase {"NameTwice", kGood + kShopName + "\thttps://a.example/\n",
                    "line 2: \"" + kShopName + "\" is given a second time"},
        DamageCase {"AddressTwice", kGood + "shop-0123456789.html\t" + kShop + "\n",
                    "line 2: the address of \"" + kShopName + "\" is given a second time"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace linkveil
