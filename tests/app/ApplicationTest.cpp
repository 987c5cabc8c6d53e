// The application object, as the tests' main creates it: the program's own; and the
// program's command line, with --help and --version run where no display can be reached.

#include "app/LinkMaskApp.h"
#include "app/StartOptions.h"
#include "support/QtTestMain.h"
#include "ui/DialogUnits.h"

#include <QFontInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace linkveil;

// Each slot is a test. Some run the built program as a child process, some call the command-line
// functions directly, and some read packaging files from the source tree.
class ApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void applicationIdentity();
    void everyWindowStartsInTheDialogFont();
    void dialogButtonsCarryNoStockPictures();

    void helpAndVersionNeedNoWindowSystem_data();
    void helpAndVersionNeedNoWindowSystem();
    void commandLineGivesThePageOrAProblem_data();
    void commandLineGivesThePageOrAProblem();
    void helpFitsTheTerminal();
    void manualPageAndDesktopEntryDescribeTheCommandLine();
};

namespace {

// The result of one child run. On a time-out every field keeps its default. On a crash, finished
// is false, but the exit code and output are still read.
struct ProgramRun
{
    bool finished = false; // false: still running after the time-out, or it crashed
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// The built linkveil with no display of any kind in its environment.
ProgramRun RunWithoutDisplay(const QStringList& arguments)
{
    // Starts from the test's own environment and removes only the variables through which a
    // display could be found or a platform chosen. Dropping QT_QPA_PLATFORM also drops a platform
    // the test run itself may set, so the child cannot fall back to one that needs no display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_SOCKET"})
        environment.remove(QLatin1String(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(LINKVEIL_PROGRAM), arguments);
    ProgramRun run;
    // Thirty seconds at most. On a time-out the child is killed and waited for again, so the
    // QProcess is not destroyed while it still runs, and the untouched result is returned.
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    // A crash gives CrashExit, so finished is false even though status and output are read below.
    run.finished = program.exitStatus() == QProcess::NormalExit;
    run.status = program.exitCode();
    run.out = program.readAllStandardOutput();
    run.err = program.readAllStandardError();
    return run;
}

// The path is relative to the source folder the build passes in LINKVEIL_SOURCE_DIR. A missing or
// unreadable file gives an empty array, which callers reject with isEmpty.
QByteArray SourceFile(const char* path)
{
    QFile file(QStringLiteral(LINKVEIL_SOURCE_DIR "/") + QLatin1String(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Checks the names set on the application object the test main created. The instance must be the
// program's own application class, not a plain application object.
void ApplicationTest::applicationIdentity()
{
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Linkveil"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("1.0"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Quorvane Software"));
    QVERIFY(qobject_cast<CLinkMaskApp*>(QCoreApplication::instance()) != nullptr);
}

void ApplicationTest::everyWindowStartsInTheDialogFont()
{
    // Before any dialog exists: the boxes and the file dialog take the application's font.
    QCOMPARE(QFontInfo(QApplication::font()).family(), QFontInfo(DialogFont()).family());
    // Both units are compared because a font set in pixels reports pointSize -1, and one set in
    // points reports pixelSize -1. Matching both pins down whichever unit the dialog font uses.
    QCOMPARE(QApplication::font().pixelSize(), DialogFont().pixelSize());
    QCOMPARE(QApplication::font().pointSize(), DialogFont().pointSize());
}

// A theme whose dialog buttons carry pictures, as desktop themes on X11 have; offscreen has
// none, so the override is checked against one that does.
class PicturedButtonsStyle : public QProxyStyle
{
public:
    // Answers 1 for the one hint and forwards every other hint to the proxied base style.
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The application's style must be the plain-buttons style. A second one is then wrapped around a
// base that answers 1, so the 0 is shown to come from the override and not from the platform.
void ApplicationTest::dialogButtonsCarryNoStockPictures()
{
    QVERIFY(qobject_cast<CPlainButtonsStyle*>(QApplication::style()) != nullptr);
    auto* pictured = new PicturedButtonsStyle;
    QCOMPARE(pictured->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 1);
    CPlainButtonsStyle plain(pictured); // takes the base style over
    QCOMPARE(plain.styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
    // The application's own style answers the same as the standalone one.
    QCOMPARE(plain.styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons),
             QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons));
}

// Rows that expect help or version text must end with it and no display. The order rows fix that
// --help wins wherever it stands, even after a page or a --version.
void ApplicationTest::helpAndVersionNeedNoWindowSystem_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("out"); // "help", "version", or "" when the window must open
    QTest::newRow("--help") << QStringList {"--help"} << "help";
    QTest::newRow("-h") << QStringList {"-h"} << "help";
    QTest::newRow("--version") << QStringList {"--version"} << "version";
    QTest::newRow("--help after a page") << QStringList {"index.html", "--help"} << "help";
    QTest::newRow("--version then --help") << QStringList {"--version", "--help"} << "help";
    // -style takes a value, fusion, and --version must still be found after the pair.
    QTest::newRow("--version beside a Qt option")
        << QStringList {"-style", "fusion", "--version"} << "version";
    // These need the window: with no display the program cannot start, which also shows
    // that the environment has none and the rows above are no accident.
    QTest::newRow("no argument") << QStringList {} << "";
    // After -- every argument is a PAGE, so this --help names a page and the window is needed.
    QTest::newRow("a PAGE named --help after --") << QStringList {"--", "--help"} << "";
}

// Rows with an empty out must fail or never end, and write nothing to standard output. The others
// must exit 0 with exactly the text the program's own functions build, and nothing on standard
// error.
void ApplicationTest::helpAndVersionNeedNoWindowSystem()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, out);
    const ProgramRun run = RunWithoutDisplay(arguments);
    if (out.isEmpty()) {
        // Standard error is shown on failure, to tell why the program did start.
        QVERIFY2(!run.finished || run.status != 0, run.err.constData());
        QCOMPARE(run.out, QByteArray());
        return;
    }
    QVERIFY2(run.finished, "the program did not end by itself");
    QCOMPARE(run.status, 0);
    // fromLocal8Bit because the program writes in the local encoding.
    QCOMPARE(QString::fromLocal8Bit(run.out),
             out == QLatin1String("help") ? StartHelpText() : StartVersionText());
    QCOMPARE(run.err, QByteArray());
    // Also pins the version line literally, since StartVersionText is checked only against itself
    // above.
    if (out == QLatin1String("version"))
        QCOMPARE(run.out, QByteArray("linkveil 1.0\n"));
}

// Columns: arguments, the expected action as an int, the page, and the problem text. The page is
// empty in every non-Run row, and the problem is empty in every row that is not a usage error.
void ApplicationTest::commandLineGivesThePageOrAProblem_data()
{
    using Action = StartRequest::Action;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("problem");
    QTest::newRow("nothing") << QStringList {} << int(Action::Run) << ""
                             << "";
    QTest::newRow("a page") << QStringList {"site/index.html"} << int(Action::Run) << "site/index.html"
                            << "";
    QTest::newRow("a page with blanks")
        << QStringList {"my site/a b.htm"} << int(Action::Run) << "my site/a b.htm"
        << "";
    QTest::newRow("a page that starts with - after --")
        << QStringList {"--", "-draft.html"} << int(Action::Run) << "-draft.html"
        << "";
    QTest::newRow("--help") << QStringList {"--help"} << int(Action::Help) << ""
                            << "";
    QTest::newRow("--version") << QStringList {"--version"} << int(Action::Version) << ""
                               << "";
    // A second PAGE is an error that names the extra argument, and the page stays empty rather
    // than keeping the first.
    QTest::newRow("two pages") << QStringList {"a.html", "b.html"} << int(Action::UsageError) << ""
                               << "Only one PAGE may be given; extra argument 'b.html'.";
    QTest::newRow("an empty page") << QStringList {""} << int(Action::UsageError) << ""
                                   << "PAGE is empty.";
    QTest::newRow("an unknown option") << QStringList {"--site"} << int(Action::UsageError) << ""
                                       << "Unknown option '--site'.";
    // Without a preceding --, a leading dash makes an argument an option; compare the row with --
    // above.
    QTest::newRow("a page that starts with -") << QStringList {"-draft.html"} << int(Action::UsageError) << ""
                                               << "Unknown option '-draft.html'.";
    // An option that takes no value is rejected when given one with =.
    QTest::newRow("a value for --help") << QStringList {"--help=yes"} << int(Action::UsageError) << ""
                                        << "Unexpected value after '--help'.";
}

// Also builds a C-style argv, with the program name first as main receives it. EarlyStartAction
// must report Help or Version exactly where the full parse does, and Run otherwise, even for usage
// errors.
void ApplicationTest::commandLineGivesThePageOrAProblem()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, page);
    QFETCH(QString, problem);
    const StartRequest request = ParseStartArguments(arguments);
    QCOMPARE(int(request.action), action);
    QCOMPARE(request.page, page);
    QCOMPARE(request.problem, problem);

    // What is asked for before the application object agrees with the full reading.
    QByteArrayList bytes {"linkveil"};
    for (const QString& argument : arguments)
        bytes.append(argument.toLocal8Bit());
    std::vector<const char*> argv;
    for (const QByteArray& argument : bytes)
        argv.push_back(argument.constData());
    // The count includes the program name: for "a.html" and "b.html" it is 3.
    const StartRequest::Action early = EarlyStartAction(int(argv.size()), argv.data());
    if (action == int(StartRequest::Action::Help) || action == int(StartRequest::Action::Version))
        QCOMPARE(int(early), action);
    else
        QCOMPARE(int(early), int(StartRequest::Action::Run));
}

