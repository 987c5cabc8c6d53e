/*
 * Tests CLinkMaskDlg, the main window: the terms question at first start, its layout, focus order
 * and fonts, Select File, Update and Undo changes, the Options and About entries of its context
 * and system menus, the keys that end it, and a start page given to it. Most tests build the
 * dialog through initialisedDialog, which stores the terms as accepted first, or through
 * shownDialog, which also shows and activates it. Message boxes are unattended and recorded, and
 * each test reads them back through MessageBox::takeShown. FileChooser answers Select File from a
 * queued name, and setUpdateRunner swaps the core for a lambda that records what it was given;
 * tests that keep the core run it on pages in a temporary folder. Settings go into a
 * ScopedSettingsStore made for each test, and its keys show what the dialog stored.
 */
#include "ui/LinkMaskDlg.h"

#include "ModalWatcher.h"
#include "settings/Settings.h"
#include "site/Reporter.h"
#include "site/Update.h"
#include "support/QtTestMain.h"
#ifndef Q_OS_WIN
#include "support/Unprivileged.h"
#endif
#include "ui/AboutDlg.h"
#include "ui/FileChooser.h"
#include "ui/MessageBox.h"
#include "ui/OptionsDlg.h"
#include "ui/Widgets.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolTip>
#include <QtTest>
#include <memory>
#include <new>
#include <stdexcept>

using namespace linkveil;

namespace {

// The end of the terms box text. firstStartAsksTermsThenShowsDefaults chops it off to count the
// blocks that come before it.
const char kQuestion[]
    = "\n\n\nDo you accept these terms of use ?  (If you click Yes this message will not appear again)";

// Returns an empty array when the file cannot be opened.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class LinkMaskDlgTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstStartAsksTermsThenShowsDefaults();
    void termsAnswer_data();
    void termsAnswer();
    void refusedTermsNeverRunTheDialog();
    void acceptedTermsAreNotAskedAgain_data();
    void acceptedTermsAreNotAskedAgain();
    void storedWholeSiteShowsInTheBox_data();
    void storedWholeSiteShowsInTheBox();
    void layoutHasItsControlsFacesAndSizes();
    void focusStartsOnHelpAndTabsThroughTheControls();
    void longPathShowsWhatFitsAndKeepsTheWholePath();
    void oneTypefaceThroughout();
    void helpLineLeadsToTheHelpButton();

    void selectFileShowsPathAndStoresItsFolder();
    void selectFileCancelChangesNothing();
    void selectFileStartsInTheLastFolder();

    void updateWithoutFileOnlyComplains();
    void updateStoresValuesEvenWhenTheRunFails();
    void updateRewritesTheSelectedPage();
    void updateHoldsTheWaitCursorUntilTheRunIsOver_data();
    void updateHoldsTheWaitCursorUntilTheRunIsOver();

    void keysEndTheDialogByTheirPath_data();
    void keysEndTheDialogByTheirPath();
    void closeBoxTakesTheCancelPath();

    void aboutOpensFromMenuAndSystemCommands_data();
    void aboutOpensFromMenuAndSystemCommands();

    void optionsAndUndoStandBeforeAboutsSeparator();
    void systemMenuCommandsSurviveTheSystemsMask();
    void optionsEntryOpensTheOptions_data();
    void optionsEntryOpensTheOptions();
    void storedLinkOptionsAreReadAtStart();
    void updatePassesTheLinkOptions_data();
    void updatePassesTheLinkOptions();
    void optionsChosenReachTheNextUpdate();

    void undoWithoutFileOnlyComplains();
    void undoAsksNamingThePageOrItsSite_data();
    void undoAsksNamingThePageOrItsSite();
    void undoRunsThroughTheCoreAndShowsItsSummary();
    void undoFailureEndsWithAMessage();
    void undoRestoresWhatUpdateChanged_data();
    void undoRestoresWhatUpdateChanged();

    void keysAndRightClickOpenTheContextMenu_data();
    void keysAndRightClickOpenTheContextMenu();
    void windowHintsAtItsContextMenu_data();
    void windowHintsAtItsContextMenu();

    void summaryNamesTheRedirectFolderOnlyWithRedirectPages_data();
    void summaryNamesTheRedirectFolderOnlyWithRedirectPages();
    void undoThatKeepsTheRedirectFolderSaysNothingOfIt();

    void largestSiteReachesUpdateAndUndo_data();
    void largestSiteReachesUpdateAndUndo();
    void tooLargeSiteNamesTheLimitInUse_data();
    void tooLargeSiteNamesTheLimitInUse();

    void startPageIsSelected_data();
    void startPageIsSelected();
    void startPageAfterRefusedTermsShowsNothing();
    void startPageThatCannotBeReadByItsUser();

private:
    // Each of these is made per test, in init or newDialog, and reset in cleanup.
    std::unique_ptr<ScopedSettingsStore> m_store;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CLinkMaskDlg> m_dialog;
    // The cancel path is the one way the dialog ends rejected: this counts its runs.
    std::unique_ptr<QSignalSpy> m_cancels;

    // Replaces the dialog and its cancel spy. The old spy is released before the old dialog is
    // destroyed, so a spy never outlives the dialog it watches.
    CLinkMaskDlg* newDialog();
    // Gives 0 when no dialog has been made yet.
    int cancels() const { return m_cancels ? int(m_cancels->count()) : 0; }

    // The dialog after its initialisation, with the terms already accepted.
    CLinkMaskDlg* initialisedDialog();
    // Also shows and activates the dialog; returns nullptr if it never becomes active.
    CLinkMaskDlg* shownDialog();
    QString makePage(const QString& name, const QByteArray& content);
    // The information box of one Update or undo run from the dialog, with its own core;
    // undo is answered Yes.
    QString runSummary(CLinkMaskDlg* dialog, bool undo);
    // The texts of the context menu's entries in order, a separator as "-".
    static QStringList contextMenuTexts(const QWidget* dialog);
    // Returns nullptr when no entry has that text; separators are skipped.
    static QAction* contextMenuEntry(const QWidget* dialog, const QString& text);
};

// What one run of the Update core was given.
struct SeenRun
{
    // The path Update was given, in the form the dialog passes it on.
    std::string fileName;
    bool wholeSite = false;
    UpdateOptions options;
};

// FileChooser::reset clears any queued name or recorded request, so nothing leaks in from another
// test.
void LinkMaskDlgTest::init()
{
    m_store = std::make_unique<ScopedSettingsStore>();
    m_dir = std::make_unique<QTemporaryDir>();
    MessageBox::setUnattended(true);
    FileChooser::reset();
}

// Same order as newDialog: the spy before the dialog, and the dialog before the folder and
// settings it may use.
void LinkMaskDlgTest::cleanup()
{
    m_cancels.reset();
    m_dialog.reset();
    MessageBox::setUnattended(false);
    FileChooser::reset();
    m_dir.reset();
    m_store.reset();
}

CLinkMaskDlg* LinkMaskDlgTest::newDialog()
{
    m_cancels.reset();
    m_dialog = std::make_unique<CLinkMaskDlg>();
    m_cancels = std::make_unique<QSignalSpy>(m_dialog.get(), &QDialog::rejected);
    return m_dialog.get();
}

// Writes the terms only when 0 or nothing is stored. Any other value a test stored is kept,
// because every non-zero value counts as accepted.
CLinkMaskDlg* LinkMaskDlgTest::initialisedDialog()
{
    if (ReadSetting(settings::kTerms) == 0)
        WriteSetting(settings::kTerms, 1);
    newDialog();
    m_dialog->OnInitDialog();
    return m_dialog.get();
}

CLinkMaskDlg* LinkMaskDlgTest::shownDialog()
{
    CLinkMaskDlg* dialog = initialisedDialog();
    dialog->show();
    QApplication::setActiveWindow(dialog);
    if (!QTest::qWaitForWindowActive(dialog))
        return nullptr;
    return dialog;
}

// Returns the last box's text when that box is an information box. Otherwise it returns a marked
// string that carries the last box's text, so a failing compare shows what appeared instead of the
// summary.
QString LinkMaskDlgTest::runSummary(CLinkMaskDlg* dialog, bool undo)
{
    if (undo) {
        MessageBox::setNextAnswer(QMessageBox::Yes);
        dialog->OnUndoChanges();
    } else {
        dialog->RunUpdate();
    }
    const auto shown = MessageBox::takeShown();
    if (shown.isEmpty() || shown.last().kind != MessageBox::Kind::Information)
        return QStringLiteral("no summary; last box: ") + (shown.isEmpty() ? QString() : shown.last().text);
    return shown.last().text;
}

// Creates any missing parent folders first. The path is returned even if the write fails; the
// later checks on content then fail.
QString LinkMaskDlgTest::makePage(const QString& name, const QByteArray& content)
{
    const QString path = m_dir->filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

void LinkMaskDlgTest::firstStartAsksTermsThenShowsDefaults()
{
    // The answer is queued before initialisation, because the terms question is asked inside
    // OnInitDialog.
    MessageBox::setNextAnswer(QMessageBox::Yes);
    newDialog();
    m_dialog->OnInitDialog();

    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Question);
    QVERIFY2(shown[0].text.startsWith(QStringLiteral("Thank you for using Linkveil\n\n")),
             qPrintable(shown[0].text));
    QVERIFY(shown[0].text.endsWith(QString::fromUtf8(kQuestion)));
    // The maker's name and the "as is" wording must be part of the disclaimer.
    QVERIFY(shown[0].text.contains(QStringLiteral("Quorvane Software")));
    QVERIFY(shown[0].text.contains(QStringLiteral("\"as is\"")));
    // Thank-you line, introduction, disclaimer: three blocks before the question.
    const QString disclaimer = shown[0].text.chopped(int(qstrlen(kQuestion)));
    QCOMPARE(disclaimer.split(QStringLiteral("\n\n")).size(), 3);
    QVERIFY(!disclaimer.contains(QStringLiteral("\n\n\n")));

    auto* box = m_dialog->findChild<QCheckBox*>(QStringLiteral("wholeSiteBox"));
    auto* fileName = m_dialog->findChild<CPathLabel*>(QStringLiteral("fileNameLabel"));
    QVERIFY(box && fileName);
    // With nothing stored, the whole-site box starts ticked and no path is shown.
    QVERIFY(box->isChecked());
    QCOMPARE(fileName->path(), QString());
    QCOMPARE(fileName->text(), QString());
}

