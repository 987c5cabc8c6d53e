// The partner feature in the real dialog: banner clicks, the Help button, and the help
// files' clean-up on the cancel path only.

#include "partner/BrandingBlock.h"
#include "partner/DesktopOpener.h"
#include "partner/HelpPage.h"
#include "partner/Partner.h"
#include "partner/RecordingOpener.h"
#include "settings/Settings.h"
#include "support/QtTestMain.h"
#include "support/StandInOpener.h"
#include "ui/LinkMaskDlg.h"
#include "ui/MessageBox.h"
#include "ui/Widgets.h"

#include <QCheckBox>
#include <QtTest>
#include <memory>

using namespace linkveil;
using linkveil::testing::StandInOpener;

namespace {

// The opening of the error box text when the opener refuses; the tests append the address to it to
// build the full expected text.
const char kBrowserFailed[]
    = "Unable to activate your Internet browser\n\nPlease activate your browser and enter the address:\n\n";

// Returns an empty array when the file cannot be opened, so a missing file reads like an empty
// one.
QByteArray readFile(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool exists(const std::string& path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}

} // namespace

class HelpAndBannersTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void initialisationSetsThePartnerLink();
    void bannerClickOpensThePartnerLink_data();
    void bannerClickOpensThePartnerLink();
    void bannerClickWithoutBrowserShowsTheAddress();
    void bannerClicksOpenOncePerClick_data();
    void bannerClicksOpenOncePerClick();
    void helpWritesThePageAndOpensIt_data();
    void helpWritesThePageAndOpensIt();
    void helpWithoutBrowserShowsOnlyTheHelpMessage();
    void cancelPathDeletesTheHelpFiles_data();
    void cancelPathDeletesTheHelpFiles();
    void okPathLeavesTheHelpFiles();
    void cancelWithoutHelpDeletesNothing();
    void desktopOpenerOutcomeReachesTheUser_data();
    void desktopOpenerOutcomeReachesTheUser();

private:
    CLinkMaskDlg* shownDialog();
    void clickButton(const char* name);
    // Builds a file's path inside this test's runtime folder, in the local 8-bit file-name
    // encoding. This is the form in which the dialog reports its help paths as std::string.
    std::string runtimePath(const char* name) const
    {
        return QFile::encodeName(m_runtime->filePath(QString::fromLatin1(name))).toStdString();
    }

    // Created in init and released in cleanup, so each test starts with a settings store of its
    // own.
    std::unique_ptr<ScopedSettingsStore> m_store;
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<CLinkMaskDlg> m_dialog;
    // Records each address it is asked to open; its accept flag decides whether the opening counts
    // as done.
    testing::RecordingOpener m_opener;
    // The desktop opener, here allowed to wait up to two minutes for its outcome;
    // desktopOpenerOutcomeReachesTheUser installs it.
    CDesktopOpener m_patientOpener {std::chrono::minutes(2)};
};

// Prepares a fresh settings store and a fresh runtime folder for each test. XDG_RUNTIME_DIR is
// pointed at that folder, so the help files land there. The recording opener starts out accepting,
// and message boxes are recorded rather than shown.
void HelpAndBannersTest::init()
{
    m_store = std::make_unique<ScopedSettingsStore>();
    // The session's own runtime folder: where the help files go.
    m_runtime = std::make_unique<QTemporaryDir>();
    // The folder gets the owner-only mode of a session runtime folder.
    QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    // A fresh opener per test, so addresses opened by an earlier test are never counted.
    m_opener = testing::RecordingOpener(true);
    MessageBox::setUnattended(true);
}

// The dialog is destroyed first, while the runtime folder and settings store it may still use are
// in place. Any boxes left unread are discarded so they cannot reach the next test.
void HelpAndBannersTest::cleanup()
{
    m_dialog.reset();
    MessageBox::takeShown();
    MessageBox::setUnattended(false);
    m_runtime.reset();
    m_store.reset();
}

