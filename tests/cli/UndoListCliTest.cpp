// linkveil-cli --undo and --list on a small site processed by linkveil-cli itself: what they
// print, what they leave on disk, their exit status; and the JSON text of odd bytes.

#include "CliRun.h"
#include "cli/Listing.h"
#include "site/RedirectText.h"
#include "support/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace linkveil {
namespace {

using testing::CliRun;
using testing::CliStderr;
using testing::CliStdout;
using testing::RunCli;
using testing::TempTree;

const std::string kShop = "https://shop.example/item.php?id=7";
const std::string kCdn = "//cdn.example/a?b=1";
const std::string kIndex = "<html><body>\n"
                           "<a href=\""
    + kShop
    + "\">Buy</a>\n"
      "<a href='"
    + kCdn
    + "'>CDN</a>\n"
      "<a href=\"about.htm\">About</a>\n"
      "</body></html>\n";
const std::string kSub = "<p>\n<a href=\"../buy.php?id=1\">Buy</a></p>\n";
const std::string kAbout = "<p>No links</p>\n";

// Three pages: one with links, one without, and one in a subfolder. Every case starts from them,
// so any change on disk shows up in a snapshot.
void MakeSite(const TempTree& tree)
{
    tree.file("index.htm", kIndex);
    tree.file("about.htm", kAbout);
    tree.file("sub/page.htm", kSub);
}

// Turns "{shop}" and "{cdn}" into the redirect page names of kShop and kCdn. It then hands the
// text to testing::FillFolder with the tree's root, which fills in "{}".
std::string Fill(std::string text, const TempTree& tree)
{
    const std::string shop = RedirectFileName(kShop);
    const std::string cdn = RedirectFileName(kCdn);
    for (const auto& [from, to] : {std::pair<std::string, std::string> {"{shop}", shop}, {"{cdn}", cdn}}) {
        // The search starts again from the front after each replacement, so every occurrence is
        // replaced, not just the first.
        for (std::size_t at; (at = text.find(from)) != std::string::npos;)
            text.replace(at, from.size(), to);
    }
    // Every path in the result keeps "/" as written. Only FillListing turns the listed paths into
    // the system's form.
    return testing::FillFolder(text, tree.root());
}

// A listing as expected, its paths in the system's form: in a TSV row the first field, in
// JSON the "page" values (escaped there as JSON escapes them). Addresses keep their "/".
std::string FillListing(const std::string& text, const TempTree& tree)
{
#ifdef _WIN32
    // In JSON only the value after this key is a path. Its closing quote ends it.
    const std::string jsonPage = "\"page\": \"";
    std::string filled;
    std::size_t lineStart = 0;
    while (lineStart < text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        // lineEnd keeps the newline in the line, so lines join back byte for byte. A last line
        // with no newline runs to the end of the text.
        lineEnd = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
        std::string line = text.substr(lineStart, lineEnd - lineStart);
        const std::size_t json = line.find(jsonPage);
        const bool isJson = json != std::string::npos;
        const std::size_t from = isJson ? json + jsonPage.size() : 0;
        const std::size_t to = isJson ? line.find('"', from) : line.find('\t');
        // The TSV header row starts with "page\t" and is copied unchanged. So is a line with no
        // tab and no "page" key, such as most JSON lines, because there to is npos.
        if (to != std::string::npos && (isJson || line.rfind("page\t", 0) != 0)) {
            std::string path = line.substr(from, to - from);
            std::string native;
            for (const char c : path) {
                // In JSON a backslash must itself be escaped, so "/" becomes two backslash
                // characters there and one in TSV. "{}/odd.htm" becomes "{}\\odd.htm" in the JSON
                // text.
                if (c == '/')
                    native += isJson ? "\\\\" : "\\";
                else
                    native += c;
            }
            // The root replaces "{}" only after the slashes are converted, so its own separators
            // are not touched again. In JSON its backslashes are doubled too, so C:\t becomes
            // C:\\t.
            std::string folder = tree.root();
            if (isJson) {
                std::string escaped;
                for (const char c : folder)
                    escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
                folder = escaped;
            }
            for (std::size_t at; (at = native.find("{}")) != std::string::npos;)
                native.replace(at, 2, folder);
            line.replace(from, to - from, native);
        }
        filled += line;
        lineStart = lineEnd;
    }
    return filled;
#else
    return testing::FillFolder(text, tree.root());
#endif
}

// One row runs an optional set-up, then the undo, and checks exit status, both streams and the
// files left on disk.
struct UndoCase
{
    const char* name;
    std::vector<std::string> setUp; // the run that processes the site first; {} for none
    std::vector<std::string> arguments; // "{}": the tree's folder; {shop} {cdn}: redirect page names
    int exitCode;
    std::string out;
    std::string err;
    // What is on disk afterwards: "original", "processed" (as the set-up run left it), or
    // "page" (index.htm original, everything else as processed).
    std::string after;
};

// gtest prints a failing row by its name rather than by its fields.
void PrintTo(const UndoCase& row, std::ostream* os)
{
    *os << row.name;
}

class CliUndo : public ::testing::TestWithParam<UndoCase>
{
};

TEST_P(CliUndo, PrintsAndLeavesWhatItShould)
{
    const UndoCase& c = GetParam();
    TempTree tree;
    MakeSite(tree);
    // Taken before any set-up, this snapshot is the untouched site. After the set-up comes the
    // second snapshot; with no set-up the two are equal.
    const auto original = tree.snapshot();
    if (!c.setUp.empty()) {
        std::vector<std::string> setUp;
        for (const std::string& argument : c.setUp)
            setUp.push_back(Fill(argument, tree));
        const CliRun first = RunCli(setUp);
        // If the set-up run fails, the undo result would mean nothing, so the test stops here.
        ASSERT_EQ(first.exitCode, 0) << first.err;
    }
    const auto processed = tree.snapshot();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(Fill(argument, tree));

    const CliRun run = RunCli(arguments);

    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, Fill(c.out, tree));
    EXPECT_EQ(run.err, Fill(c.err, tree));
    // Any value of after other than "original" or "processed" is taken as "page". The expected
    // tree is then the processed one with only index.htm put back.
    if (c.after == "original") {
        EXPECT_EQ(tree.snapshot(), original);
    } else if (c.after == "processed") {
        EXPECT_EQ(tree.snapshot(), processed);
    } else {
        auto expected = processed;
        expected["index.htm"] = original.at("index.htm");
        EXPECT_EQ(tree.snapshot(), expected);
    }
}