// Only Yes stores anything, and it stores just the terms key. The NoButton row queues no answer,
// so the box gives its default.
void LinkMaskDlgTest::termsAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("storedKeys");
    QTest::newRow("Yes accepts and stores 1") << int(QMessageBox::Yes) << false << QStringList {"LU/Terms"};
    QTest::newRow("No refuses and stores nothing") << int(QMessageBox::No) << true << QStringList {};
    // Unattended boxes answer with their default button, as Enter does.
    QTest::newRow("Enter is No") << int(QMessageBox::NoButton) << true << QStringList {};
}

// Compares the store's keys exactly, so a refusal that stored anything at all fails.
void LinkMaskDlgTest::termsAnswer()
{
    QFETCH(int, answer);
    QFETCH(bool, refused);
    QFETCH(QStringList, storedKeys);
    if (answer != QMessageBox::NoButton)
        MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
    newDialog();
    m_dialog->OnInitDialog();
    QCOMPARE(m_dialog->termsRefused(), refused);
    QCOMPARE(m_store->keys(), storedKeys);
    if (!refused)
        QCOMPARE(ReadSetting(settings::kTerms), 1);
}

// A refusal makes DoModal return -1 without ever showing the dialog. So finished is never emitted,
// the cancel path never runs, and the store keeps only the file name written here.
void LinkMaskDlgTest::refusedTermsNeverRunTheDialog()
{
    WriteSetting(settings::kFileName, QStringLiteral("/site/old.htm"));
    MessageBox::setNextAnswer(QMessageBox::No);
    newDialog();
    QSignalSpy finished(m_dialog.get(), &QDialog::finished);

    QCOMPARE(m_dialog->DoModal(), -1);
    QVERIFY(!m_dialog->isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(cancels(), 0);
    QCOMPARE(m_store->keys(), QStringList {QStringLiteral("LU/FileName")});
    // The next start asks again.
    MessageBox::takeShown();
    CLinkMaskDlg again;
    again.OnInitDialog();
    QCOMPARE(MessageBox::takeShown().size(), 1);
}

// The stored value is left as it is rather than rewritten as 1.
void LinkMaskDlgTest::acceptedTermsAreNotAskedAgain_data()
{
    QTest::addColumn<int>("terms");
    QTest::newRow("1") << 1;
    QTest::newRow("any other non-zero value") << 2;
    QTest::newRow("negative") << -1;
}

void LinkMaskDlgTest::acceptedTermsAreNotAskedAgain()
{
    QFETCH(int, terms);
    WriteSetting(settings::kTerms, terms);
    newDialog();
    m_dialog->OnInitDialog();
    QVERIFY(MessageBox::takeShown().isEmpty());
    QVERIFY(!m_dialog->termsRefused());
    QCOMPARE(ReadSetting(settings::kTerms), terms);
}

// Only 1 and 2 tick the box; 5 and -1 clear it. The third column shows that Update stores the
// box's state (0 or 1), not the value read at start. For example, 2 is stored back as 1.
void LinkMaskDlgTest::storedWholeSiteShowsInTheBox_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("storedByUpdate");
    QTest::newRow("0 clear") << 0 << false << 0;
    QTest::newRow("1 ticked") << 1 << true << 1;
    QTest::newRow("2 ticked") << 2 << true << 1;
    QTest::newRow("5 clear, becomes 0") << 5 << false << 0;
    QTest::newRow("-1 clear, becomes 0") << -1 << false << 0;
}

void LinkMaskDlgTest::storedWholeSiteShowsInTheBox()
{
    QFETCH(int, stored);
    QFETCH(bool, checked);
    QFETCH(int, storedByUpdate);
    WriteSetting(settings::kWholeSite, stored);
    // A file name is needed or Update would only complain; a missing file is enough because the
    // core is replaced.
    WriteSetting(settings::kFileName, m_dir->filePath(QStringLiteral("missing.htm")));
    CLinkMaskDlg* dialog = initialisedDialog();
    QCOMPARE(dialog->findChild<QCheckBox*>(QStringLiteral("wholeSiteBox"))->isChecked(), checked);

    dialog->setUpdateRunner([](const std::string&, bool, const UpdateOptions&, Reporter&) {});
    dialog->RunUpdate();
    QCOMPARE(ReadSetting(settings::kWholeSite), storedByUpdate);
}

// Checks the window's fixed size and frame buttons, its proportions, background, icon sizes,
// banners and buttons with their picture sizes, the two texts, and that the direct child controls
// lie inside the window without overlapping.
void LinkMaskDlgTest::layoutHasItsControlsFacesAndSizes()
{
    CLinkMaskDlg* dialog = initialisedDialog();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Linkveil"));
    // Equal minimum and maximum sizes mean the user cannot resize the dialog.
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    // 282 x 215 dialog units: wider than high by about the template's proportions.
    const double ratio = double(dialog->width()) / dialog->height();
    // 282 / 215 is about 1.31, inside the 1.0 to 1.5 range allowed here.
    QVERIFY2(ratio > 1.0 && ratio < 1.5, qPrintable(QString::number(ratio)));
    QCOMPARE(dialog->palette().color(QPalette::Window), QColor(Qt::white));

    const QList<QSize> iconSizes = dialog->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(16, 16)));
    QVERIFY(iconSizes.contains(QSize(32, 32)));

    struct Banner
    {
        const char* name;
        QSize size;
    };
    for (const Banner& banner :
         {Banner {"topBanner", QSize(400, 111)}, Banner {"bottomBanner", QSize(400, 47)}}) {
        auto* label = dialog->findChild<CBannerLabel*>(QLatin1String(banner.name));
        QVERIFY(label);
        QCOMPARE(label->size(), banner.size);
        // The label must have exactly its picture's size, so the picture is neither scaled nor
        // cropped.
        QCOMPARE(label->pixmap().size(), banner.size);
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
    }

    struct Button
    {
        const char* name;
        const char* text;
        QSize face;
    };
    for (const Button& button : {Button {"helpButton", "Help", QSize(58, 16)},
                                 Button {"selectFileButton", "Select File", QSize(68, 16)},
                                 Button {"updateButton", "Update", QSize(58, 16)}}) {
        auto* widget = dialog->findChild<CBitmapButton*>(QLatin1String(button.name));
        QVERIFY(widget);
        QCOMPARE(widget->accessibleName(), QString::fromUtf8(button.text));
        QCOMPARE(widget->face().size(), button.face);
    }

    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("helpHint"))->text(),
             QStringLiteral("Please read the help before using this software     ..................."));
    QCOMPARE(dialog->findChild<QCheckBox*>(QStringLiteral("wholeSiteBox"))->text(),
             QStringLiteral("Process entire web site"));

    // Every control lies inside the dialog, and only the group box holds others.
    const QRect client = dialog->rect();
    // Only direct children are taken, so the controls inside the group box are not counted twice.
    // At least nine controls are expected.
    const QList<QWidget*> controls = dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(controls.size() >= 9);
    for (QWidget* control : controls) {
        QVERIFY2(client.contains(control->geometry()), qPrintable(control->objectName()));
        // The group box is skipped, and never counted as an overlap, because it encloses other
        // controls by design.
        if (qobject_cast<QGroupBox*>(control))
            continue;
        for (QWidget* other : controls) {
            if (other != control && !qobject_cast<QGroupBox*>(other))
                QVERIFY2(!control->geometry().intersects(other->geometry()),
                         qPrintable(control->objectName() + " overlaps " + other->objectName()));
        }
    }
}

void LinkMaskDlgTest::focusStartsOnHelpAndTabsThroughTheControls()
{
    CLinkMaskDlg* dialog = shownDialog();
    QVERIFY(dialog);
    // Focus starts on Help and visits Select File, the check box and Update. It then wraps back to
    // Help, which the fifth entry checks.
    const QStringList expected {"helpButton", "selectFileButton", "wholeSiteBox", "updateButton",
                                "helpButton"};
    QCOMPARE(QApplication::focusWidget()->objectName(), expected.first());
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), expected[i]);
    }
}

void LinkMaskDlgTest::longPathShowsWhatFitsAndKeepsTheWholePath()
{
    // The folder name alone is 120 characters, far wider than the label.
    const QString path = QStringLiteral("/home/someone/websites/") + QString(120, QLatin1Char('d'))
        + QStringLiteral("/products/index.html");
    WriteSetting(settings::kFileName, path);
    CLinkMaskDlg* dialog = initialisedDialog();
    auto* label = dialog->findChild<CPathLabel*>(QStringLiteral("fileNameLabel"));
    QCOMPARE(label->path(), path);
    QCOMPARE(label->toolTip(), path);
    // The shown text must differ from the path, fit the label's width and still end with the file
    // name. The full path stays in path() and the tooltip.
    QVERIFY(label->text() != path);
    QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) <= label->width());
    QVERIFY2(label->text().endsWith(QStringLiteral("index.html")), qPrintable(label->text()));

    // Update works on the whole path, not on what is shown.
    std::string ran;
    dialog->setUpdateRunner(
        [&ran](const std::string& fileName, bool, const UpdateOptions&, Reporter&) { ran = fileName; });
    dialog->RunUpdate();
    QCOMPARE(QString::fromStdString(ran), path);
}

