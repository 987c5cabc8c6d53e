#include "partner/DesktopOpener.h"

#include <QUrl>
#include <gtest/gtest.h>
#include <string>

using namespace linkveil;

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

} // namespace