// Stores the terms as accepted so OnInitDialog asks nothing. The recording opener is installed
// before initialisation. Returns nullptr when the window never becomes active, so each caller
// wraps the call in QVERIFY.
CLinkMaskDlg* HelpAndBannersTest::shownDialog()
{
    WriteSetting(settings::kTerms, 1);
    m_dialog = std::make_unique<CLinkMaskDlg>();
    m_dialog->setUrlOpener(&m_opener);
    m_dialog->OnInitDialog();
    m_dialog->show();
    QApplication::setActiveWindow(m_dialog.get());
    if (!QTest::qWaitForWindowActive(m_dialog.get()))
        return nullptr;
    return m_dialog.get();
}

// A missing button fails the test inside this helper, but control then goes back to the caller,
// which carries on.
void HelpAndBannersTest::clickButton(const char* name)
{
    auto* button = m_dialog->findChild<CBitmapButton*>(QString::fromLatin1(name));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void HelpAndBannersTest::initialisationSetsThePartnerLink()
{
    QVERIFY(shownDialog());
    // Initialisation alone sets the partner link, before any click.
    QCOMPARE(PartnerLink(), std::string(branding::kDefaultPartnerLink));
}

void HelpAndBannersTest::bannerClickOpensThePartnerLink_data()
{
    QTest::addColumn<QString>("banner");
    QTest::newRow("top banner") << "topBanner";
    QTest::newRow("bottom banner") << "bottomBanner";
}

void HelpAndBannersTest::bannerClickOpensThePartnerLink()
{
    QFETCH(QString, banner);
    QVERIFY(shownDialog());
    auto* label = m_dialog->findChild<CBannerLabel*>(banner);
    QVERIFY(label);
    // The click lands at (20, 20), inside the banner's 400-pixel-wide picture.
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(20, 20));
    QCOMPARE(m_opener.opened, std::vector<std::string> {PartnerLink()});
    // A successful opening shows no box, and the dialog stays open.
    QCOMPARE(MessageBox::takeShown().size(), 0);
    QVERIFY(m_dialog->isVisible());
}

void HelpAndBannersTest::bannerClickWithoutBrowserShowsTheAddress()
{
    QVERIFY(shownDialog());
    // The opener now refuses. The dialog must then show one error box that ends with the address,
    // so the user can type it in.
    m_opener.accept = false;
    QTest::mouseClick(m_dialog->findChild<CBannerLabel*>(QStringLiteral("topBanner")), Qt::LeftButton, {},
                      QPoint(5, 5));
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    QCOMPARE(shown[0].text, QString::fromLatin1(kBrowserFailed) + QString::fromStdString(PartnerLink()));
    QVERIFY(m_dialog->isVisible());
    // A banner click writes no help page; the path stays empty.
    QVERIFY(m_dialog->helpPagePath().empty());
}

// Each row gives a banner, a click pattern and the number of openings expected. A double click
// opens once, two separate clicks open twice, and a press released off the label opens nothing, so
// the opening happens on a release inside the label.
void HelpAndBannersTest::bannerClicksOpenOncePerClick_data()
{
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<int>("openings");
    QTest::newRow("top banner, double click") << "topBanner"
                                              << "double" << 1;
    QTest::newRow("bottom banner, double click") << "bottomBanner"
                                                 << "double" << 1;
    QTest::newRow("top banner, two clicks apart") << "topBanner"
                                                  << "two" << 2;
    QTest::newRow("top banner, released outside") << "topBanner"
                                                  << "dragged off" << 0;
}