void ApplicationTest::helpFitsTheTerminal()
{
    const QStringList lines = StartHelpText().split(QLatin1Char('\n'));
    QVERIFY(lines.size() > 10);
    for (const QString& line : lines)
        QVERIFY2(line.size() <= 80, qPrintable(line));
    // The help must begin with the usage text's first line, taken by section(..., 0, 0), followed
    // by a newline.
    QVERIFY(
        StartHelpText().startsWith(StartUsageText().section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n')));
}

void ApplicationTest::manualPageAndDesktopEntryDescribeTheCommandLine()
{
    const QByteArray manual = SourceFile("packaging/linkveil.1");
    QVERIFY(!manual.isEmpty());
    // The roff text of a section, from its heading to the next.
    const auto section = [&manual](const QByteArray& heading) {
        // The heading must match a whole line. The search for the next heading starts past this
        // one, and with no later heading, mid with -1 runs to the end.
        const qsizetype start = manual.indexOf(".SH " + heading + "\n");
        if (start < 0)
            return QByteArray();
        const qsizetype end = manual.indexOf("\n.SH ", start + 1);
        return manual.mid(start, end < 0 ? -1 : end - start);
    };
    // Every option --help lists, as roff writes it, has its entry.
    const QRegularExpression option(QStringLiteral("(?<![\\w-])(--?[a-z][a-z-]*)"));
    QStringList options;
    for (const QString& line : StartHelpText().split(QLatin1Char('\n'))) {
        // Only lines that begin with two blanks and a dash list options.
        if (!line.startsWith(QLatin1String("  -")))
            continue;
        // Splitting at double blanks, "  -h, --help  Show" gives "", "-h, --help", "Show"; field 1
        // keeps the names and leaves out the description.
        for (auto match = option.globalMatch(line.section(QStringLiteral("  "), 1, 1)); match.hasNext();)
            options.append(match.next().captured(1));
    }
    // An option added to the help fails here until this list, and so the manual check below, takes
    // it in.
    QCOMPARE(options, (QStringList {"-h", "--help", "--version"}));
    const QByteArray optionsSection = section("OPTIONS");
    for (const QString& name : options) {
        // roff writes hyphens as \-, so --help is searched as \-\-help. It may stand in its own .B
        // or .BR entry, or follow a first name after ", " on the same line.
        QByteArray roff = name.toLatin1();
        roff.replace("-", "\\-");
        QVERIFY2(optionsSection.contains(".TP\n.B " + roff) || optionsSection.contains(".TP\n.BR " + roff)
                     || optionsSection.contains("\", \" " + roff + "\n"),
                 roff.constData());
    }
    // PAGE must be optional in the synopsis and have its own entry. Exit statuses 0 and 2 must
    // both be listed, under a heading quoted because it holds a blank.
    QVERIFY(section("SYNOPSIS").contains(".RI [ PAGE ]"));
    QVERIFY(section("ARGUMENTS").contains(".TP\n.I PAGE\n"));
    const QByteArray status = section("\"EXIT STATUS\"");
    QVERIFY(status.contains(".TP\n.B 0\n") && status.contains(".TP\n.B 2\n"));
    // The Options dialog's largest site, and where it is stored.
    QVERIFY(section("DESCRIPTION").contains(".B \"Largest site (items)\""));
    QVERIFY(section("FILES").contains(".B MaxItems"));

    // The desktop entry hands a file it is given on as PAGE.
    const QByteArray entry = SourceFile("packaging/linkveil.desktop");
    // A whole line of the entry must be exactly this; %f hands on a single file.
    QVERIFY(entry.split('\n').contains("Exec=linkveil %f"));
}

LINKVEIL_QTEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