void LinkMaskDlgTest::oneTypefaceThroughout()
{
    // Every window the dialog can open must use the dialog's family: both box kinds, About, the
    // file dialog (built from an empty request) and Options. Each window's children must use it
    // too.
    CLinkMaskDlg* dialog = initialisedDialog();
    const QString face = QFontInfo(dialog->font()).family();
    QScopedPointer<QMessageBox> error(
        MessageBox::create(dialog, MessageBox::Kind::Error, QStringLiteral("E")));
    QScopedPointer<QMessageBox> terms(
        MessageBox::create(dialog, MessageBox::Kind::Question, QStringLiteral("Q")));
    CAboutDlg about(dialog);
    QScopedPointer<QFileDialog> files(FileChooser::createOpenDialog(dialog, OpenFileRequest {}));
    COptionsDlg options(dialog->linkOptions(), dialog);

    QList<QWidget*> windows {dialog, error.data(), terms.data(), &about, files.data(), &options};
    QList<QWidget*> widgets = windows;
    for (QWidget* window : windows)
        widgets += window->findChildren<QWidget*>();
    for (const QWidget* widget : widgets) {
        QVERIFY2(QFontInfo(widget->font()).family() == face,
                 qPrintable(QStringLiteral("%1 (%2): %3, not %4")
                                .arg(widget->objectName(), QLatin1String(widget->metaObject()->className()),
                                     QFontInfo(widget->font()).family(), face)));
    }
    // The context menu with the About entry, and the file name's tooltip.
    QCOMPARE(QFontInfo(QApplication::font("QMenu")).family(), face);
    QCOMPARE(QFontInfo(QToolTip::font()).family(), face);
}

void LinkMaskDlgTest::helpLineLeadsToTheHelpButton()
{
    CLinkMaskDlg* dialog = shownDialog();
    QVERIFY(dialog);
    auto* hint = dialog->findChild<QLabel*>(QStringLiteral("helpHint"));
    auto* help = dialog->findChild<CBitmapButton*>(QStringLiteral("helpButton"));
    QVERIFY(hint && help);
    QCOMPARE(hint->text(),
             QStringLiteral("Please read the help before using this software     ..................."));

    // The last dot drawn, against the left edge of the Help button's face.
    const QImage drawn = hint->grab().toImage();
    int lastInk = -1;
    for (int x = 0; x < drawn.width(); ++x) {
        for (int y = 0; y < drawn.height(); ++y) {
            if (qGray(drawn.pixel(x, y)) < 160)
                lastInk = x;
        }
    }
    QVERIFY(lastInk >= 0);
    const int inkEnd = hint->mapTo(dialog, QPoint(lastInk, 0)).x();
    // The face's left edge is the button's centre minus half the face width. The
    // device-independent size keeps this in logical pixels on high-density screens.
    const int faceStart
        = help->geometry().center().x() - help->face().deviceIndependentSize().toSize().width() / 2;
    const int dot = hint->fontMetrics().horizontalAdvance(QLatin1Char('.'));
    // The dots must stop before the face, at most two dots plus 2 pixels short of it. With 4-pixel
    // dots, for example, the gap may be 1 to 10 pixels.
    QVERIFY2(inkEnd < faceStart && faceStart - inkEnd <= 2 * dot + 2,
             qPrintable(QStringLiteral("dots end at %1, Help starts at %2").arg(inkEnd).arg(faceStart)));
}

void LinkMaskDlgTest::selectFileShowsPathAndStoresItsFolder()
{
    const QString page = makePage(QStringLiteral("index.html"), "<a href=\"x\">x</a>");
    // Stored values as a previous Update would leave them, so the test can see which of them
    // Select File changes.
    WriteSetting(settings::kFileName, QStringLiteral("/old/site/page.htm"));
    WriteSetting(settings::kInitDir, QStringLiteral("/old/site"));
    CLinkMaskDlg* dialog = initialisedDialog();
    // A box the user unticked keeps its state through the selection.
    dialog->findChild<QCheckBox*>(QStringLiteral("wholeSiteBox"))->setChecked(false);

    FileChooser::setNextFileName(page);
    dialog->findChild<CBitmapButton*>(QStringLiteral("selectFileButton"))->click();

    const auto request = FileChooser::takeLastRequest();
    QVERIFY(request.has_value());
    QCOMPARE(request->title, QStringLiteral("Select file to be processed"));
    // The chooser starts in the stored InitDir.
    QCOMPARE(request->initialFolder, QStringLiteral("/old/site"));
    QCOMPARE(request->filters.size(), 3);
    QCOMPARE(request->filters[0].label, QStringLiteral("HTML Files (*.htm, *.html)"));
    QCOMPARE(request->filters[1].label, QStringLiteral("Php Files (*.php)"));
    QCOMPARE(request->filters[2].label, QStringLiteral("All Files (*.*)"));

    QCOMPARE(dialog->findChild<CPathLabel*>(QStringLiteral("fileNameLabel"))->path(), page);
    QVERIFY(!dialog->findChild<QCheckBox*>(QStringLiteral("wholeSiteBox"))->isChecked());
    // Select File stores only the page's folder. The file name itself is stored by Update, as
    // updateStoresValuesEvenWhenTheRunFails shows.
    QCOMPARE(ReadSetting(settings::kInitDir), m_dir->path());
    QCOMPARE(ReadSetting(settings::kFileName), QStringLiteral("/old/site/page.htm"));
}

void LinkMaskDlgTest::selectFileCancelChangesNothing()
{
    WriteSetting(settings::kFileName, QStringLiteral("/old/site/page.htm"));
    WriteSetting(settings::kInitDir, QStringLiteral("/old/site"));
    CLinkMaskDlg* dialog = initialisedDialog();
    // An empty queued name plays a cancelled chooser. The request is still made, but the label and
    // both settings stay as they were.
    FileChooser::setNextFileName(QString());
    dialog->SelectPageFile();
    QVERIFY(FileChooser::takeLastRequest().has_value());
    QCOMPARE(dialog->findChild<CPathLabel*>(QStringLiteral("fileNameLabel"))->path(),
             QStringLiteral("/old/site/page.htm"));
    QCOMPARE(ReadSetting(settings::kInitDir), QStringLiteral("/old/site"));
    QCOMPARE(ReadSetting(settings::kFileName), QStringLiteral("/old/site/page.htm"));
}

void LinkMaskDlgTest::selectFileStartsInTheLastFolder()
{
    const QString page = makePage(QStringLiteral("shop.php"), "<?php ?>");
    CLinkMaskDlg* dialog = initialisedDialog();
    FileChooser::setNextFileName(page);
    dialog->SelectPageFile();
    // With no InitDir stored, the first request has an empty folder. The second request, even one
    // then cancelled, starts in the folder of the page just picked.
    QCOMPARE(FileChooser::takeLastRequest()->initialFolder, QString());
    FileChooser::setNextFileName(QString());
    dialog->SelectPageFile();
    QCOMPARE(FileChooser::takeLastRequest()->initialFolder, m_dir->path());
}

void LinkMaskDlgTest::updateWithoutFileOnlyComplains()
{
    CLinkMaskDlg* dialog = initialisedDialog();
    bool ran = false;
    dialog->setUpdateRunner(
        [&ran](const std::string&, bool, const UpdateOptions&, Reporter&) { ran = true; });
    // Clicking Update with no file shows only the complaint box. The runner never runs, only the
    // terms key is stored, and no wait cursor is left behind.
    dialog->findChild<CBitmapButton*>(QStringLiteral("updateButton"))->click();

    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    QCOMPARE(shown[0].text, QStringLiteral("Please use \"Select File\" before clicking \"Update\""));
    QVERIFY(!ran);
    QCOMPARE(m_store->keys(), QStringList {QStringLiteral("LU/Terms")});
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void LinkMaskDlgTest::updateStoresValuesEvenWhenTheRunFails()
{
    // The dialog's own core runs on a missing file. It shows an error naming the path, but the box
    // state and the file name are stored all the same.
    const QString missing = m_dir->filePath(QStringLiteral("gone.htm"));
    CLinkMaskDlg* dialog = initialisedDialog();
    FileChooser::setNextFileName(missing);
    dialog->SelectPageFile();
    dialog->findChild<QCheckBox*>(QStringLiteral("wholeSiteBox"))->setChecked(false);
    dialog->RunUpdate();

    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    QVERIFY2(shown[0].text.contains(missing), qPrintable(shown[0].text));
    QCOMPARE(ReadSetting(settings::kWholeSite), 0);
    QCOMPARE(ReadSetting(settings::kFileName), missing);
}

// The dialog's own core runs on a one-link page: one update is reported, and the rewritten page
// contains an onMouseOver handler.
void LinkMaskDlgTest::updateRewritesTheSelectedPage()
{
    const QString page
        = makePage(QStringLiteral("index.html"),
                   "<html><body><a href=\"http://www.example.com/buy?id=7\">Buy</a></body></html>");
    CLinkMaskDlg* dialog = initialisedDialog();
    FileChooser::setNextFileName(page);
    dialog->SelectPageFile();
    dialog->findChild<QCheckBox*>(QStringLiteral("wholeSiteBox"))->setChecked(false);
    dialog->RunUpdate();

    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Information);
    QCOMPARE(shown[0].text, QStringLiteral("1 update made"));
    QVERIFY(readFile(page).contains("onMouseOver"));
}

