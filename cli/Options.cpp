/*
 * Parses linkveil-cli's arguments and builds its usage and help text from one table of option
 * specs. ParseCommandLine first sorts argv by hand: PAGEs go straight into the settings, and each
 * known option is rewritten as its long name followed by a separate value. CLI11 then only checks
 * and collects these, and each result is applied back through the table, either by setting a flag
 * member or by calling the option's taker, which stores the value or returns a message. HelpText
 * walks the same table, so its rows match what the parser accepts.
 */
#include "cli/Options.h"

#include "cli/Console.h"
#include "site/RedirectText.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstddef>
#include <string_view>

namespace linkveil {

namespace {

constexpr char kProgram[] = "linkveil-cli";

// One option. A flag sets its member; an option with a value hands each value given to
// its taker, which stores it or says what is wrong with it.
struct OptionSpec
{
    const char* name; // the long name, without its "--"
    char shortName; // or 0
    const char* valueName; // how --help names the value, or nullptr for a flag
    std::string help;
    // Pointer to the CliSettings member a flag sets to true; null for an option with a value.
    bool CliSettings::*flag = nullptr;
    // Returns "" once the value is stored, else a one-line usage problem; null for a flag.
    std::string (*take)(CliSettings& settings, const std::string& value) = nullptr;

    std::string longForm() const { return std::string("--") + name; }
};

std::string TakeMaxItems(CliSettings& settings, const std::string& value)
{
    int number = 0;
    const char* end = value.data() + value.size();
    // std::from_chars takes no plus sign or leading blank and reports overflow, so "+5", " 5",
    // "5x" and anything past INT_MAX are refused, as are 0 and negatives by the check below;
    // "50000" sets maxItems to 50000.
    const auto [stop, error] = std::from_chars(value.data(), end, number);
    if (error != std::errc() || stop != end || number < 1)
        return "Option '--max-items' needs a whole number from 1 to " + std::to_string(INT_MAX) + ", not '"
            + EscapeControlBytes(value) + "'.";
    settings.maxItems = number;
    return {};
}

std::string TakeRedirectFolder(CliSettings& settings, const std::string& value)
{
    // Only a name IsRedirectFolderName accepts is stored; the refused value is quoted escaped,
    // since it may hold any byte.
    if (!IsRedirectFolderName(value))
        return "Option '--redirect-folder' needs one folder name (not empty, no '/' or '\\', not '.' or "
               "'..'), not '"
            + EscapeControlBytes(value) + "'.";
    settings.redirectFolder = value;
    return {};
}

std::string TakeFormat(CliSettings& settings, const std::string& value)
{
    // Compared exactly, so "TSV" or "json " is refused.
    if (value != "tsv" && value != "json")
        return "Option '--format' needs tsv or json, not '" + EscapeControlBytes(value) + "'.";
    settings.format = value;
    return {};
}

const std::vector<OptionSpec>& Options()
{
    // Built once on first use. Its order is both the order of the --help rows and the order in
    // which ParseCommandLine applies results.
    static const std::vector<OptionSpec> options = {
        {"site", 0, nullptr, "Process the entire web site of PAGE's folder.", &CliSettings::site},
        {"dry-run", 0, nullptr, "Write no page; report what would change.", &CliSettings::dryRun},
        {"verbose", 0, nullptr, "Print each page checked with its number of updates.", &CliSettings::verbose},
        {"quiet", 0, nullptr, "Print nothing but error messages.", &CliSettings::quiet},
        {"max-items", 0, "N",
         "Let a site run list up to N files and folders (default " + std::to_string(kMaxSiteEntries)
             + "); a larger site stops the run with a message.",
         nullptr, &TakeMaxItems},
        {"short-links", 0, nullptr,
         "Make each link's href its short address; its inline handlers put the full address back when the "
         "link is used. With scripts off the link leads to the short address.",
         &CliSettings::shortLinks},
        {"sponsored", 0, nullptr, "Add \"sponsored\" to the rel of each link.", &CliSettings::sponsored},
        {"redirect-folder", 0, "NAME",
         "Lead each absolute affiliate link (http:, https:, //) to a redirect page in the folder NAME of "
         "PAGE's folder, written there with a map of them; a site run never enters that folder. With "
         "--undo or --list: the folder whose map gives redirect links their address back (default go).",
         nullptr, &TakeRedirectFolder},
        {"redirect-rules", 0, nullptr,
         "With --redirect-folder: also write the redirects as rules into the _redirects and .htaccess files "
         "of PAGE's folder.",
         &CliSettings::redirectRules},
        {"undo", 0, nullptr,
         "Take out everything Linkveil inserted, in any mode, and nothing else: handlers, short links, "
         "sponsored, redirect links (given their address back from the map). With --site, also remove the "
         "redirect pages no page names any more, the map and the folder once empty, and Linkveil's rules in "
         "_redirects and .htaccess.",
         &CliSettings::undo},
        {"list", 0, nullptr,
         "Print every affiliate link of PAGE (with --site, of the site): page, line, state, short address, "
         "full address. Writes nothing.",
         &CliSettings::list},
        {"format", 0, "FORMAT",
         "With --list: tsv (default; a header line, then one line per link, tab-separated, control bytes "
         "escaped as in messages) or json (one JSON document; bytes that are not UTF-8 as \\xHH).",
         nullptr, &TakeFormat},
        {"help", 'h', nullptr, "Show this help and exit.", &CliSettings::help},
        {"version", 0, nullptr, "Show the version and exit.", &CliSettings::version},
    };
    return options;
}

// The option an argument names: "--name" or "--name=VALUE" by its long name, "-x" exactly
// by its short one.
const OptionSpec* FindOption(const std::string& argument)
{
    for (const OptionSpec& option : Options()) {
        // A long name must equal the text between "--" and the first '=', or the whole rest when
        // there is none: "--format=json" finds format, and "--form" finds nothing, because
        // prefixes are not accepted.
        if (argument.compare(0, 2, "--") == 0) {
            if (argument.substr(2, argument.find('=') - 2) == option.name)
                return &option;
        } else if (option.shortName != 0 && argument.size() == 2 && argument[1] == option.shortName) {
            return &option;
        }
    }
    return nullptr;
}

// Greedy word wrap of one paragraph to `width` columns, every line after the first
// indented by `indent` spaces.
std::string Wrap(const std::string& text, std::size_t indent, std::size_t width)
{
    std::string wrapped;
    std::size_t column = indent;
    std::size_t at = 0;
    while (at < text.size()) {
        // Words are split on single spaces only.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::string word = text.substr(at, end - at);
        // A word starts a new line only when the line already holds a word and the word would not
        // fit after a space, so a word wider than the line is placed whole on a line of its own.
        if (column > indent && column + 1 + word.size() > width) {
            wrapped += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            wrapped += ' ';
            ++column;
        }
        wrapped += word;
        column += word.size();
        // After the last word, at becomes size()+1, which ends the loop.
        at = end + 1;
    }
    return wrapped;
}

constexpr std::size_t kHelpWidth = 80;

constexpr char kDescription[]
    = "Gives every affiliate link of a web page the classic status-bar handlers, meant to show only a short "
      "address while the pointer is over it; only older browsers honour them, and today's browsers show the "
      "full address. --short-links and --redirect-folder hide it in today's browsers too. Rewrites PAGE in "
      "place, or with --site every .htm, .html and .php file in PAGE's folder and all its "
      "subfolders. A page is written only when a link in it changed. Messages go to standard error, the "
      "summary to standard output.";

constexpr char kPageHelp[]
    = "The page file to rewrite; with --site, any file in the site's top folder, or that "
      "folder itself. Put -- before a PAGE that starts with -.";

constexpr char kHelpTail[]
    = "\n"
      "Exit status, for every kind of run (an update, --dry-run, --undo, --list):\n"
      "  0  the run completed; its summary, or the list, went to standard output\n"
      "  1  the run ended on a failure, told on standard error: a page, a redirect file\n"
      "     or a rules file could not be read or written, the map or a rules file is\n"
      "     damaged, the site could not be listed or holds more than --max-items items\n"
      "     or no page, or standard output could not be written\n"
      "  2  usage error: missing or extra argument, unknown option or a bad value,\n"
      "     --quiet with --verbose, --redirect-rules without --redirect-folder,\n"
      "     --undo with --short-links, --sponsored or --redirect-rules, --list with\n"
      "     --undo, a mode option, --verbose or --quiet, or --format without --list\n"
      "\n"
      "Examples:\n"
      "  linkveil-cli site/index.html                    # one page\n"
      "  linkveil-cli --site site/index.html             # the whole site\n"
      "  linkveil-cli --site --dry-run --verbose site/   # what would change\n"
      "  linkveil-cli --site --max-items 50000 site/     # a site of up to 50,000 items\n"
      "  linkveil-cli --site --redirect-folder go site/  # redirect pages in site/go/\n"
      "  linkveil-cli --site --undo site/                # take it all out again\n"
      "  linkveil-cli --site --list --format json site/  # every affiliate link\n";

} // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv)
{
    ParsedCommandLine parsed;
    // Returns a copy of parsed with the problem set, so any settings gathered so far go back with
    // it.
    const auto fail = [&](std::string problem) {
        parsed.problem = std::move(problem);
        return parsed;
    };

    // CLI11 would read "-dash.htm" as -d followed by more letters, take "-5" or "---x" for a
    // PAGE, let a flag take a value ("--site=no") and split a PAGE such as "[a,b]". So the
    // arguments are sorted here: PAGEs, their bytes untouched, go straight to the settings,
    // and CLI11 is handed only the options it knows, each value as an argument of its own.
    std::vector<std::string> options;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // Anything after "--", a lone "-", the empty string and every argument not starting with
        // '-' counts as a PAGE.
        if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
            parsed.settings.pages.push_back(argument);
            continue;
        }
        // "--" itself is dropped; every argument after it is a PAGE, even "--site".
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        const OptionSpec* option = FindOption(argument);
        // An unknown option is refused before CLI11 runs, with its bytes escaped in the message.
        if (!option)
            return fail("Unknown option '" + EscapeControlBytes(argument) + "'.");
        // Only the long form can carry "=VALUE"; a short option's bytes are never split.
        const std::size_t equals = argument.compare(0, 2, "--") == 0 ? argument.find('=') : std::string::npos;
        if (!option->valueName) {
            if (equals != std::string::npos)
                return fail("Option '" + option->longForm() + "' takes no value.");
            // A flag is passed on as typed, "-h" or "--help", since both names are registered with
            // CLI11.
            options.push_back(argument);
        } else if (equals != std::string::npos) {
            options.push_back(option->longForm());
            options.push_back(argument.substr(equals + 1));
        } else if (i + 1 < argc) {
            options.push_back(option->longForm());
            options.push_back(argv[++i]);
        } else {
            // A value option given last ends the parse here, before CLI11 sees anything.
            return fail("Option '" + option->longForm() + "' needs a value.");
        }
    }

    CLI::App app("", kProgram);
    app.set_help_flag(); // --help is one of ours, described by our table
    // Pairs each table entry with its CLI11 option so results can be applied through the table
    // afterwards.
    std::vector<std::pair<const OptionSpec*, CLI::Option*>> added;
    for (const OptionSpec& option : Options()) {
        std::string names = option.longForm();
        if (option.shortName != 0)
            names = std::string("-") + option.shortName + "," + names;
        // Names are registered as "-h,--help" or "--name"; entries with a value name become
        // options, the rest flags.
        CLI::Option* cliOption = option.valueName ? app.add_option(names) : app.add_flag(names);
        // A value given twice: each is checked, and the last one counts.
        if (option.valueName)
            cliOption->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
        added.emplace_back(&option, cliOption);
    }

    std::reverse(options.begin(), options.end()); // CLI11 takes its arguments last first
    try {
        app.parse(options);
    } catch (const CLI::ParseError& error) {
        // A CLI11 message may run over several lines; it is folded so that the problem stays on
        // one line.
        return fail(OneLine(error.what()));
    }

    for (const auto& [option, result] : added) {
        // count() is how many times the option was given; zero leaves the default from
        // CliSettings.
        if (result->count() == 0)
            continue;
        if (option->flag) {
            // Set through the member pointer, so a flag given twice is simply true.
            parsed.settings.*(option->flag) = true;
            continue;
        }
        // The first value a taker refuses ends the parse, even when a later value for the same
        // option would be accepted.
        for (const std::string& value : result->results()) {
            std::string problem = option->take(parsed.settings, value);
            if (!problem.empty())
                return fail(std::move(problem));
        }
    }
    return parsed;
}