void HelpAndBannersTest::bannerClicksOpenOncePerClick()
{
    QFETCH(QString, banner);
    QFETCH(QString, clicks);
    QFETCH(int, openings);
    QVERIFY(shownDialog());
    auto* label = m_dialog->findChild<CBannerLabel*>(banner);
    QVERIFY(label);
    const QPoint at(20, 20);
    if (clicks == QLatin1String("double")) {
        // What the window system delivers: press, release, double click, release.
        QTest::mousePress(label, Qt::LeftButton, {}, at);
        QTest::mouseRelease(label, Qt::LeftButton, {}, at);
        QTest::mouseDClick(label, Qt::LeftButton, {}, at);
        QTest::mouseRelease(label, Qt::LeftButton, {}, at);
    } else if (clicks == QLatin1String("two")) {
        QTest::mouseClick(label, Qt::LeftButton, {}, at);
        QTest::mouseClick(label, Qt::LeftButton, {}, at);
    } else {
        QTest::mousePress(label, Qt::LeftButton, {}, at);
        // Released 5 pixels past the label's right edge.
        QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(label->width() + 5, at.y()));
    }
    QCOMPARE(m_opener.opened.size(), size_t(openings));
    QCOMPARE(MessageBox::takeShown().size(), 0);
}

// The help files' own rules (where they go, what a failure does) are HelpFilesTest's. Here:
// the dialog hands ShowHelpPage its partner link and opener, and keeps the two paths from
// one click to the next, even when the system would name another folder by then.
void HelpAndBannersTest::helpWritesThePageAndOpensIt_data()
{
    QTest::addColumn<int>("clicks");
    QTest::newRow("first Help") << 1;
    QTest::newRow("second Help, the page gone and another folder named") << 2;
}

// For two clicks, the page is deleted before the second click and XDG_RUNTIME_DIR is pointed at
// another folder. The dialog must still write into the first folder and must open the same path
// twice.
void HelpAndBannersTest::helpWritesThePageAndOpensIt()
{
    QFETCH(int, clicks);
    QVERIFY(shownDialog());
    QTemporaryDir other;
    for (int click = 1; click <= clicks; ++click) {
        if (click > 1) {
            QFile::remove(QString::fromStdString(m_dialog->helpPagePath()));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(other.path()));
        }
        clickButton("helpButton");
    }
    QCOMPARE(m_dialog->helpPagePath(), runtimePath("temp_linkveil_help.html"));
    QCOMPARE(m_dialog->helpPicturePath(), runtimePath("temp_linkveil_gif.gif"));
    // One recorded opening per click, all of the same page path.
    QCOMPARE(m_opener.opened, std::vector<std::string>(size_t(clicks), m_dialog->helpPagePath()));
    const QByteArray page = readFile(m_dialog->helpPagePath());
    QCOMPARE(page.toStdString(), help::BuildHelpPage(PartnerLink()));
    // The page begins with a CRLF pair and then the HTML tag.
    QVERIFY(page.startsWith("\r\n<HTML>"));
    QCOMPARE(readFile(m_dialog->helpPicturePath()).toStdString(), std::string(help::HelpPicture()));
    // The second runtime folder must stay empty, which proves the dialog did not ask the system
    // for its folder again.
    QCOMPARE(QDir(other.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QCOMPARE(MessageBox::takeShown().size(), 0);
}

void HelpAndBannersTest::helpWithoutBrowserShowsOnlyTheHelpMessage()
{
    QVERIFY(shownDialog());
    // The opener refuses, but the help files are written first and stay on disk.
    m_opener.accept = false;
    clickButton("helpButton");
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    QCOMPARE(shown[0].text, QStringLiteral("Unable to show help through your Internet browser"));
    QVERIFY(exists(m_dialog->helpPagePath()));
    QVERIFY(exists(m_dialog->helpPicturePath()));
}

void HelpAndBannersTest::cancelPathDeletesTheHelpFiles_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

// Opens Help, then ends the dialog by Escape or the close box. Both must reject the dialog and
// delete both help files.
void HelpAndBannersTest::cancelPathDeletesTheHelpFiles()
{
    QFETCH(QString, how);
    QVERIFY(shownDialog());
    clickButton("helpButton");
    const std::string page = m_dialog->helpPagePath();
    const std::string picture = m_dialog->helpPicturePath();
    QVERIFY(exists(page) && exists(picture));

    if (how == QLatin1String("escape"))
        QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    else
        QVERIFY(m_dialog->close());
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(!exists(page));
    QVERIFY(!exists(picture));
}

void HelpAndBannersTest::okPathLeavesTheHelpFiles()
{
    QVERIFY(shownDialog());
    clickButton("helpButton");
    // Return on the check box ends the dialog as OK; keysEndTheDialogByTheirPath checks the same
    // path.
    auto* box = m_dialog->findChild<QCheckBox*>(QStringLiteral("wholeSiteBox"));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
    // The OK path leaves the help files where they were.
    QVERIFY(exists(m_dialog->helpPagePath()));
    QVERIFY(exists(m_dialog->helpPicturePath()));
}

void HelpAndBannersTest::cancelWithoutHelpDeletesNothing()
{
    QVERIFY(shownDialog());
    // Files of that name from an earlier run are not this dialog's to delete.
    const std::string page = runtimePath("temp_linkveil_help.html");
    QFile file(QString::fromStdString(page));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QTest::keyClick(m_dialog.get(), Qt::Key_Escape);
    QCOMPARE(m_dialog->result(), int(QDialog::Rejected));
    QVERIFY(exists(page));
}

// The behaviour column holds a StandInOpener::Behaviour cast to int, so it fits a data column. A
// failing opener gives the matching error box; the one that keeps running gives none.
void HelpAndBannersTest::desktopOpenerOutcomeReachesTheUser_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<QString>("message"); // empty: no box
    const int succeeds = int(StandInOpener::Behaviour::Succeeds);
    const int fails = int(StandInOpener::Behaviour::Fails);
    const QString browserFailed
        = QString::fromLatin1(kBrowserFailed) + QString::fromLatin1(branding::kDefaultPartnerLink);
    const QString helpFailed = QStringLiteral("Unable to show help through your Internet browser");
    QTest::newRow("banner, opener succeeds") << "banner" << succeeds << "";
    QTest::newRow("banner, opener finds no browser") << "banner" << fails << browserFailed;
    QTest::newRow("banner, opener stays with the browser")
        << "banner" << int(StandInOpener::Behaviour::KeepsRunning) << "";
    QTest::newRow("Help, opener succeeds") << "help" << succeeds << "";
    QTest::newRow("Help, opener finds no browser") << "help" << fails << helpFailed;
}