void LinkMaskDlgTest::updateHoldsTheWaitCursorUntilTheRunIsOver_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("message");
    QTest::newRow("completes") << "completes"
                               << "";
    QTest::newRow("out of memory") << "bad_alloc"
                                   << "There is not enough memory to complete the update.";
    // Any exception other than bad_alloc is reported as the fixed prefix followed by what() of the
    // exception.
    QTest::newRow("other failure") << "runtime_error"
                                   << "The update stopped: disk on fire";
}

void LinkMaskDlgTest::updateHoldsTheWaitCursorUntilTheRunIsOver()
{
    QFETCH(QString, outcome);
    QFETCH(QString, message);
    WriteSetting(settings::kFileName, QStringLiteral("/site/index.htm"));
    CLinkMaskDlg* dialog = initialisedDialog();
    bool waitCursorDuringRun = false;
    // The runner records whether the wait cursor is set during the run, then throws or reports as
    // the row asks.
    dialog->setUpdateRunner([&](const std::string&, bool, const UpdateOptions&, Reporter& reporter) {
        const QCursor* cursor = QApplication::overrideCursor();
        waitCursorDuringRun = cursor && cursor->shape() == Qt::WaitCursor;
        if (outcome == QLatin1String("bad_alloc"))
            throw std::bad_alloc();
        if (outcome == QLatin1String("runtime_error"))
            throw std::runtime_error("disk on fire");
        reporter.information("No updates made");
    });
    dialog->RunUpdate();

    QVERIFY(waitCursorDuringRun);
    // The override cursor is gone even after a throw, so the dialog must restore it on every way
    // out of the run.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    if (message.isEmpty()) {
        QCOMPARE(shown[0].kind, MessageBox::Kind::Information);
    } else {
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QCOMPARE(shown[0].text, message);
    }
}

// result is the dialog's end state, or -1 when it stays open. pressed tells whether Select File
// sent a request to the chooser.
void LinkMaskDlgTest::keysEndTheDialogByTheirPath_data()
{
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result"); // -1: the dialog stays open
    QTest::addColumn<bool>("pressed"); // Select File was pressed
    QTest::newRow("Escape on the check box cancels")
        << "wholeSiteBox" << int(Qt::Key_Escape) << int(QDialog::Rejected) << false;
    QTest::newRow("Escape on a button cancels")
        << "helpButton" << int(Qt::Key_Escape) << int(QDialog::Rejected) << false;
    QTest::newRow("Enter on the check box is OK")
        << "wholeSiteBox" << int(Qt::Key_Return) << int(QDialog::Accepted) << false;
    QTest::newRow("keypad Enter on the check box is OK")
        << "wholeSiteBox" << int(Qt::Key_Enter) << int(QDialog::Accepted) << false;
    QTest::newRow("Enter on Select File presses it")
        << "selectFileButton" << int(Qt::Key_Return) << -1 << true;
    QTest::newRow("Space on Select File presses it")
        << "selectFileButton" << int(Qt::Key_Space) << -1 << true;
    QTest::newRow("Enter on Update presses it, not a button pressed before")
        << "updateButton" << int(Qt::Key_Return) << -1 << false;
}

void LinkMaskDlgTest::keysEndTheDialogByTheirPath()
{
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(int, result);
    QFETCH(bool, pressed);
    CLinkMaskDlg* dialog = shownDialog();
    QVERIFY(dialog);
    QSignalSpy finished(dialog, &QDialog::finished);
    bool updated = false;
    dialog->setUpdateRunner(
        [&updated](const std::string&, bool, const UpdateOptions&, Reporter&) { updated = true; });

    // Select File was the last button used; Enter elsewhere must not go back to it.
    FileChooser::setNextFileName(QString());
    // Select File is clicked and cancelled first, so it is the last button used. The request is
    // taken so that only a new one counts below.
    dialog->findChild<CBitmapButton*>(QStringLiteral("selectFileButton"))->click();
    FileChooser::takeLastRequest();

    FileChooser::setNextFileName(QString());
    QWidget* target = dialog->findChild<QWidget*>(focus);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // Qt::Key_Enter is the keypad key, which arrives with the keypad modifier.
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    QTest::keyClick(target, Qt::Key(key), modifiers);

    QCOMPARE(FileChooser::takeLastRequest().has_value(), pressed);
    if (result < 0) {
        QVERIFY(dialog->isVisible());
        QCOMPARE(finished.count(), 0);
    } else {
        QVERIFY(!dialog->isVisible());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog->result(), result);
        // The cancel path runs only for rejection; Enter's acceptance must not run it.
        QCOMPARE(cancels(), result == QDialog::Rejected ? 1 : 0);
    }
    if (focus == QLatin1String("updateButton")) {
        // No file selected: the Update button ran and only complained.
        QCOMPARE(MessageBox::takeShown().size(), 1);
        QVERIFY(!updated);
    }
}

void LinkMaskDlgTest::closeBoxTakesTheCancelPath()
{
    CLinkMaskDlg* dialog = shownDialog();
    QVERIFY(dialog);
    // close() returns true, so the dialog accepted the close, and the close box took the same
    // cancel path that Escape takes.
    QVERIFY(dialog->close());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    QCOMPARE(cancels(), 1);
}

// The dialog clears the low four bits of a command before matching it. For example, 31 & 0xFFF0
// gives 16, About, while 15 gives 0 and is not handled. 32 opens Options, 48 is Undo changes, and
// 64 matches nothing. The close command is left to the system, so handled is false.
void LinkMaskDlgTest::aboutOpensFromMenuAndSystemCommands_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("handled"); // the dialog took the command (About or one of the others)
    QTest::newRow("context menu entry") << "menu" << 0 << true << true;
    QTest::newRow("command 16") << "command" << 16 << true << true;
    QTest::newRow("command 31, low bits ignored") << "command" << 31 << true << true;
    QTest::newRow("command 15") << "command" << 15 << false << false;
    QTest::newRow("command 32 is Options") << "command" << 32 << false << true;
    QTest::newRow("command 48 is Undo changes") << "command" << 48 << false << true;
    QTest::newRow("command 64") << "command" << 64 << false << false;
    QTest::newRow("close command") << "command" << 0xF060 << false << false;
}

void LinkMaskDlgTest::aboutOpensFromMenuAndSystemCommands()
{
    QFETCH(QString, how);
    QFETCH(int, command);
    QFETCH(bool, opens);
    QFETCH(bool, handled);
    CLinkMaskDlg* dialog = shownDialog();
    QVERIFY(dialog);
    ModalWatcher<CAboutDlg> watcher;
    ModalWatcher<COptionsDlg> optionsWatcher; // answers the Options dialog of command 32

    if (how == QLatin1String("menu")) {
        // The context menu is built from the dialog's own actions, so About is found and triggered
        // there.
        QCOMPARE(dialog->contextMenuPolicy(), Qt::ActionsContextMenu);
        QAction* about = nullptr;
        for (QAction* action : dialog->actions()) {
            if (action->text() == QLatin1String("&About ..."))
                about = action;
        }
        QVERIFY(about);
        about->trigger();
    } else {
        // The return value tells whether the dialog took the command.
        QCOMPARE(dialog->OnSysCommand(unsigned(command)), handled);
    }

    // Exactly one About dialog is seen for the rows that open it, and none otherwise. The dialog
    // itself stays visible either way.
    QCOMPARE(watcher.seen.size(), opens ? 1 : 0);
    QVERIFY(dialog->isVisible());
    if (!opens)
        return;
    const auto& seen = watcher.seen.first();
    QCOMPARE(seen.title, QStringLiteral("About Linkveil"));
    QVERIFY(seen.modal);
    QVERIFY(seen.labels.contains(QStringLiteral("Linkveil - Version 1.0")));
    QVERIFY(std::any_of(seen.labels.begin(), seen.labels.end(), [](const QString& text) {
        return text.contains(QLatin1String("Quorvane Software"));
    }));
}