std::string UsageText()
{
    return std::string("Usage: ") + kProgram + " [OPTION]... PAGE\n" + "Try '" + kProgram
        + " --help' for more information.\n";
}

std::string HelpText()
{
    // One row per table entry, labelled like "-h, --help" or "--format FORMAT".
    std::vector<std::pair<std::string, std::string>> rows;
    for (const OptionSpec& option : Options()) {
        std::string label
            = option.shortName != 0 ? std::string("-") + option.shortName + ", " : std::string();
        label += option.longForm();
        if (option.valueName)
            label += std::string(" ") + option.valueName;
        rows.emplace_back(label, option.help);
    }
    // Starts no narrower than "PAGE", which shares this column in the Arguments section.
    std::size_t labelWidth = std::string_view("PAGE").size();
    for (const auto& row : rows)
        labelWidth = std::max(labelWidth, row.first.size());
    // Two spaces, the widest label, then two more: the widest label is "--redirect-folder NAME" at
    // 22 bytes, so the help text starts at column 26 and wraps within 80.
    const std::size_t column = 2 + labelWidth + 2;
    const auto line = [&](const std::string& label, const std::string& text) {
        // Pads each label out to the column; Wrap starts counting at that column, so continuation
        // lines line up under the first line's text.
        return "  " + label + std::string(column - 2 - label.size(), ' ') + Wrap(text, column, kHelpWidth)
            + "\n";
    };

    std::string help = std::string("Usage: ") + kProgram + " [OPTION]... PAGE\n\n"
        + Wrap(kDescription, 0, kHelpWidth) + "\n\nOptions:\n";
    for (const auto& [label, text] : rows)
        help += line(label, text);
    help += "\nArguments:\n" + line("PAGE", kPageHelp);
    return help + kHelpTail;
}

} // namespace linkveil
