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
                      AddressCase {"helpPage", "/run/user/0/temp_linkveil_help.html", true,
                                   "file:///run/user/0/temp_linkveil_help.html"},
                      // A blank cannot stand in an address on a command line: it is carried encoded.
                      AddressCase {"helpPageInFolderWithBlank", "/tmp/my files/temp_linkveil_help.html", true,
                                   "file:///tmp/my%20files/temp_linkveil_help.html"}),
    [](const ::testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

} // namespace