QStringList LinkMaskDlgTest::contextMenuTexts(const QWidget* dialog)
{
    QStringList texts;
    // Separators show as "-", so the expected lists can show where they fall.
    for (const QAction* action : dialog->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

QAction* LinkMaskDlgTest::contextMenuEntry(const QWidget* dialog, const QString& text)
{
    for (QAction* action : dialog->actions()) {
        if (!action->isSeparator() && action->text() == text)
            return action;
    }
    return nullptr;
}

void LinkMaskDlgTest::optionsAndUndoStandBeforeAboutsSeparator()
{
    CLinkMaskDlg* dialog = initialisedDialog();
    QCOMPARE(dialog->contextMenuPolicy(), Qt::ActionsContextMenu);
    // Options and Undo come first, then a separator, then About, last.
    const QStringList expected {"Options...", "Undo changes...", "-", "&About ..."};
    QCOMPARE(contextMenuTexts(dialog), expected);

    // The system menu (on Windows): apart from the system's own entries, then the same,
    // still ending with a separator and About.
    QStringList system;
    for (const CLinkMaskDlg::MenuEntry& entry : CLinkMaskDlg::menuEntries())
        system.append(entry.commandId == 0 ? QStringLiteral("-") : QString::fromUtf8(entry.text));
    QCOMPARE(system, QStringList {"-"} + expected);
    QCOMPARE(CLinkMaskDlg::menuEntries().back().commandId, CLinkMaskDlg::IDM_ABOUTBOX);
}

void LinkMaskDlgTest::systemMenuCommandsSurviveTheSystemsMask()
{
    // Gathers every non-separator command id, in menu order.
    QList<unsigned int> commands;
    for (const CLinkMaskDlg::MenuEntry& entry : CLinkMaskDlg::menuEntries()) {
        if (entry.commandId == 0)
            continue;
        const QString name = QString::fromUtf8(entry.text);
        // The system clears the low four bits; its own commands start at 0xF000.
        QVERIFY2((entry.commandId & 0xFFF0) == entry.commandId, qPrintable(name));
        QVERIFY2(entry.commandId < 0xF000, qPrintable(name));
        QVERIFY2(!commands.contains(entry.commandId), qPrintable(name));
        commands.append(entry.commandId);
    }
    // In menu order: Options 0x20, Undo 0x30, About 16.
    QCOMPARE(commands, (QList<unsigned int> {0x20, 0x30, 16}));
}

void LinkMaskDlgTest::optionsEntryOpensTheOptions_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<unsigned int>("command");
    QTest::newRow("context menu entry") << "menu" << 0u;
    QTest::newRow("system command 0x20") << "command" << 0x20u;
    // 0x2F & 0xFFF0 gives 0x20, so this still opens Options.
    QTest::newRow("system command 0x2F, low bits ignored") << "command" << 0x2Fu;
}

void LinkMaskDlgTest::optionsEntryOpensTheOptions()
{
    QFETCH(QString, how);
    QFETCH(unsigned int, command);
    CLinkMaskDlg* dialog = shownDialog();
    QVERIFY(dialog);
    ModalWatcher<COptionsDlg> watcher;
    // Watches About as well, to prove the Options command opens nothing else.
    ModalWatcher<CAboutDlg> about;
    if (how == QLatin1String("menu"))
        contextMenuEntry(dialog, QStringLiteral("Options..."))->trigger();
    else
        QVERIFY(dialog->OnSysCommand(command));
    QCOMPARE(watcher.seen.size(), 1);
    QCOMPARE(watcher.seen.first().title, QStringLiteral("Linkveil Options"));
    QVERIFY(watcher.seen.first().modal);
    QVERIFY(about.seen.isEmpty());
    QVERIFY(MessageBox::takeShown().isEmpty());
    QVERIFY(dialog->isVisible());
}

void LinkMaskDlgTest::storedLinkOptionsAreReadAtStart()
{
    // With nothing stored, the options equal a default LinkOptions. Values stored afterwards are
    // read by the next initialisation.
    QCOMPARE(initialisedDialog()->linkOptions(), LinkOptions {});

    WriteSetting(settings::kShortLinks, 1);
    WriteSetting(settings::kRedirectPages, 1);
    WriteSetting(settings::kRedirectFolder, QStringLiteral("links"));
    LinkOptions expected;
    expected.shortLinks = true;
    expected.redirectPages = true;
    expected.redirectFolder = QStringLiteral("links");
    QCOMPARE(initialisedDialog()->linkOptions(), expected);
}

// Stored inputs against what the run must get. Redirect pages with no usable folder get "go", and
// "../out" is not usable. Rules count only together with redirect pages.
void LinkMaskDlgTest::updatePassesTheLinkOptions_data()
{
    QTest::addColumn<int>("shortLinks");
    QTest::addColumn<int>("sponsored");
    QTest::addColumn<int>("redirectPages");
    QTest::addColumn<QString>("folder"); // stored; empty: none stored
    QTest::addColumn<int>("rules");
    QTest::addColumn<bool>("expectShort");
    QTest::addColumn<bool>("expectSponsored");
    QTest::addColumn<QString>("expectFolder");
    QTest::addColumn<bool>("expectRules");
    QTest::newRow("nothing stored: all off") << 0 << 0 << 0 << "" << 0 << false << false << "" << false;
    QTest::newRow("short links") << 1 << 0 << 0 << "" << 0 << true << false << "" << false;
    QTest::newRow("sponsored") << 0 << 1 << 0 << "" << 0 << false << true << "" << false;
    QTest::newRow("redirect pages in go") << 0 << 0 << 1 << "" << 0 << false << false << "go" << false;
    QTest::newRow("redirect pages and rules in links")
        << 0 << 0 << 1 << "links" << 1 << false << false << "links" << true;
    QTest::newRow("rules without redirect pages count for nothing")
        << 0 << 0 << 0 << "links" << 1 << false << false << "" << false;
    QTest::newRow("everything") << 1 << 1 << 1 << "out" << 1 << true << true << "out" << true;
    QTest::newRow("a stored folder that cannot be used gives go")
        << 0 << 0 << 1 << "../out" << 0 << false << false << "go" << false;
}

void LinkMaskDlgTest::updatePassesTheLinkOptions()
{
    QFETCH(int, shortLinks);
    QFETCH(int, sponsored);
    QFETCH(int, redirectPages);
    QFETCH(QString, folder);
    QFETCH(int, rules);
    QFETCH(bool, expectShort);
    QFETCH(bool, expectSponsored);
    QFETCH(QString, expectFolder);
    QFETCH(bool, expectRules);
    // The four flags are written only when one is non-zero, so the "nothing stored" row really
    // stores no key.
    if (shortLinks || sponsored || redirectPages || rules) {
        WriteSetting(settings::kShortLinks, shortLinks);
        WriteSetting(settings::kSponsored, sponsored);
        WriteSetting(settings::kRedirectPages, redirectPages);
        WriteSetting(settings::kRedirectRules, rules);
    }
    if (!folder.isEmpty())
        WriteSetting(settings::kRedirectFolder, folder);
    WriteSetting(settings::kFileName, QStringLiteral("/site/index.htm"));
    CLinkMaskDlg* dialog = initialisedDialog();
    QList<SeenRun> runs;
    dialog->setUpdateRunner(
        [&runs](const std::string& fileName, bool wholeSite, const UpdateOptions& options, Reporter&) {
            runs.append({fileName, wholeSite, options});
        });
    dialog->RunUpdate();

    QCOMPARE(runs.size(), 1);
    const UpdateOptions& options = runs[0].options;
    QCOMPARE(options.shortLinks, expectShort);
    QCOMPARE(options.sponsored, expectSponsored);
    QCOMPARE(QString::fromStdString(options.redirectFolder), expectFolder);
    QCOMPARE(options.redirectRules, expectRules);
    QVERIFY(!options.undo);
    QVERIFY(!options.dryRun);
    // maxItems is not stored in any row, so it must be the default value.
    QCOMPARE(options.maxItems, UpdateOptions {}.maxItems);
    // Update's own values are stored as ever; the options are not touched by it.
    QCOMPARE(ReadSetting(settings::kFileName), QStringLiteral("/site/index.htm"));
    const QStringList keys = m_store->keys();
    // The option keys written above do not count here, so they do not start with "LU/". The count
    // of three therefore shows the run stored only Update's own values.
    QCOMPARE(keys.filter(QStringLiteral("LU/")).size(), 3); // Terms, WholeSite, FileName
}

void LinkMaskDlgTest::optionsChosenReachTheNextUpdate()
{
    WriteSetting(settings::kFileName, QStringLiteral("/site/index.htm"));
    CLinkMaskDlg* dialog = shownDialog();
    QVERIFY(dialog);
    QList<SeenRun> runs;
    dialog->setUpdateRunner(
        [&runs](const std::string& fileName, bool wholeSite, const UpdateOptions& options, Reporter&) {
            runs.append({fileName, wholeSite, options});
        });

    ModalWatcher<COptionsDlg> watcher;
    // OK with sponsored links ticked applies the choice to the next run and stores it.
    watcher.answer = [](COptionsDlg* options) {
        options->findChild<QCheckBox*>(QStringLiteral("sponsoredBox"))->setChecked(true);
        options->findChild<QPushButton*>(QStringLiteral("optionsOk"))->click();
    };
    contextMenuEntry(dialog, QStringLiteral("Options..."))->trigger();
    QCOMPARE(watcher.seen.size(), 1);
    dialog->RunUpdate();
    // Cancel leaves them as they were.
    watcher.answer = [](COptionsDlg* options) {
        options->findChild<QCheckBox*>(QStringLiteral("sponsoredBox"))->setChecked(false);
        options->findChild<QCheckBox*>(QStringLiteral("shortLinksBox"))->setChecked(true);
        options->findChild<QPushButton*>(QStringLiteral("optionsCancel"))->click();
    };
    contextMenuEntry(dialog, QStringLiteral("Options..."))->trigger();
    QCOMPARE(watcher.seen.size(), 2);
    dialog->RunUpdate();

    QCOMPARE(runs.size(), 2);
    for (const SeenRun& run : runs) {
        QVERIFY(run.options.sponsored);
        QVERIFY(!run.options.shortLinks);
    }
    QCOMPARE(ReadSetting(settings::kSponsored), 1);
    QCOMPARE(ReadSetting(settings::kShortLinks), 0);
}

void LinkMaskDlgTest::undoWithoutFileOnlyComplains()
{
    CLinkMaskDlg* dialog = initialisedDialog();
    bool ran = false;
    dialog->setUpdateRunner(
        [&ran](const std::string&, bool, const UpdateOptions&, Reporter&) { ran = true; });
    // With no file selected, Undo shows only its complaint and stores nothing but the terms.
    contextMenuEntry(dialog, QStringLiteral("Undo changes..."))->trigger();

    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    QCOMPARE(shown[0].text, QStringLiteral("Please use \"Select File\" before choosing \"Undo changes...\""));
    QVERIFY(!ran);
    QCOMPARE(m_store->keys(), QStringList {QStringLiteral("LU/Terms")});
}

// Only Yes runs the undo. NoButton queues nothing, so the box's default decides, and that default
// is No.
void LinkMaskDlgTest::undoAsksNamingThePageOrItsSite_data()
{
    QTest::addColumn<bool>("wholeSite");
    QTest::addColumn<int>("answer"); // NoButton: the box's default, as Enter gives
    QTest::addColumn<bool>("runs");
    QTest::newRow("page, No") << false << int(QMessageBox::No) << false;
    QTest::newRow("page, Enter is No") << false << int(QMessageBox::NoButton) << false;
    QTest::newRow("page, Yes") << false << int(QMessageBox::Yes) << true;
    QTest::newRow("site, No") << true << int(QMessageBox::No) << false;
    QTest::newRow("site, Yes") << true << int(QMessageBox::Yes) << true;
}

void LinkMaskDlgTest::undoAsksNamingThePageOrItsSite()
{
    QFETCH(bool, wholeSite);
    QFETCH(int, answer);
    QFETCH(bool, runs);
    const QString page
        = makePage(QStringLiteral("index.html"), "<a href=\"http://shop.example/i?id=1\">x</a>");
    const QByteArray before = readFile(page);
    // The stored selection is the last Update's; the dialog shows another one now.
    WriteSetting(settings::kFileName, QStringLiteral("/elsewhere/old.htm"));
    // The stored whole-site value is the opposite of the box, so the test shows which one Undo
    // follows.
    WriteSetting(settings::kWholeSite, wholeSite ? 0 : 1);
    WriteSetting(settings::kRedirectFolder, QStringLiteral("links"));
    const QStringList storedBefore = m_store->keys();
    CLinkMaskDlg* dialog = initialisedDialog();
    FileChooser::setNextFileName(page);
    dialog->SelectPageFile();
    dialog->findChild<QCheckBox*>(QStringLiteral("wholeSiteBox"))->setChecked(wholeSite);
    const QString initDir = ReadSetting(settings::kInitDir);

    QList<SeenRun> seen;
    dialog->setUpdateRunner(
        [&seen](const std::string& fileName, bool site, const UpdateOptions& options, Reporter&) {
            seen.append({fileName, site, options});
        });
    if (answer != QMessageBox::NoButton)
        MessageBox::setNextAnswer(QMessageBox::StandardButton(answer));
    contextMenuEntry(dialog, QStringLiteral("Undo changes..."))->trigger();

    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Question);
    // The site question names the page's folder, and the page question names the page.
    const QString expected = wholeSite
        ? QStringLiteral("Undo every change Linkveil made to the web site in the folder\n\n%1\n\n"
                         "and put the links of all its pages back as they were?")
              .arg(m_dir->path())
        : QStringLiteral("Undo every change Linkveil made to the web page\n\n%1\n\n"
                         "and put its links back as they were?")
              .arg(page);
    QCOMPARE(shown[0].text, expected);

    QCOMPARE(seen.size(), runs ? 1 : 0);
    if (runs) {
        QCOMPARE(QString::fromStdString(seen[0].fileName), page);
        QCOMPARE(seen[0].wholeSite, wholeSite);
        QVERIFY(seen[0].options.undo);
        // Undo looks for redirect pages in the chosen folder and inserts nothing.
        QCOMPARE(QString::fromStdString(seen[0].options.redirectFolder), QStringLiteral("links"));
        QVERIFY(!seen[0].options.shortLinks && !seen[0].options.sponsored && !seen[0].options.redirectRules);
        QVERIFY(!seen[0].options.dryRun);
    }
    // Neither answer stores anything but what Select File stores, nor touches the page here.
    QCOMPARE(m_store->keys().size(), storedBefore.size() + 2); // Terms and InitDir
    QCOMPARE(ReadSetting(settings::kInitDir), initDir);
    QCOMPARE(ReadSetting(settings::kFileName), QStringLiteral("/elsewhere/old.htm"));
    QCOMPARE(ReadSetting(settings::kWholeSite), wholeSite ? 0 : 1);
    // The page is untouched because the runner is a recorder.
    QCOMPARE(readFile(page), before);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void LinkMaskDlgTest::undoRunsThroughTheCoreAndShowsItsSummary()
{
    WriteSetting(settings::kFileName, QStringLiteral("/site/index.htm"));
    CLinkMaskDlg* dialog = initialisedDialog();
    bool waitCursorDuringRun = false;
    dialog->setUpdateRunner([&](const std::string&, bool, const UpdateOptions& options, Reporter& reporter) {
        const QCursor* cursor = QApplication::overrideCursor();
        waitCursorDuringRun = cursor && cursor->shape() == Qt::WaitCursor;
        reporter.information(options.undo ? "1 web page checked\n\n3 links restored" : "wrong run");
    });
    MessageBox::setNextAnswer(QMessageBox::Yes);
    // IDM_UNDO through OnSysCommand takes the same path as the menu entry: the question box first,
    // then the run's summary.
    QVERIFY(dialog->OnSysCommand(CLinkMaskDlg::IDM_UNDO));

    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].kind, MessageBox::Kind::Information);
    QCOMPARE(shown[1].text, QStringLiteral("1 web page checked\n\n3 links restored"));
    QVERIFY(waitCursorDuringRun);
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void LinkMaskDlgTest::undoFailureEndsWithAMessage()
{
    WriteSetting(settings::kFileName, QStringLiteral("/site/index.htm"));
    CLinkMaskDlg* dialog = initialisedDialog();
    dialog->setUpdateRunner([](const std::string&, bool, const UpdateOptions&, Reporter&) {
        throw std::runtime_error("disk on fire");
    });
    MessageBox::setNextAnswer(QMessageBox::Yes);
    dialog->OnUndoChanges();
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[1].kind, MessageBox::Kind::Error);
    // An undo failure gets its own prefix before what() of the exception.
    QCOMPARE(shown[1].text, QStringLiteral("Undoing the changes stopped: disk on fire"));
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void LinkMaskDlgTest::undoRestoresWhatUpdateChanged_data()
{
    QTest::addColumn<bool>("wholeSite");
    QTest::addColumn<QString>("firstSummary");
    QTest::addColumn<QString>("secondSummary");
    QTest::newRow("page") << false << QStringLiteral("2 links restored")
                          << QStringLiteral("No links restored");
    QTest::newRow("site") << true << QStringLiteral("1 web page checked\n\n2 links restored")
                          << QStringLiteral("1 web page checked\n\nNo links restored");
}