// Every mode is on, with redirect folder "go" and redirect rules. Processing leaves two redirect
// pages, the map, _redirects and .htaccess, all of which a site-wide undo removes, along with the
// folder.
const std::vector<std::string> kAllModes = {"--site", "--short-links",    "--sponsored", "--redirect-folder",
                                            "go",     "--redirect-rules", "{}/index.htm"};

// A site-wide undo checks 3 pages and restores 3 links, removing the redirect pages, the map, the
// rules and then the folder. An undo of one page restores only its 2 links and leaves the rest
// processed. A dry run prints the same steps in the conditional and leaves the tree as processed.
INSTANTIATE_TEST_SUITE_P(
    Runs, CliUndo,
    ::testing::Values(
        UndoCase {"Site",
                  kAllModes,
                  {"--site", "--undo", "{}/index.htm"},
                  0,
                  "3 web pages checked\n3 links restored\n",
                  "",
                  "original"},
        UndoCase {"SiteNamedByItsFolder",
                  kAllModes,
                  {"--undo", "--site", "{}"},
                  0,
                  "3 web pages checked\n3 links restored\n",
                  "",
                  "original"},
        UndoCase {"SiteDefaultMode",
                  {"--site", "{}/index.htm"},
                  {"--site", "--undo", "{}/index.htm"},
                  0,
                  "3 web pages checked\n3 links restored\n",
                  "",
                  "original"},
        UndoCase {"SiteDryRunNamesWhatWouldGo",
                  kAllModes,
                  {"--site", "--undo", "--dry-run", "{}/index.htm"},
                  0,
                  "{}/index.htm: 2 links would be restored\n"
                  "{}/sub/page.htm: 1 link would be restored\n"
                  "{}/go/{cdn}: redirect page would be removed\n"
                  "{}/go/{shop}: redirect page would be removed\n"
                  "{}/go/linkveil-map.tsv: redirect map would be removed\n"
                  "{}/_redirects: redirect rules would be removed\n"
                  "{}/.htaccess: redirect rules would be removed\n"
                  "{}/go: redirect folder would be removed\n"
                  "3 web pages checked\n3 links would be restored\n",
                  "",
                  "processed"},
        UndoCase {"SiteVerbose",
                  kAllModes,
                  {"--site", "--undo", "--verbose", "{}/index.htm"},
                  0,
                  "{}/about.htm: No links restored\n"
                  "{}/index.htm: 2 links restored\n"
                  "{}/sub/page.htm: 1 link restored\n"
                  "{}/go/{cdn}: redirect page removed\n"
                  "{}/go/{shop}: redirect page removed\n"
                  "{}/go/linkveil-map.tsv: redirect map removed\n"
                  "{}/_redirects: redirect rules removed\n"
                  "{}/.htaccess: redirect rules removed\n"
                  "{}/go: redirect folder removed\n"
                  "3 web pages checked\n3 links restored\n",
                  "",
                  "original"},
        UndoCase {
            "SiteQuiet", kAllModes, {"--site", "--undo", "--quiet", "{}/index.htm"}, 0, "", "", "original"},
        UndoCase {"SiteTwiceChangesNothing",
                  {},
                  {"--site", "--undo", "{}/index.htm"},
                  0,
                  "3 web pages checked\nNo links restored\n",
                  "",
                  "original"},
        UndoCase {"OnePageLeavesTheRedirectFolder",
                  kAllModes,
                  {"--undo", "{}/index.htm"},
                  0,
                  "2 links restored\n",
                  "",
                  "page"},
        UndoCase {"OnePageVerboseNamesIt",
                  kAllModes,
                  {"--undo", "--verbose", "{}/index.htm"},
                  0,
                  "{}/index.htm: 2 links restored\n",
                  "",
                  "page"},
        UndoCase {"OnePageDryRun",
                  kAllModes,
                  {"--undo", "--dry-run", "{}/index.htm"},
                  0,
                  "{}/index.htm: 2 links would be restored\n",
                  "",
                  "processed"},
        UndoCase {"OtherFolderFoundByName",
                  {"--site", "--redirect-folder", "out", "{}/index.htm"},
                  {"--site", "--undo", "--redirect-folder", "out", "{}/index.htm"},
                  0,
                  "3 web pages checked\n3 links restored\n",
                  "",
                  "original"},
        UndoCase {"MissingPage",
                  {},
                  {"--undo", "{}/none.htm"},
                  1,
                  "",
                  "linkveil-cli: Unable to read file: {}/none.htm: No such file or directory\n",
                  "original"},
        // A folder named for undo is passed over as a run with that name passes over it.
        UndoCase {"NamedFolderIsPassedOver",
                  {},
                  {"--undo", "--site", "--redirect-folder", "sub", "{}/index.htm"},
                  0,
                  "2 web pages checked\nNo links restored\n",
                  "",
                  "original"}),
    [](const auto& info) { return std::string(info.param.name); });

