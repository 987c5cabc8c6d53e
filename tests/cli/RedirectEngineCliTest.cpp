// linkveil-cli with a redirect folder on a page whose affiliate link leads off the site:
// the link, the redirect page and the map, and a second run that changes nothing.

#include "CliRun.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <string>

namespace linkveil {
namespace {

using testing::CliRun;
using testing::RunCli;
using testing::TempTree;

TEST(CliRedirect, LinkLeadsToARedirectPageNamedByVerbose)
{
    TempTree tree;
    tree.file("index.htm", "<p><a href=\"http://shop.example/buy.php?id=1\">Buy</a></p>\n");
    const std::string name = "shop-example-e89c87f10b.html";

    const CliRun run = RunCli({"--verbose", "--redirect-folder", "go", tree.path("index.htm")});

    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out,
              tree.path("go/" + name) + ": redirect page written\n" + tree.path("go/linkveil-map.tsv")
                  + ": redirect map written\n" + tree.path("index.htm") + ": 1 update made\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(tree.read("index.htm"),
              "<p><a href=\"go/" + name
                  + "\" data-lv-redirect onMouseOver=\"window.status='http://shop.example';return true;\" "
                    "onMouseOut=\"window.status=' ';return true;\">Buy</a></p>\n");
    EXPECT_EQ(tree.read("go/linkveil-map.tsv").substr(tree.read("go/linkveil-map.tsv").find('\n') + 1),
              name + "\thttp://shop.example/buy.php?id=1\n");

    const CliRun again = RunCli({"--verbose", "--redirect-folder", "go", tree.path("index.htm")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, tree.path("index.htm") + ": No updates made\n");
}

} // namespace
} // namespace linkveil
