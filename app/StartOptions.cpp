/*
 * Command-line handling for the window program, driven by one option table. EarlyStartAction scans
 * the raw argv for help or version before any application object exists. ParseStartArguments runs
 * QCommandLineParser on what Qt leaves over, picks an action, and checks that at most one
 * non-empty PAGE was given. The three text functions build the help, version and usage strings
 * that main prints.
 */
#include "app/StartOptions.h"

#include "Version.h"

#include <QCommandLineParser>
#include <iterator>

namespace linkveil {

namespace {

constexpr char kProgram[] = "linkveil";

// One table for the parser and the help text.
struct StartOption
{
    const char* shortName; // nullptr for none
    const char* longName;
    const char* help;
    StartRequest::Action action;
};

// Help comes first, so it wins over Version in both the early scan and the parser's loop; the
// parser's option list is built in this order and indexed alongside it.
constexpr StartOption kOptions[] = {
    {"h", "help", "Show this help and exit.", StartRequest::Action::Help},
    {nullptr, "version", "Show the version and exit.", StartRequest::Action::Version},
};

constexpr char kHelpHead[]
    = "Usage: linkveil [OPTION]... [PAGE]\n"
      "\n"
      "Opens the Linkveil window, where Update rewrites the affiliate links of a web\n"
      "page or of its whole site. With PAGE the window starts with that page selected,\n"
      "in place of the page of the last Update; a PAGE that cannot be read starts it\n"
      "with none, and a box says why. linkveil-cli runs the same Update from the\n"
      "command line.\n"
      "\n"
      "Options:\n";

constexpr char kHelpTail[]
    = "\n"
      "Arguments:\n"
      "  PAGE        The web page to select. Put -- before a PAGE that starts with -.\n"
      "\n"
      "Exit status:\n"
      "  0  the window was closed, or the help or the version was shown\n"
      "  2  usage error: an unknown option, an empty PAGE or more than one PAGE\n";

// The option of the table that an argument names exactly ("-h", "--help"), or nullptr.
const StartOption* OptionNamed(const QString& argument)
{
    for (const StartOption& option : kOptions) {
        // Only whole arguments match, so "-hv" or "--help=1" name no option here.
        if ((option.shortName && argument == QLatin1Char('-') + QLatin1String(option.shortName))
            || argument == QLatin1String("--") + QLatin1String(option.longName))
            return &option;
    }
    return nullptr;
}

} // namespace

StartRequest::Action EarlyStartAction(int argc, const char* const* argv)
{
    // Version is only remembered, but Help returns at once, so "--version -h" and "-h --version"
    // both give Help.
    bool version = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // Anything after "--" is a PAGE, so "-- --help" opens the window with that page.
        if (argument == QLatin1String("--"))
            break;
        if (const StartOption* option = OptionNamed(argument)) {
            if (option->action == StartRequest::Action::Help)
                return StartRequest::Action::Help;
            version = true;
        }
    }
    return version ? StartRequest::Action::Version : StartRequest::Action::Run;
}

StartRequest ParseStartArguments(const QStringList& arguments)
{
    StartRequest request;
    QCommandLineParser parser;
    QList<QCommandLineOption> options;
    for (const StartOption& option : kOptions) {
        QStringList names;
        if (option.shortName)
            names.append(QString::fromLatin1(option.shortName));
        names.append(QString::fromLatin1(option.longName));
        options.append(QCommandLineOption(names, QString::fromUtf8(option.help)));
    }
    parser.addOptions(options);
    parser.addPositionalArgument(QStringLiteral("PAGE"), QStringLiteral("The web page to select."));
    // QCommandLineParser reads the first entry as the program's name.
    if (!parser.parse(QStringList {QString::fromLatin1(kProgram)} + arguments)) {
        request.action = StartRequest::Action::UsageError;
        // The parser's own message stays unless an unknown dash argument is found below.
        request.problem = parser.errorText();
        // The parser would read "-draft.html" as ten one-letter options: name the argument.
        for (const QString& argument : arguments) {
            if (argument == QLatin1String("--"))
                break;
            // Only the part before "=" is looked up, so "--help=x" keeps the parser's message,
            // while "-draft.html" is reported as "Unknown option '-draft.html'.".
            if (argument.startsWith(QLatin1Char('-'))
                && !OptionNamed(argument.section(QLatin1Char('='), 0, 0))) {
                request.problem = QStringLiteral("Unknown option '%1'.").arg(argument);
                break;
            }
        }
        return request;
    }
    // The action changes only while it is still Run, so the first set option in table order wins.
    for (std::size_t i = 0; i < std::size(kOptions); ++i) {
        if (parser.isSet(options[int(i)]) && request.action == StartRequest::Action::Run)
            request.action = kOptions[i].action;
    }
    // Help and version are answered even when PAGE would be a usage error.
    if (request.action != StartRequest::Action::Run)
        return request;
    const QStringList pages = parser.positionalArguments();
    if (pages.size() > 1) {
        request.action = StartRequest::Action::UsageError;
        // The second positional argument is the first extra one, and it is the one named.
        request.problem = QStringLiteral("Only one PAGE may be given; extra argument '%1'.").arg(pages[1]);
    } else if (pages.size() == 1 && pages[0].isEmpty()) {
        request.action = StartRequest::Action::UsageError;
        request.problem = QStringLiteral("PAGE is empty.");
    } else if (pages.size() == 1) {
        request.page = pages[0];
    }
    return request;
}

QString StartHelpText()
{
    QString help = QString::fromLatin1(kHelpHead);
    for (const StartOption& option : kOptions) {
        QString label
            = option.shortName ? QStringLiteral("-%1, ").arg(QLatin1String(option.shortName)) : QString();
        label += QStringLiteral("--") + QLatin1String(option.longName);
        help += QStringLiteral("  ") + label.leftJustified(10) + QStringLiteral("  ")
            + QString::fromUtf8(option.help) + QLatin1Char('\n');
    }
    return help + QString::fromLatin1(kHelpTail);
}

QString StartVersionText()
{
    return QStringLiteral("%1 %2\n").arg(QLatin1String(kProgram), QLatin1String(LINKVEIL_VERSION));
}

QString StartUsageText()
{
    return QStringLiteral(
        "Usage: linkveil [OPTION]... [PAGE]\nTry 'linkveil --help' for more information.\n");
}

} // namespace linkveil