// Redirect links whose map is elsewhere are left alone, and --verbose says where and why.
TEST(CliUndo, VerboseNamesAnchorsLeftAlone)
{
    TempTree tree;
    MakeSite(tree);
    // The site is processed with redirect folder "out". The undo below names no folder.
    ASSERT_EQ(RunCli({"--site", "--redirect-folder", "out", tree.path("index.htm")}).exitCode, 0);
    const CliRun run = RunCli({"--site", "--undo", "--verbose", tree.path("index.htm")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(tree.path("index.htm") + ": line 2: left alone, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(tree.path("index.htm") + ": line 3: left alone, "), std::string::npos) << run.out;
    // Unnamed, the folder is not known to be Linkveil's: its pages are checked like the others.
    EXPECT_NE(run.out.find("5 web pages checked\n1 link restored\n"), std::string::npos) << run.out;
    // The redirect page is still on disk, so the undo did not touch the unnamed folder.
    EXPECT_TRUE(tree.exists("out/" + RedirectFileName(kShop)));
}

struct ListCase
{
    const char* name;
    std::vector<std::string> setUp;
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string err;
};

void PrintTo(const ListCase& row, std::ostream* os)
{
    *os << row.name;
}

class CliList : public ::testing::TestWithParam<ListCase>
{
};

// Every row must leave the tree byte for byte as the set-up left it, however the listing turns
// out.
TEST_P(CliList, PrintsEveryLinkAndWritesNothing)
{
    const ListCase& c = GetParam();
    TempTree tree;
    MakeSite(tree);
    tree.file("odd.htm", "<a href=\"odd.php?a=\t1\n2\xFF\xC3\xA9\">Odd</a>\n");
    if (!c.setUp.empty()) {
        std::vector<std::string> setUp;
        for (const std::string& argument : c.setUp)
            setUp.push_back(Fill(argument, tree));
        ASSERT_EQ(RunCli(setUp).exitCode, 0);
    }
    const auto before = tree.snapshot();
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments)
        arguments.push_back(Fill(argument, tree));
    const CliRun run = RunCli(arguments);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_EQ(run.out, FillListing(c.out, tree));
    EXPECT_EQ(run.err, Fill(c.err, tree));
    EXPECT_EQ(tree.snapshot(), before);
}

const std::string kTsvHeader = "page\tline\tstate\tshort\tfull\n";

// In TSV the tab and newline of a value become the text \t and \n, while the 0xFF byte stays raw.
// In JSON the same byte becomes the text \xFF, whose backslash JSON doubles. The state column
// shows plain, masked, short-link or redirect for links the listing reads back.
INSTANTIATE_TEST_SUITE_P(
    Runs, CliList,
    ::testing::Values(
        ListCase {"PlainSite",
                  {},
                  {"--list", "--site", "{}/index.htm"},
                  0,
                  kTsvHeader + "{}/index.htm\t2\tplain\thttps://shop.example\t" + kShop + "\n"
                      + "{}/index.htm\t3\tplain\t//cdn.example\t" + kCdn + "\n"
                      + "{}/odd.htm\t1\tplain\todd.php\todd.php?a=\\t1\\n2\xFF\xC3\xA9\n"
                      + "{}/sub/page.htm\t2\tplain\t../buy.php\t../buy.php?id=1\n",
                  ""},
        ListCase {"ProcessedSiteWithRedirectsResolved",
                  {"--site", "--short-links", "--redirect-folder", "go", "{}/index.htm"},
                  {"--list", "--site", "{}"},
                  0,
                  kTsvHeader + "{}/index.htm\t2\tredirect\thttps://shop.example\t" + kShop + "\n"
                      + "{}/index.htm\t3\tredirect\t//cdn.example\t" + kCdn + "\n"
                      + "{}/odd.htm\t1\tshort-link\todd.php\todd.php?a=\\t1\\n2\xFF\xC3\xA9\n"
                      + "{}/sub/page.htm\t2\tshort-link\t../buy.php\t../buy.php?id=1\n",
                  ""},
        ListCase {"OnePage",
                  {"{}/index.htm"},
                  {"--list", "--dry-run", "{}/index.htm"},
                  0,
                  kTsvHeader + "{}/index.htm\t2\tmasked\thttps://shop.example\t" + kShop + "\n"
                      + "{}/index.htm\t3\tmasked\t//cdn.example\t" + kCdn + "\n",
                  ""},
        ListCase {"OnePageWithoutLinks", {}, {"--list", "{}/about.htm"}, 0, kTsvHeader, ""},
        ListCase {"Json",
                  {},
                  {"--list", "--format", "json", "{}/odd.htm"},
                  0,
                  "{\n  \"pages\": 1,\n  \"links\": [\n    {\n      \"page\": \"{}/odd.htm\",\n"
                  "      \"line\": 1,\n      \"state\": \"plain\",\n      \"short\": \"odd.php\",\n"
                  "      \"full\": \"odd.php?a=\\t1\\n2\\\\xFF\xC3\xA9\"\n    }\n  ]\n}\n",
                  ""},
        ListCase {"JsonWithoutLinks",
                  {},
                  {"--list", "--format=json", "{}/about.htm"},
                  0,
                  "{\n  \"pages\": 1,\n  \"links\": []\n}\n",
                  ""},
        ListCase {"MissingPage",
                  {},
                  {"--list", "{}/none.htm"},
                  1,
                  "",
                  "linkveil-cli: Unable to read file: {}/none.htm: No such file or directory\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The JSON document reads back with every field, whatever bytes the pages hold.
TEST(CliList, JsonReadsBack)
{
    TempTree tree;
    MakeSite(tree);
    // The file name holds a 0xFE byte, and the href holds the overlong pair C0 AF. Neither is
    // valid UTF-8, yet the parse below must succeed.
    tree.file("odd\xFE.htm", "<a href=\"x.php?\xC0\xAF\">Overlong</a>\n");
    const CliRun run = RunCli({"--list", "--site", "--format", "json", tree.path("index.htm")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const nlohmann::json document = nlohmann::json::parse(run.out);
    // There are four pages: about, index, odd and sub/page. Links come in page order, so the two
    // of index.htm are entries 0 and 1 and the odd page's is entry 2.
    EXPECT_EQ(document["pages"], 4);
    ASSERT_EQ(document["links"].size(), 4u);
    // Once parsed, the page value is the path with the 0xFE byte written as the four characters
    // \xFE.
    EXPECT_EQ(document["links"][2]["page"], tree.path("odd\\xFE.htm"));
    EXPECT_EQ(document["links"][2]["full"], "x.php?\\xC0\\xAF");
    EXPECT_EQ(document["links"][2]["line"], 1);
}

TEST(CliList, LostOutputFails)
{
#ifdef _WIN32
    // Skipping is needed because the run below sends standard output to a device that fails every
    // write with "no space".
    GTEST_SKIP() << "Windows has no device that is always full (/dev/full)";
#endif
    TempTree tree;
    MakeSite(tree);
    const CliRun run
        = RunCli({"--list", "--site", tree.path("index.htm")}, "", CliStderr::Pipe, CliStdout::Full);
    // The listing must end with exit status 1 and name the failed write. A zero status would hide
    // the lost output.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "linkveil-cli: Failed to write to standard output: No space left on device\n");
}

struct JsonTextCase
{
    const char* name;
    std::string bytes;
    std::string text;
};

void PrintTo(const JsonTextCase& row, std::ostream* os)
{
    *os << row.name;
}

class JsonTextRows : public ::testing::TestWithParam<JsonTextCase>
{
};

TEST_P(JsonTextRows, KeepsUtf8AndEscapesTheRest)
{
    // JsonText keeps well-formed UTF-8 and control bytes as they are. Each byte outside a
    // well-formed sequence becomes the text \x followed by two upper-case hex digits. In
    // "\xE2\x82z" both cut bytes are escaped but z is kept.
    EXPECT_EQ(JsonText(GetParam().bytes), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, JsonTextRows,
    ::testing::Values(JsonTextCase {"Ascii", "a?b=1&c\\d", "a?b=1&c\\d"},
                      JsonTextCase {"ControlBytesStay", std::string("a\t\n\0b", 5),
                                    std::string("a\t\n\0b", 5)},
                      JsonTextCase {"TwoThreeFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
                                    "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
                      JsonTextCase {"LoneContinuation", "a\x80z", "a\\x80z"},
                      JsonTextCase {"Latin1", "caf\xE9", "caf\\xE9"},
                      JsonTextCase {"Overlong", "\xC0\xAF", "\\xC0\\xAF"},
                      JsonTextCase {"OverlongThree", "\xE0\x80\xAF", "\\xE0\\x80\\xAF"},
                      JsonTextCase {"Surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
                      JsonTextCase {"PastU10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
                      JsonTextCase {"LastCodePoint", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
                      JsonTextCase {"CutAtTheEnd", "ab\xE2\x82", "ab\\xE2\\x82"},
                      JsonTextCase {"CutBeforeAscii", "\xE2\x82z", "\\xE2\\x82z"},
                      JsonTextCase {"FFAndFE", "\xFF\xFE", "\\xFF\\xFE"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace linkveil