void HelpAndBannersTest::desktopOpenerOutcomeReachesTheUser()
{
    QFETCH(QString, command);
    QFETCH(int, behaviour);
    QFETCH(QString, message);
    // Built before the dialog, so it is already recording when the click comes; opened() returns
    // what it was asked to open.
    const StandInOpener xdgOpen {StandInOpener::Behaviour(behaviour)};
    QVERIFY(shownDialog());
    // A stand-in that ends is waited for as long as it takes, so a loaded machine cannot
    // turn a failure into "still running"; the one that stays meets the dialog's own opener.
    if (StandInOpener::Behaviour(behaviour) == StandInOpener::Behaviour::KeepsRunning)
        m_dialog->setUrlOpener(nullptr);
    else
        m_dialog->setUrlOpener(&m_patientOpener);

    std::string address;
    if (command == QLatin1String("banner")) {
        QTest::mouseClick(m_dialog->findChild<CBannerLabel*>(QStringLiteral("topBanner")), Qt::LeftButton, {},
                          QPoint(5, 5));
        address = PartnerLink();
    } else {
        clickButton("helpButton");
        // For Help, the address handed on is the help page as an encoded file URL, not the plain
        // path.
        address
            = QUrl::fromLocalFile(QString::fromStdString(m_dialog->helpPagePath())).toEncoded().toStdString();
    }
    // Polls until the address appears, since the opening may finish after the click has returned.
    QTRY_VERIFY(!xdgOpen.opened().empty());
    QCOMPARE(xdgOpen.opened(), std::vector<std::string> {address});

    const auto shown = MessageBox::takeShown();
    if (message.isEmpty()) {
        QCOMPARE(shown.size(), 0);
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QCOMPARE(shown[0].text, message);
    }
    // Neither outcome closes the dialog.
    QVERIFY(m_dialog->isVisible());
}

LINKVEIL_QTEST_MAIN(HelpAndBannersTest)
#include "HelpAndBannersTest.moc"