// The dialog's own core: Update, then Undo changes... twice, each with its summary box.
void LinkMaskDlgTest::undoRestoresWhatUpdateChanged()
{
    QFETCH(bool, wholeSite);
    QFETCH(QString, firstSummary);
    QFETCH(QString, secondSummary);
    const QByteArray original = "<p><a href=\"http://shop.example/i?id=1\">x</a>\n"
                                "<a href='http://shop.example/j?id=2' rel=\"nofollow\">y</a></p>\n";
    const QString page = makePage(QStringLiteral("index.html"), original);
    CLinkMaskDlg* dialog = initialisedDialog();
    FileChooser::setNextFileName(page);
    dialog->SelectPageFile();
    dialog->findChild<QCheckBox*>(QStringLiteral("wholeSiteBox"))->setChecked(wholeSite);
    dialog->RunUpdate();
    auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].text,
             wholeSite ? QStringLiteral("1 web page checked\n\n2 updates made")
                       : QStringLiteral("2 updates made"));
    QVERIFY(readFile(page) != original);

    for (const QString& summary : {firstSummary, secondSummary}) {
        MessageBox::setNextAnswer(QMessageBox::Yes);
        contextMenuEntry(dialog, QStringLiteral("Undo changes..."))->trigger();
        shown = MessageBox::takeShown();
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Question);
        QCOMPARE(shown[1].kind, MessageBox::Kind::Information);
        QCOMPARE(shown[1].text, summary);
        QCOMPARE(readFile(page), original);
    }
    QVERIFY(QApplication::overrideCursor() == nullptr);
}

void LinkMaskDlgTest::keysAndRightClickOpenTheContextMenu_data()
{
    // Shift+F10 opens the menu on every control. Plain F10 and Ctrl+Shift+F10 do not. A right
    // click opens it on the background and on the check box; a left click does not.
    QTest::addColumn<QString>("focus"); // the control with the focus
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Shift+F10 on Help") << "helpButton"
                                       << "Shift+F10" << true;
    QTest::newRow("Shift+F10 on Select File") << "selectFileButton"
                                              << "Shift+F10" << true;
    QTest::newRow("Shift+F10 on the check box") << "wholeSiteBox"
                                                << "Shift+F10" << true;
    QTest::newRow("Shift+F10 on Update") << "updateButton"
                                         << "Shift+F10" << true;
    QTest::newRow("F10 alone") << "helpButton"
                               << "F10" << false;
    QTest::newRow("Ctrl+Shift+F10") << "helpButton"
                                    << "Ctrl+Shift+F10" << false;
    QTest::newRow("right click on the background") << "helpButton"
                                                   << "right click" << true;
    QTest::newRow("right click on the check box") << "wholeSiteBox"
                                                  << "right click" << true;
    QTest::newRow("left click on the background") << "helpButton"
                                                  << "left click" << false;
}

