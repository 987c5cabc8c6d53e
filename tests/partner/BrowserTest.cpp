/*
 * Runs OpenInBrowser over four rows that cross the opener's answer with the showFailure flag. In
 * every row the address reaches the opener once and unchanged, and the return value equals the
 * opener's answer. A message is recorded only when the opener refused and showFailure was set.
 */
#include "partner/Partner.h"
#include "partner/RecordingOpener.h"
#include "support/RecordingReporter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace linkveil;

namespace {

// The reporter's transcript puts "error: " before this text, and the address and a newline follow
// it.
const std::string kPattern
    = "Unable to activate your Internet browser\n\nPlease activate your browser and enter the address:\n\n";

struct LaunchCase
{
    const char* name;
    bool accepted;
    bool showFailure;
    bool expectMessage;
};

class OpenInBrowserCase : public ::testing::TestWithParam<LaunchCase>
{
};

TEST_P(OpenInBrowserCase, handsOverAndReports)
{
    const LaunchCase& row = GetParam();
    // No scheme added, nothing trimmed or escaped, percent signs taken as text.
    const std::string address = "www.reseller.example/a b?x=\"1\"&y=%s%d";
    linkveil::testing::RecordingOpener opener(row.accepted);
    linkveil::testing::RecordingReporter reporter;
    EXPECT_EQ(OpenInBrowser(address, row.showFailure, opener, reporter), row.accepted);
    // The opener is called even in rows where it refuses, so its record is checked in every row.
    EXPECT_EQ(opener.opened, std::vector<std::string> {address});
    if (row.expectMessage)
        EXPECT_EQ(reporter.transcript(), "error: " + kPattern + address + "\n");
    else
        EXPECT_EQ(reporter.transcript(), "");
}

INSTANTIATE_TEST_SUITE_P(Table, OpenInBrowserCase,
                         ::testing::Values(LaunchCase {"acceptedQuiet", true, false, false},
                                           LaunchCase {"acceptedNeverComplains", true, true, false},
                                           LaunchCase {"refusedShown", false, true, true},
                                           LaunchCase {"refusedQuiet", false, false, false}),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
