#pragma once
// linkveil-cli's options: one table drives the parser, the usage line and --help.

#include "site/SiteFileList.h"

#include <string>
#include <vector>

namespace linkveil {

struct CliSettings
{
    bool site = false;
    bool dryRun = false;
    bool verbose = false;
    bool quiet = false;
    int maxItems = kMaxSiteEntries;
    bool shortLinks = false;
    bool sponsored = false;
    std::string redirectFolder; // "" when not given
    bool redirectRules = false;
    bool help = false;
    bool version = false;
    std::vector<std::string> pages; // the PAGE arguments, their bytes exactly as given
};

struct ParsedCommandLine
{
    CliSettings settings;
    std::string problem; // a usage error, one line without the program's name; "" when none
};

// Parses argv without decoding it: a file name need not be valid text. Reports the first
// problem in argument order; what PAGE must be is checked by the caller.
ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

// "Usage: ..." and the pointer to --help, as printed after a usage error.
std::string UsageText();

// The whole of --help.
std::string HelpText();

} // namespace linkveil