void LinkMaskDlgTest::keysAndRightClickOpenTheContextMenu()
{
    QFETCH(QString, focus);
    QFETCH(QString, how);
    QFETCH(bool, opens);
    CLinkMaskDlg* dialog = shownDialog();
    QVERIFY(dialog);
    QWidget* target = dialog->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    QCOMPARE(QApplication::focusWidget(), target);
    // Records each menu that opens, with its entries and position.
    MenuWatcher menus;
    // Left of the group box: the window's own background.
    const QPoint background(2, dialog->height() / 2);
    // Checks that the chosen point really is bare background, not a control.
    QVERIFY(dialog->childAt(background) == nullptr);
    // For the keyboard, the menu is expected at the centre of the focused control.
    QPoint expectedAt = target->mapToGlobal(target->rect().center());
    if (how == QLatin1String("Shift+F10")) {
        QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
    } else if (how == QLatin1String("F10")) {
        QTest::keyClick(target, Qt::Key_F10);
    } else if (how == QLatin1String("Ctrl+Shift+F10")) {
        QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier);
    } else {
        const QPoint at = focus == QLatin1String("wholeSiteBox")
            ? target->mapTo(dialog, target->rect().center())
            : background;
        expectedAt = dialog->mapToGlobal(at);
        // Through the window, as the window system delivers a click: it makes the menu request.
        QTest::mouseClick(dialog->windowHandle(),
                          how == QLatin1String("right click") ? Qt::RightButton : Qt::LeftButton,
                          Qt::NoModifier, at);
    }
    // Waits up to 5 seconds for a menu that should open. A short 200 ms is enough to see that none
    // opens.
    QTRY_COMPARE_WITH_TIMEOUT(menus.seen.size(), opens ? 1 : 0, opens ? 5000 : 200);
    QVERIFY(dialog->isVisible());
    if (!opens) {
        QVERIFY(MessageBox::takeShown().isEmpty());
        return;
    }
    QCOMPARE(menus.seen[0].entries, (QStringList {"Options...", "Undo changes...", "-", "&About ..."}));
    // Where the pointer was, or for the keyboard at the control with the focus.
    QCOMPARE(menus.seen[0].position, expectedAt);
    QVERIFY(MessageBox::takeShown().isEmpty());
}

void LinkMaskDlgTest::windowHintsAtItsContextMenu_data()
{
    QTest::addColumn<QString>("under"); // the control the pointer rests on; "" for the background
    QTest::addColumn<bool>("hint"); // the menu's hint, else the control's own tip
    QTest::newRow("background") << "" << true;
    QTest::newRow("group box") << "groupBox" << true;
    QTest::newRow("check box") << "wholeSiteBox" << true;
    QTest::newRow("Update") << "updateButton" << true;
    QTest::newRow("the path keeps its own tip") << "fileNameLabel" << false;
}

// The dialog's tooltip, also its accessible description, points to the context menu. Hovering the
// background, the group box, the check box or Update shows it. The path label shows its own tip
// instead, the full path.
void LinkMaskDlgTest::windowHintsAtItsContextMenu()
{
    QFETCH(QString, under);
    QFETCH(bool, hint);
    const QString page = QStringLiteral("/home/someone/site/index.html");
    WriteSetting(settings::kFileName, page);
    CLinkMaskDlg* dialog = shownDialog();
    QVERIFY(dialog);
    const QString text
        = QStringLiteral("Right-click (or press Shift+F10) for Options, Undo changes and About");
    QCOMPARE(dialog->toolTip(), text);
    QCOMPARE(dialog->accessibleDescription(), text);

    QWidget* widget = under.isEmpty() ? dialog : dialog->findChild<QWidget*>(under);
    QVERIFY(widget);
    const QPoint at = under.isEmpty() ? QPoint(2, dialog->height() / 2) : widget->rect().center();
    QToolTip::hideText();
    // Sends the tooltip event straight to the control, with the pointer at the chosen point.
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), hint ? text : page);
    QToolTip::hideText();
}

void LinkMaskDlgTest::summaryNamesTheRedirectFolderOnlyWithRedirectPages_data()
{
    QTest::addColumn<bool>("redirectPages");
    QTest::addColumn<bool>("wholeSite");
    QTest::addColumn<QString>("updateLine"); // added to Update's summary; %1: the folder
    QTest::addColumn<QString>("againLine"); // a second Update, which writes nothing
    QTest::addColumn<QString>("undoLine"); // added to undo's summary
    // Both lines end in %1 for the folder; the line helper fills it in only when a line is
    // expected.
    const QString written = QStringLiteral("\n\nRedirect folder written, to upload with the site: %1");
    const QString removed = QStringLiteral("\n\nRedirect folder removed: %1");
    QTest::newRow("redirect pages, whole site") << true << true << written << "" << removed;
    // A single page leaves the folder for the other pages: nothing removed, nothing said.
    QTest::newRow("redirect pages, one page") << true << false << written << ""
                                              << "";
    QTest::newRow("no redirect pages, whole site") << false << true << ""
                                                   << ""
                                                   << "";
}

// The dialog's own core, Update, Update again and undo: the summaries as ever, and
// with redirect pages one more line naming the folder written or removed.
void LinkMaskDlgTest::summaryNamesTheRedirectFolderOnlyWithRedirectPages()
{
    QFETCH(bool, redirectPages);
    QFETCH(bool, wholeSite);
    QFETCH(QString, updateLine);
    QFETCH(QString, againLine);
    QFETCH(QString, undoLine);
    const QString page
        = makePage(QStringLiteral("index.html"), "<a href=\"http://shop.example/i?id=1\">x</a>\n");
    WriteSetting(settings::kFileName, page);
    WriteSetting(settings::kWholeSite, wholeSite ? 1 : 0);
    WriteSetting(settings::kRedirectPages, redirectPages ? 1 : 0);
    CLinkMaskDlg* dialog = initialisedDialog();
    const QString folder = QDir::toNativeSeparators(m_dir->filePath(QStringLiteral("go")));
    const QString checked = wholeSite ? QStringLiteral("1 web page checked\n\n") : QString();
    const auto line
        = [&folder](const QString& pattern) { return pattern.isEmpty() ? pattern : pattern.arg(folder); };

    QCOMPARE(runSummary(dialog, false), checked + QStringLiteral("1 update made") + line(updateLine));
    // The go folder exists after the first Update exactly when redirect pages are on.
    QCOMPARE(QFileInfo::exists(folder), redirectPages);
    QCOMPARE(runSummary(dialog, false), checked + QStringLiteral("No updates made") + line(againLine));
    QCOMPARE(runSummary(dialog, true), checked + QStringLiteral("1 link restored") + line(undoLine));
    // Undo removes the folder only for a whole site.
    QCOMPARE(QFileInfo::exists(folder), redirectPages && !wholeSite);
}

// A page of the user's own names a redirect page: undo keeps it, with its map rewritten,
// and the folder stays, so its summary is the plain one.
void LinkMaskDlgTest::undoThatKeepsTheRedirectFolderSaysNothingOfIt()
{
    // Nothing stores the whole-site value here, so the box starts ticked and the runs cover the
    // whole site, hence "1 web page checked".
    const QString page = makePage(QStringLiteral("index.html"),
                                  "<a href=\"http://shop.example/i?id=1\">x</a>\n"
                                  "<a href=\"http://shop.example/j?id=2\">y</a>\n");
    WriteSetting(settings::kFileName, page);
    WriteSetting(settings::kRedirectPages, 1);
    CLinkMaskDlg* dialog = initialisedDialog();
    const QString folder = m_dir->filePath(QStringLiteral("go"));
    QCOMPARE(
        runSummary(dialog, false),
        QStringLiteral("1 web page checked\n\n2 updates made\n\nRedirect folder written, to upload with the "
                       "site: %1")
            .arg(QDir::toNativeSeparators(folder)));
    const QStringList redirectPages = QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files);
    QCOMPARE(redirectPages.size(), 2);
    // A second page of the user's own links to the first redirect page. Undo must then keep that
    // redirect page, leaving it the only file in the folder.
    makePage(QStringLiteral("mine.html"), "<a href=\"go/" + redirectPages[0].toUtf8() + "\">kept</a>\n");

    // Two pages are now checked, mine.html among them, and only the two original links are
    // restored.
    QCOMPARE(runSummary(dialog, true), QStringLiteral("2 web pages checked\n\n2 links restored"));
    QVERIFY(QFileInfo::exists(folder));
    QCOMPARE(QDir(folder).entryList({QStringLiteral("*.html")}, QDir::Files), QStringList {redirectPages[0]});
}

// With nothing stored, or 0 stored, the largest site is 2000 items.
void LinkMaskDlgTest::largestSiteReachesUpdateAndUndo_data()
{
    QTest::addColumn<QString>("stored"); // "" for none
    QTest::addColumn<int>("maxItems");
    QTest::newRow("nothing stored") << "" << 2000;
    QTest::newRow("a larger site") << "50000" << 50000;
    QTest::newRow("a smaller one") << "5" << 5;
    QTest::newRow("0 gives the default") << "0" << 2000;
}

