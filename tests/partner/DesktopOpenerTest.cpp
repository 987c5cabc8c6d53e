#include "partner/DesktopOpener.h"

#include "support/StandInOpener.h"

#include <QUrl>
#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace linkveil;
using linkveil::testing::StandInOpener;

namespace {

struct AddressCase
{
    const char* name;
    std::string address;
    bool localFile;
    std::string handedOver; // what the platform's opener is given on its command line
};

class UrlForAddressCase : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(UrlForAddressCase, keepsTheAddressAsItIs)
{
    const AddressCase& row = GetParam();
    const QUrl url = UrlForAddress(row.address);
    EXPECT_TRUE(url.isValid());
    EXPECT_EQ(url.isLocalFile(), row.localFile);
    if (row.localFile) {
        EXPECT_EQ(url.toLocalFile().toStdString(), row.address);
    }
    EXPECT_EQ(url.toEncoded().toStdString(), row.handedOver);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlForAddressCase,
    ::testing::Values(AddressCase {"defaultLink", "http://www.quorvane.example/linkveil/", false,
                                   "http://www.quorvane.example/linkveil/"},
                      AddressCase {"patternLink", "http://www.ambergate.example/affiliates/t.php?rid=-7",
                                   false, "http://www.ambergate.example/affiliates/t.php?rid=-7"},
                      // No scheme is added to an address stored without one.
                      AddressCase {"withoutScheme", "www.reseller.example", false, "www.reseller.example"},
                      AddressCase {"queryWithAmpersand", "http://www.reseller.example/join?ref=1&x=2", false,
                                   "http://www.reseller.example/join?ref=1&x=2"},
                      // Bytes that are no text in any encoding reach the browser as those bytes.
                      AddressCase {"highBytes", "http://www.reseller.example/\xff\xfe?a=\xe9", false,
                                   "http://www.reseller.example/%FF%FE?a=%E9"},
                      AddressCase {"utf8Text", "http://www.reseller.example/caf\xc3\xa9", false,
                                   "http://www.reseller.example/caf%C3%A9"},
                      AddressCase {"controlBytes", "http://www.reseller.example/a\tb\x01", false,
                                   "http://www.reseller.example/a%09b%01"},
                      AddressCase {"blanksAndQuotes", "http://www.reseller.example/a b?q=\"x\"", false,
                                   "http://www.reseller.example/a%20b?q=%22x%22"},
                      AddressCase {"helpPage", "/run/user/0/temp_linkveil_help.html", true,
                                   "file:///run/user/0/temp_linkveil_help.html"},
                      // A blank cannot stand in an address on a command line: it is carried encoded.
                      AddressCase {"helpPageInFolderWithBlank", "/tmp/my files/temp_linkveil_help.html", true,
                                   "file:///tmp/my%20files/temp_linkveil_help.html"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

struct OpenerCase
{
    const char* name;
    StandInOpener::Behaviour behaviour;
    std::chrono::milliseconds patience;
    bool accepted;
};

class XdgOpenCase : public ::testing::TestWithParam<OpenerCase>
{
};

// xdg-open itself is run and its exit status decides; one that is still running when the
// opener stops waiting has started the browser and counts as accepted.
TEST_P(XdgOpenCase, exitStatusDecides)
{
    const OpenerCase& row = GetParam();
    const StandInOpener xdgOpen(row.behaviour);
    DesktopOpener opener(row.patience);
    const std::string address = "http://www.reseller.example/join?ref=1&x=2";
    EXPECT_EQ(opener.open(address), row.accepted);
    // A stand-in still running may not have written its record yet.
    for (int i = 0; i < 600 && xdgOpen.opened().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(xdgOpen.opened(), std::vector<std::string> {address});
}

// A stand-in that ends is waited for as long as it takes, so a loaded machine cannot turn a
// failure into "still running".
constexpr std::chrono::milliseconds kUntilItEnds = std::chrono::minutes(2);

INSTANTIATE_TEST_SUITE_P(
    Table, XdgOpenCase,
    ::testing::Values(OpenerCase {"succeeds", StandInOpener::Behaviour::Succeeds, kUntilItEnds, true},
                      OpenerCase {"failsWithoutBrowser", StandInOpener::Behaviour::Fails, kUntilItEnds,
                                  false},
                      OpenerCase {"keepsRunningWithTheBrowser", StandInOpener::Behaviour::KeepsRunning,
                                  std::chrono::milliseconds(200), true}),
    [](const ::testing::TestParamInfo<OpenerCase>& info) { return std::string(info.param.name); });

TEST(XdgOpen, helpPageIsHandedOverAsFileAddress)
{
    const StandInOpener xdgOpen(StandInOpener::Behaviour::Succeeds);
    DesktopOpener opener(kUntilItEnds);
    EXPECT_TRUE(opener.open("/tmp/my files/temp_linkveil_help.html"));
    EXPECT_EQ(xdgOpen.opened(), std::vector<std::string> {"file:///tmp/my%20files/temp_linkveil_help.html"});
}

} // namespace