void LinkMaskDlgTest::largestSiteReachesUpdateAndUndo()
{
    QFETCH(QString, stored);
    QFETCH(int, maxItems);
    if (!stored.isEmpty())
        WriteSetting(settings::kMaxItems, stored.toInt());
    WriteSetting(settings::kFileName, QStringLiteral("/site/index.htm"));
    CLinkMaskDlg* dialog = initialisedDialog();
    QCOMPARE(dialog->linkOptions().maxItems, maxItems);
    QList<SeenRun> runs;
    dialog->setUpdateRunner(
        [&runs](const std::string& fileName, bool wholeSite, const UpdateOptions& options, Reporter&) {
            runs.append({fileName, wholeSite, options});
        });
    dialog->RunUpdate();
    MessageBox::setNextAnswer(QMessageBox::Yes);
    dialog->OnUndoChanges();
    QCOMPARE(runs.size(), 2);
    // The same limit reaches both Update and undo.
    QVERIFY(!runs[0].options.undo && runs[1].options.undo);
    for (const SeenRun& run : runs)
        QCOMPARE(run.options.maxItems, maxItems);

    // Set in Options, it reaches the next run and is stored with the other options.
    ModalWatcher<COptionsDlg> watcher;
    // Sets 123 in the Options spin box and accepts. The next run gets 123, and it is stored.
    watcher.answer = [](COptionsDlg* options) {
        options->findChild<QSpinBox*>(QStringLiteral("maxItemsBox"))->setValue(123);
        options->findChild<QPushButton*>(QStringLiteral("optionsOk"))->click();
    };
    dialog->OnOptions();
    QCOMPARE(watcher.seen.size(), 1);
    dialog->RunUpdate();
    QCOMPARE(runs.size(), 3);
    QCOMPARE(runs[2].options.maxItems, 123);
    QCOMPARE(ReadSetting(settings::kMaxItems), 123);
}

// others is the number of pages beside index.html, so items = others + 1. Example: a limit of 3
// with 3 others gives 4 items, one too many. The error then gains a line naming the limit, with
// "item" in the singular for 1. At the default limit the error text stays plain.
void LinkMaskDlgTest::tooLargeSiteNamesTheLimitInUse_data()
{
    QTest::addColumn<int>("limit"); // stored; 0: none stored
    QTest::addColumn<int>("others"); // files beside index.html
    QTest::addColumn<bool>("undo");
    QTest::addColumn<QString>("box");
    const QString tooMany = QStringLiteral("There are too many files for this sofware to handle");
    QTest::newRow("default, 2001 items: the box as ever") << 0 << 2000 << false << tooMany;
    QTest::newRow("default, 2000 items")
        << 0 << 1999 << false << QStringLiteral("2000 web pages checked\n\nNo updates made");
    QTest::newRow("2000 set in Options: the box as ever") << 2000 << 2000 << false << tooMany;
    QTest::newRow("3, 4 items") << 3 << 3 << false
                                << tooMany
            + QStringLiteral("\n\n(more than 3 items, the largest site set in Options)");
    QTest::newRow("3, 4 items, undo")
        << 3 << 3 << true
        << tooMany + QStringLiteral("\n\n(more than 3 items, the largest site set in Options)");
    QTest::newRow("1, 2 items: one item")
        << 1 << 1 << false
        << tooMany + QStringLiteral("\n\n(more than 1 item, the largest site set in Options)");
    QTest::newRow("4, 4 items") << 4 << 3 << false
                                << QStringLiteral("4 web pages checked\n\nNo updates made");
    QTest::newRow("4, 4 items, undo")
        << 4 << 3 << true << QStringLiteral("4 web pages checked\n\nNo links restored");
}

void LinkMaskDlgTest::tooLargeSiteNamesTheLimitInUse()
{
    QFETCH(int, limit);
    QFETCH(int, others);
    QFETCH(bool, undo);
    QFETCH(QString, box);
    const QString page = makePage(QStringLiteral("index.html"), "<p>no links</p>");
    // The pages are named p0.html, p1.html and so on, so they never clash with index.html.
    for (int i = 0; i < others; ++i)
        makePage(QStringLiteral("p%1.html").arg(i), "<p>no links</p>");
    if (limit != 0)
        WriteSetting(settings::kMaxItems, limit);
    WriteSetting(settings::kFileName, page);
    CLinkMaskDlg* dialog = initialisedDialog();
    if (undo) {
        MessageBox::setNextAnswer(QMessageBox::Yes);
        dialog->OnUndoChanges();
    } else {
        dialog->RunUpdate();
    }
    const auto shown = MessageBox::takeShown();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().text, box);
    // A text that counts checked pages is a summary, an information box; anything else is the
    // too-many-files error.
    QCOMPARE(shown.last().kind,
             box.contains(QLatin1String("checked")) ? MessageBox::Kind::Information
                                                    : MessageBox::Kind::Error);
}

// given is relative to the test folder, or starts with "/" for an absolute path. reason is the
// text the dialog must report when it cannot read the page.
void LinkMaskDlgTest::startPageIsSelected_data()
{
    QTest::addColumn<QString>("given"); // below the test folder; "/" first for an absolute path
    QTest::addColumn<QString>("reason"); // "" when the page is selected
    QTest::newRow("a page") << "/site/index.html"
                            << "";
    QTest::newRow("a page given relative to the working folder") << "site/index.html"
                                                                 << "";
    QTest::newRow("any readable file") << "/site/notes.txt"
                                       << "";
    QTest::newRow("a missing page") << "/site/gone.html"
                                    << "No such file or directory";
    QTest::newRow("a folder") << "/site"
                              << "Not a regular file";
}

void LinkMaskDlgTest::startPageIsSelected()
{
    QFETCH(QString, given);
    QFETCH(QString, reason);
    makePage(QStringLiteral("site/index.html"), "<p>page</p>");
    makePage(QStringLiteral("site/notes.txt"), "notes");
    // The last Update's page is stored; the start page takes its place, even when unusable.
    WriteSetting(settings::kFileName, makePage(QStringLiteral("old.html"), "<p>old</p>"));
    WriteSetting(settings::kTerms, 1);
    const QStringList storedBefore = m_store->keys();
    const QString working = QDir::currentPath();
    // Working from the test folder makes the relative row resolve below it.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // "/site/index.html" becomes the test folder plus that path; "site/index.html" stays relative.
    // Either way, full is the native absolute path, for example the test folder followed by
    // site/index.html.
    const QString page = given.startsWith(QLatin1Char('/')) ? m_dir->path() + given : given;
    const QString full = QDir::toNativeSeparators(
        QFileInfo(m_dir->path() + QLatin1Char('/') + given.mid(given.startsWith(QLatin1Char('/')) ? 1 : 0))
            .absoluteFilePath());
    newDialog();
    m_dialog->setStartPage(page);
    m_dialog->OnInitDialog();
    // Restored before any check, so a failing check cannot leave the working folder changed.
    QVERIFY(QDir::setCurrent(working));

    const auto shown = MessageBox::takeShown();
    auto* label = m_dialog->findChild<CPathLabel*>(QStringLiteral("fileNameLabel"));
    if (reason.isEmpty()) {
        QVERIFY(shown.isEmpty());
        QCOMPARE(label->path(), full);
    } else {
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
        QCOMPARE(shown[0].text,
                 QStringLiteral(
                     "Linkveil was started with a page it cannot read, so no page is selected:\n\n%1\n\n%2")
                     .arg(full, reason));
        QCOMPARE(label->path(), QString());
    }
    // Nothing is stored at the start; Update stores the page as ever.
    QCOMPARE(m_store->keys(), storedBefore);
    m_dialog->setUpdateRunner([](const std::string&, bool, const UpdateOptions&, Reporter&) {});
    // Update stores the start page's full path. After an unreadable one, it only complains that no
    // file is selected.
    m_dialog->RunUpdate();
    if (reason.isEmpty())
        QCOMPARE(ReadSetting(settings::kFileName), full);
    else
        QCOMPARE(MessageBox::takeShown().size(), 1); // "Please use Select File ..."
}

void LinkMaskDlgTest::startPageAfterRefusedTermsShowsNothing()
{
    MessageBox::setNextAnswer(QMessageBox::No);
    newDialog();
    m_dialog->setStartPage(m_dir->filePath(QStringLiteral("gone.html")));
    // After a refusal, the missing start page is never examined. Only the question appears, and
    // nothing is stored.
    QCOMPARE(m_dialog->DoModal(), -1);
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Question);
    QVERIFY(m_store->keys().isEmpty());
}

void LinkMaskDlgTest::startPageThatCannotBeReadByItsUser()
{
#ifdef Q_OS_WIN
    QSKIP("permission bits are a Unix matter");
#else
    // Root reads any file: the check runs as an unprivileged user.
    const QString page = makePage(QStringLiteral("locked.html"), "<p>locked</p>");
    // Leaves only the owner's write permission, so no one but root can read the file.
    QVERIFY(QFile::setPermissions(page, QFileDevice::WriteOwner));
    // Runs the check in a child process as an unprivileged user. The test folder is handed to that
    // user, so the denial comes from the missing read permission itself.
    const std::optional<std::string> problem = linkveil::testing::RunWithoutPrivileges(
        QFile::encodeName(m_dir->path()).toStdString(), [&] { return StartPageProblem(page).toStdString(); });
    // No value means the child could not drop its privileges or did not finish.
    QVERIFY2(problem.has_value(), "the check could not run without privileges");
    QCOMPARE(QString::fromStdString(*problem), QStringLiteral("Permission denied"));
    // A missing file needs no privilege change, so this check runs in the test process itself.
    QCOMPARE(StartPageProblem(m_dir->filePath(QStringLiteral("gone.html"))),
             QStringLiteral("No such file or directory"));
#endif
}

LINKVEIL_QTEST_MAIN(LinkMaskDlgTest)
#include "LinkMaskDlgTest.moc"
