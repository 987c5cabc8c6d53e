/*
 * Drives the options dialog through its real widgets and checks what it writes to, and reads from,
 * a settings store that each test gets fresh. Each test builds the dialog with shownDialog, which
 * waits until the dialog is the active window so focus and key clicks reach it. It then finds
 * controls by object name through child. What lands in the store is checked both as raw INI text
 * through storeText and through ReadLinkOptions and ReadSetting, and messages the dialog shows are
 * read back with MessageBox::takeShown. cleanup drops the dialog before the store, so tests never
 * close it themselves.
 */
#include "ui/OptionsDlg.h"

#include "settings/Settings.h"
#include "site/Update.h"
#include "support/QtTestMain.h"
#include "ui/DialogUnits.h"
#include "ui/LinkOptions.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <memory>

using namespace linkveil;

// A Qt Test class: each private slot is one test, a slot ending in _data gives the rows for the
// slot of the same name, and init and cleanup run around every test.
class OptionsDlgTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everythingIsOffAtFirst();
    void okStoresTheChoicesInTheirOwnSection_data();
    void okStoresTheChoicesInTheirOwnSection();
    void cancelStoresNothing_data();
    void cancelStoresNothing();
    void storedChoicesAreShownAgain();
    void folderNames_data();
    void folderNames();
    void folderNameOutOfUseIsKeptNotChecked();
    void storedFolderThatCannotBeUsedReadsAsGo_data();
    void storedFolderThatCannotBeUsedReadsAsGo();
    void folderAndRulesFollowTheRedirectBox();
    void layoutFitsItsTextsInOneTypeface();
    void runOptionsFollowTheChoices();
    void guideSaysWhichChoiceToMake();
    void largestSiteReadsAsStored_data();
    void largestSiteReadsAsStored();
    void largestSiteTypedIsStored_data();
    void largestSiteTypedIsStored();

private:
    // Made fresh in init and dropped last in cleanup; its fileName, keys and writeRaw let tests
    // see and seed the store without going through the dialog.
    std::unique_ptr<ScopedSettingsStore> m_store;
    // Held here so the dialog is destroyed in cleanup even when a test fails early; each
    // shownDialog call replaces it.
    std::unique_ptr<COptionsDlg> m_dialog;

    // The default argument is the all-off state with folder go and 2000 items, the same that
    // ReadLinkOptions gives on an empty store.
    COptionsDlg* shownDialog(const LinkOptions& options = LinkOptions {});
    // Looks a control up by objectName in the current dialog and gives null when the name or type
    // does not match, so the names used in these tests must stay in step with the dialog's object
    // names.
    template<class Widget> Widget* child(const char* name) const
    {
        return m_dialog->findChild<Widget*>(QLatin1String(name));
    }
    // The store file's raw bytes, or an empty array when the file cannot be opened, as when
    // nothing has been written yet.
    QByteArray storeText() const;
};

void OptionsDlgTest::init()
{
    // A new store for every test, so keys() starts empty and no test sees another's choices.
    m_store = std::make_unique<ScopedSettingsStore>();
    // Messages are recorded so tests can read them with MessageBox::takeShown.
    MessageBox::setUnattended(true);
}

void OptionsDlgTest::cleanup()
{
    // Dialog first, then the unattended switch, then the store: the reverse of the order they are
    // set up, so the dialog is gone before its store.
    m_dialog.reset();
    MessageBox::setUnattended(false);
    m_store.reset();
}

COptionsDlg* OptionsDlgTest::shownDialog(const LinkOptions& options)
{
    // Replacing m_dialog destroys any dialog made earlier in the same test.
    m_dialog = std::make_unique<COptionsDlg>(options);
    m_dialog->show();
    // Key clicks and focusWidget checks need the dialog to be the active window; if it never
    // becomes active, nullptr is returned and the caller's QVERIFY fails the test.
    QApplication::setActiveWindow(m_dialog.get());
    if (!QTest::qWaitForWindowActive(m_dialog.get()))
        return nullptr;
    return m_dialog.get();
}

QByteArray OptionsDlgTest::storeText() const
{
    QFile file(m_store->fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void OptionsDlgTest::everythingIsOffAtFirst()
{
    // On an empty store every choice reads as its default.
    const LinkOptions read = ReadLinkOptions();
    QCOMPARE(read, LinkOptions {});
    QVERIFY(!read.shortLinks && !read.sponsored && !read.redirectPages && !read.redirectRules);
    QCOMPARE(read.redirectFolder, QStringLiteral("go"));
    QCOMPARE(read.maxItems, 2000);
    QVERIFY(m_store->keys().isEmpty()); // reading creates nothing

    QVERIFY(shownDialog(read));
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Linkveil Options"));
    for (const char* name : {"shortLinksBox", "sponsoredBox", "redirectBox", "redirectRulesBox"})
        QVERIFY2(!child<QCheckBox>(name)->isChecked(), name);
    QCOMPARE(child<QLineEdit>("redirectFolderEdit")->text(), QStringLiteral("go"));
    QCOMPARE(child<QSpinBox>("maxItemsBox")->value(), 2000);
    // Keyboard focus starts on the first choice.
    QCOMPARE(QApplication::focusWidget(), child<QCheckBox>("shortLinksBox"));
}

void OptionsDlgTest::okStoresTheChoicesInTheirOwnSection_data()
{
    // tick holds the object names of the checkboxes to tick before OK.
    QTest::addColumn<QStringList>("tick");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("key"); // how OK is given
    QTest::addColumn<QByteArray>("stored"); // the section as it must stand in the store
    // A key of 0 clicks the OK button; any other key is pressed on a checkbox. The expected text
    // lists the Options keys in alphabetical order, with each box stored as 0 or 1.
    QTest::newRow("nothing ticked, OK clicked")
        << QStringList {} << "go" << 0
        << QByteArray("[Options]\nMaxItems=2000\nRedirectFolder=go\nRedirectPages=0\nRedirectRules="
                      "0\nShortLinks=0\nSponsored=0\n");
    QTest::newRow("short links, Enter")
        << QStringList {"shortLinksBox"} << "go" << int(Qt::Key_Return)
        << QByteArray("[Options]\nMaxItems=2000\nRedirectFolder=go\nRedirectPages=0\nRedirectRules="
                      "0\nShortLinks=1\nSponsored=0\n");
    QTest::newRow("sponsored, keypad Enter")
        << QStringList {"sponsoredBox"} << "go" << int(Qt::Key_Enter)
        << QByteArray("[Options]\nMaxItems=2000\nRedirectFolder=go\nRedirectPages=0\nRedirectRules="
                      "0\nShortLinks=0\nSponsored=1\n");
    QTest::newRow("redirect pages in links with rules")
        << QStringList {"redirectBox", "redirectRulesBox"} << "links" << 0
        << QByteArray(
               "[Options]\nMaxItems=2000\nRedirectFolder=links\nRedirectPages=1\nRedirectRules=1\nShortLinks="
               "0\nSponsored=0\n");
    // This row's expected text drives the spin box: the test sets 50000 only when that text
    // contains MaxItems=50000.
    QTest::newRow("a larger site")
        << QStringList {} << "go" << 0
        << QByteArray(
               "[Options]\nMaxItems=50000\nRedirectFolder=go\nRedirectPages=0\nRedirectRules=0\nShortLinks="
               "0\nSponsored=0\n");
    // Blanks before and after the folder name are trimmed before storing, while the blank inside
    // stays.
    QTest::newRow("everything, blanks around the folder dropped")
        << QStringList {"shortLinksBox", "sponsoredBox", "redirectBox", "redirectRulesBox"} << "  my links "
        << 0
        << QByteArray("[Options]\nMaxItems=2000\nRedirectFolder=my "
                      "links\nRedirectPages=1\nRedirectRules=1\nShortLinks=1\nSponsored=1\n");
}

void OptionsDlgTest::okStoresTheChoicesInTheirOwnSection()
{
    QFETCH(QStringList, tick);
    QFETCH(QString, folder);
    QFETCH(int, key);
    QFETCH(QByteArray, stored);
    // The main dialog's values are there already and must stay as they are.
    WriteSetting(settings::kTerms, 1);
    WriteSetting(settings::kFileName, QStringLiteral("/site/index.htm"));
    QVERIFY(shownDialog());
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    for (const QString& name : tick)
        child<QCheckBox>(qPrintable(name))->setChecked(true);
    child<QLineEdit>("redirectFolderEdit")->setText(folder);
    // Only the larger-site row changes the spin box; every other row keeps 2000.
    if (stored.contains("MaxItems=50000"))
        child<QSpinBox>("maxItemsBox")->setValue(50000);
    if (key == 0) {
        child<QPushButton>("optionsOk")->click();
    } else {
        // Return and keypad Enter are pressed on a focused checkbox, so OK is reached as the
        // default button.
        QWidget* focus = child<QCheckBox>("sponsoredBox");
        focus->setFocus();
        // Keypad Enter arrives with KeypadModifier, and Return with none.
        QTest::keyClick(focus, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    }

    QCOMPARE(accepted.count(), 1);
    QVERIFY(!m_dialog->isVisible());
    // A valid row shows no message.
    QVERIFY(MessageBox::takeShown().isEmpty());
    // Eight keys in all: the six options plus the two LU values written before the dialog opened,
    // still unchanged.
    const QStringList keys = m_store->keys();
    QCOMPARE(keys.filter(QStringLiteral("Options/")).size(), 6);
    QCOMPARE(keys.filter(QStringLiteral("LU/")), (QStringList {"LU/FileName", "LU/Terms"}));
    QCOMPARE(keys.size(), 8);
    const QByteArray text = storeText();
    // The raw text is checked as well, so the section name and the key spelling are fixed, not
    // only the values read back.
    QVERIFY2(text.contains(stored), text.constData());
    QVERIFY2(text.contains("[LU]\nFileName=/site/index.htm\nTerms=1\n"), text.constData());
    // Reading back gives exactly what the dialog reports as its options.
    QCOMPARE(ReadLinkOptions(), m_dialog->options());
}

void OptionsDlgTest::cancelStoresNothing_data()
{
    // how names one of three ways to close the dialog without OK.
    QTest::addColumn<QString>("how");
    QTest::newRow("Cancel button") << "button";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close";
}

void OptionsDlgTest::cancelStoresNothing()
{
    QFETCH(QString, how);
    QVERIFY(shownDialog());
    QSignalSpy rejected(m_dialog.get(), &QDialog::rejected);
    child<QCheckBox>("shortLinksBox")->setChecked(true);
    child<QCheckBox>("redirectBox")->setChecked(true);
    child<QLineEdit>("redirectFolderEdit")->setText(QStringLiteral("out"));
    if (how == QLatin1String("button"))
        child<QPushButton>("optionsCancel")->click();
    else if (how == QLatin1String("escape"))
        QTest::keyClick(child<QCheckBox>("shortLinksBox"), Qt::Key_Escape);
    else
        QVERIFY(m_dialog->close());
    // Each way rejects once and leaves the store with no keys, even though two boxes and the
    // folder were changed.
    QCOMPARE(rejected.count(), 1);
    QVERIFY(m_store->keys().isEmpty());
    QCOMPARE(ReadLinkOptions(), LinkOptions {});
}

void OptionsDlgTest::storedChoicesAreShownAgain()
{
    // shortLinks and maxItems are left at their defaults, so the round trip also shows that unset
    // fields come back unchanged.
    LinkOptions chosen;
    chosen.sponsored = true;
    chosen.redirectPages = true;
    chosen.redirectFolder = QStringLiteral("links");
    chosen.redirectRules = true;
    // WriteLinkOptions reports success as a bool.
    QVERIFY(WriteLinkOptions(chosen));
    const LinkOptions read = ReadLinkOptions();
    QCOMPARE(read, chosen);

    QVERIFY(shownDialog(read));
    QVERIFY(!child<QCheckBox>("shortLinksBox")->isChecked());
    QVERIFY(child<QCheckBox>("sponsoredBox")->isChecked());
    QVERIFY(child<QCheckBox>("redirectBox")->isChecked());
    QVERIFY(child<QCheckBox>("redirectRulesBox")->isChecked());
    QCOMPARE(child<QLineEdit>("redirectFolderEdit")->text(), QStringLiteral("links"));
    // Before any change, options() equals what the dialog was built with.
    QCOMPARE(m_dialog->options(), chosen);
}

void OptionsDlgTest::folderNames_data()
{
    // typed is what goes into the folder edit; stored is what OK must save.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // empty: refused
    // Accepted rows: one name, with blanks or dots inside or first, or with letters beyond ASCII,
    // trimmed.
    QTest::newRow("go") << "go"
                        << "go";
    QTest::newRow("another name") << "out-links"
                                  << "out-links";
    QTest::newRow("blanks inside") << "my links"
                                   << "my links";
    QTest::newRow("blanks around") << " links\t"
                                   << "links";
    QTest::newRow("three dots") << "..."
                                << "...";
    QTest::newRow("a dot first") << ".go"
                                 << ".go";
    QTest::newRow("letters beyond ASCII")
        << QString::fromUtf8("wege-\xc3\xbc") << QString::fromUtf8("wege-\xc3\xbc");
    // Refused rows: empty after trimming, a lone dot or two dots, anything with a slash or a
    // backslash, and a control character.
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only blanks") << "   "
                                 << "";
    QTest::newRow("dot") << "."
                         << "";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("slash inside") << "go/links"
                                  << "";
    QTest::newRow("slash last") << "go/"
                                << "";
    QTest::newRow("absolute") << "/tmp"
                              << "";
    QTest::newRow("parent path") << "../go"
                                 << "";
    QTest::newRow("backslash") << "go\\links"
                               << "";
    QTest::newRow("control byte inside") << QStringLiteral("go\x01links") << "";
}

void OptionsDlgTest::folderNames()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QVERIFY(shownDialog());
    QSignalSpy accepted(m_dialog.get(), &QDialog::accepted);
    // The box is ticked so the name is in use; folderNameOutOfUseIsKeptNotChecked covers the
    // unticked case.
    child<QCheckBox>("redirectBox")->setChecked(true);
    child<QLineEdit>("redirectFolderEdit")->setText(typed);
    child<QPushButton>("optionsOk")->click();

    const auto shown = MessageBox::takeShown();
    if (!stored.isEmpty()) {
        QCOMPARE(accepted.count(), 1);
        QVERIFY(shown.isEmpty());
        QCOMPARE(ReadSetting(settings::kRedirectFolder), stored);
        QCOMPARE(ReadLinkOptions().redirectFolder, stored);
        // RedirectFolderProblem gives an empty string for every accepted row, so it and the dialog
        // agree on those names.
        QCOMPARE(RedirectFolderProblem(stored), QString());
        return;
    }
    // Refused: said so, nothing stored, the dialog open with the name ready to be retyped.
    QCOMPARE(accepted.count(), 0);
    QVERIFY(m_dialog->isVisible());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    // Two messages: typed "   " gets the request for a name, while typed "go/" gets the second
    // text with go/ quoted.
    if (typed.trimmed().isEmpty()) {
        QCOMPARE(shown[0].text,
                 QStringLiteral("Please enter the name of the folder for the redirect pages, such as go."));
    } else {
        QCOMPARE(shown[0].text,
                 QStringLiteral("\"%1\" cannot be the folder for the redirect pages.\n\n"
                                "Please enter one folder name, such as go, without \"/\" or \"\\\" and "
                                "other than \".\" or \"..\". The folder is made in the site folder.")
                     .arg(typed.trimmed()));
    }
    // Nothing at all is written on refusal, not even the ticked redirect box.
    QVERIFY(m_store->keys().isEmpty());
    auto* edit = child<QLineEdit>("redirectFolderEdit");
    // Focus goes back to the edit with all its text selected, so the next typing replaces it.
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(edit->selectedText(), edit->text());
}

void OptionsDlgTest::folderNameOutOfUseIsKeptNotChecked()
{
    // The dialog starts with links as the folder.
    LinkOptions before;
    before.redirectFolder = QStringLiteral("links");
    QVERIFY(shownDialog(before));
    child<QCheckBox>("redirectBox")->setChecked(true);
    child<QLineEdit>("redirectFolderEdit")->setText(QStringLiteral("../elsewhere"));
    // The unusable name stays in the edit, but its box is off again before OK.
    child<QCheckBox>("redirectBox")->setChecked(false);
    child<QCheckBox>("shortLinksBox")->setChecked(true);
    child<QPushButton>("optionsOk")->click();

    QVERIFY(MessageBox::takeShown().isEmpty());
    QVERIFY(!m_dialog->isVisible());
    // The typed text is neither checked nor stored: the folder stays links, while the short-links
    // choice is still saved.
    QCOMPARE(ReadSetting(settings::kRedirectFolder), QStringLiteral("links"));
    QCOMPARE(ReadSetting(settings::kShortLinks), 1);
    QCOMPARE(m_dialog->options().redirectFolder, QStringLiteral("links"));
}

void OptionsDlgTest::storedFolderThatCannotBeUsedReadsAsGo_data()
{
    // raw is written straight into the store as INI text; folder is what ReadLinkOptions must
    // give.
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("folder");
    QTest::newRow("usable") << QByteArray("[Options]\nMaxItems=2000\nRedirectFolder=links\n") << "links";
    // Every unusable stored name, including an empty one and one with a comma, reads as go.
    QTest::newRow("parent") << QByteArray("[Options]\nMaxItems=2000\nRedirectFolder=..\n") << "go";
    QTest::newRow("a path") << QByteArray("[Options]\nMaxItems=2000\nRedirectFolder=../../out\n") << "go";
    QTest::newRow("empty") << QByteArray("[Options]\nMaxItems=2000\nRedirectFolder=\n") << "go";
    QTest::newRow("a list") << QByteArray("[Options]\nMaxItems=2000\nRedirectFolder=a, b\n") << "go";
    // The same names in LU are not the options.
    QTest::newRow("in LU") << QByteArray("[LU]\nRedirectFolder=links\nShortLinks=1\n") << "go";
}

void OptionsDlgTest::storedFolderThatCannotBeUsedReadsAsGo()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, folder);
    // writeRaw seeds the store without going through the dialog.
    m_store->writeRaw(raw);
    const LinkOptions read = ReadLinkOptions();
    QCOMPARE(read.redirectFolder, folder);
    // No row stores ShortLinks under Options, so it stays off; the LU row shows that ShortLinks=1
    // there has no effect.
    QVERIFY(!read.shortLinks);
}

void OptionsDlgTest::folderAndRulesFollowTheRedirectBox()
{
    QVERIFY(shownDialog());
    auto* redirect = child<QCheckBox>("redirectBox");
    auto* folder = child<QLineEdit>("redirectFolderEdit");
    auto* rules = child<QCheckBox>("redirectRulesBox");
    // With the redirect box off, the folder edit and the rules box are disabled.
    QVERIFY(!folder->isEnabled() && !rules->isEnabled());
    // Two Tabs from the first choice reach the redirect box.
    QTest::keyClick(child<QCheckBox>("shortLinksBox"), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), redirect);
    // Space ticks the focused box, which enables the two controls that depend on it.
    QTest::keyClick(redirect, Qt::Key_Space);
    QVERIFY(redirect->isChecked());
    QVERIFY(folder->isEnabled() && rules->isEnabled());
    // Tab order: the folder follows its box, then the rules, the largest site, OK and Cancel.
    const QStringList order {"redirectFolderEdit", "redirectRulesBox", "maxItemsBox",
                             "optionsOk",          "optionsCancel",    "shortLinksBox"};
    // The last Tab wraps to the first choice; a disabled widget cannot take focus, so reaching the
    // folder and rules also shows they are enabled.
    for (const QString& name : order) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
    // Unticking from code disables them again, just as a key press would.
    redirect->setChecked(false);
    QVERIFY(!folder->isEnabled() && !rules->isEnabled());
}

void OptionsDlgTest::layoutFitsItsTextsInOneTypeface()
{
    QVERIFY(shownDialog());
    // An equal minimum and maximum means the dialog cannot be resized.
    QCOMPARE(m_dialog->minimumSize(), m_dialog->maximumSize());
    // The family Qt actually resolves for DialogFont, which every control must share.
    const QString face = QFontInfo(DialogFont()).family();
    const QRect client = m_dialog->rect();
    // Direct children only, so the parts inside the spin box are not counted; ten controls are
    // expected.
    const QList<QWidget*> controls = m_dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(controls.size(), 10);
    for (QWidget* control : controls) {
        const QString name = control->objectName();
        QVERIFY2(client.contains(control->geometry()), qPrintable(name));
        QCOMPARE(QFontInfo(control->font()).family(), face);
        // Every text shows whole.
        if (auto* box = qobject_cast<QCheckBox*>(control))
            QVERIFY2(box->sizeHint().width() <= box->width(),
                     qPrintable(QStringLiteral("%1 needs %2, has %3")
                                    .arg(name)
                                    .arg(box->sizeHint().width())
                                    .arg(box->width())));
        if (auto* label = qobject_cast<QLabel*>(control)) {
            // A wrapping label needs the height its text takes at its own width, and any other
            // label needs its size hint.
            const QSize needed = label->wordWrap()
                ? QSize(label->width(), label->heightForWidth(label->width()))
                : label->sizeHint();
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                     qPrintable(QStringLiteral("%1 needs %2 x %3, has %4 x %5")
                                    .arg(name)
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(label->width())
                                    .arg(label->height())));
        }
        // intersects is true when two rectangles share any pixel, so controls may sit edge to edge
        // but never overlap; each pair is compared from both sides.
        for (QWidget* other : controls) {
            if (other != control)
                QVERIFY2(!control->geometry().intersects(other->geometry()),
                         qPrintable(name + " overlaps " + other->objectName()));
        }
    }
    // Plain buttons, OK the default.
    auto* ok = child<QPushButton>("optionsOk");
    QVERIFY(ok->isDefault());
    QVERIFY(ok->icon().isNull() && child<QPushButton>("optionsCancel")->icon().isNull());
    // Cancel matches OK in size.
    QCOMPARE(child<QPushButton>("optionsCancel")->size(), ok->size());
}

void OptionsDlgTest::runOptionsFollowTheChoices()
{
    LinkOptions chosen;
    // With redirect pages off, the run gets no folder and no rules, even when rules are ticked.
    QCOMPARE(UpdateOptionsFor(chosen).redirectFolder, std::string());
    chosen.redirectRules = true;
    QVERIFY(!UpdateOptionsFor(chosen).redirectRules);
    chosen.redirectPages = true;
    chosen.redirectFolder = QString::fromUtf8("wege-\xc3\xbc");
    // maxItems passes through as chosen, 2000 by default, for both the update run and the undo
    // run.
    QCOMPARE(UpdateOptionsFor(chosen).maxItems, 2000);
    QCOMPARE(UndoOptionsFor(chosen).maxItems, 2000);
    chosen.maxItems = 7;
    const UpdateOptions run = UpdateOptionsFor(chosen);
    // The folder is passed in the file-system encoding of the chosen name, so letters beyond ASCII
    // arrive as the bytes the file APIs use.
    QCOMPARE(QByteArray::fromStdString(run.redirectFolder), QFile::encodeName(chosen.redirectFolder));
    QVERIFY(run.redirectRules);
    // This update run is not an undo.
    QVERIFY(!run.undo);
    QCOMPARE(run.maxItems, 7);
    // Undo inserts nothing; it looks in the folder even with redirect pages off now.
    chosen.redirectPages = false;
    chosen.shortLinks = chosen.sponsored = true;
    const UpdateOptions undo = UndoOptionsFor(chosen);
    QVERIFY(undo.undo);
    // Undo drops the link choices even when they are ticked.
    QVERIFY(!undo.shortLinks && !undo.sponsored && !undo.redirectRules);
    QCOMPARE(QByteArray::fromStdString(undo.redirectFolder), QFile::encodeName(chosen.redirectFolder));
    QCOMPARE(undo.maxItems, 7);
}

void OptionsDlgTest::guideSaysWhichChoiceToMake()
{
    QVERIFY(shownDialog());
    auto* guide = child<QLabel>("optionsGuide");
    QVERIFY(guide);
    // The guide must be shown, not only exist.
    QVERIFY(guide->isVisible());
    // In the dialog's own text, one line for each link option, not in a tooltip.
    const QStringList lines = guide->text().split(QLatin1Char('\n'));
    QCOMPARE(lines,
             (QStringList {"Short links show the shop's address; they need scripts and no strict "
                           "Content-Security-Policy.",
                           "Redirect pages work without scripts; upload their folder with the site.",
                           "Sponsored is for search engines; it hides nothing."}));
    // Three lines on screen: none wraps.
    for (const QString& line : lines)
        QVERIFY2(guide->fontMetrics().horizontalAdvance(line) <= guide->contentsRect().width(),
                 qPrintable(line));
    // The label is exactly as tall as its text needs at its width, and under four line spacings,
    // which three lines fit.
    QCOMPARE(guide->heightForWidth(guide->width()), guide->height());
    QVERIFY(guide->height() < 4 * guide->fontMetrics().lineSpacing());
    QVERIFY(guide->toolTip().isEmpty());
    // Plain text, so nothing in the guide is read as markup.
    QCOMPARE(guide->textFormat(), Qt::PlainText);
    // Below every choice, and the last thing in the dialog.
    for (QWidget* control : m_dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // QRect::bottom is the last row inside a rectangle, so this strict comparison leaves no
        // row shared with the guide.
        if (control != guide)
            QVERIFY2(control->geometry().bottom() < guide->geometry().top(),
                     qPrintable(control->objectName()));
    }
    // The same strict comparison keeps the guide inside the dialog's height.
    QVERIFY(guide->geometry().bottom() < m_dialog->height());
}

void OptionsDlgTest::largestSiteReadsAsStored_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("read");
    // An empty raw array writes nothing, so here the 2000 comes from a missing key.
    QTest::newRow("nothing stored") << QByteArray() << 2000;
    QTest::newRow("a larger site") << QByteArray("[Options]\nMaxItems=50000\n") << 50000;
    QTest::newRow("one item") << QByteArray("[Options]\nMaxItems=1\n") << 1;
    // Values below one and values that are not numbers read as 2000, and a key of the same name
    // under LU is ignored.
    QTest::newRow("zero gives the default") << QByteArray("[Options]\nMaxItems=0\n") << 2000;
    QTest::newRow("negative gives the default") << QByteArray("[Options]\nMaxItems=-5\n") << 2000;
    QTest::newRow("text gives the default") << QByteArray("[Options]\nMaxItems=many\n") << 2000;
    QTest::newRow("in LU it is not the option") << QByteArray("[LU]\nMaxItems=10\n") << 2000;
}

void OptionsDlgTest::largestSiteReadsAsStored()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, read);
    if (!raw.isEmpty())
        m_store->writeRaw(raw);
    const LinkOptions options = ReadLinkOptions();
    QCOMPARE(options.maxItems, read);
    // The value read is also what the spin box shows and what options() gives back.
    QVERIFY(shownDialog(options));
    QCOMPARE(child<QSpinBox>("maxItemsBox")->value(), read);
    QCOMPARE(m_dialog->options().maxItems, read);
}

void OptionsDlgTest::largestSiteTypedIsStored_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("stored");
    // typed is entered over the selected 2000; stored is what OK must save.
    QTest::newRow("a larger site") << "50000" << 50000;
    QTest::newRow("one item") << "1" << 1;
    // 2147483647, the largest int, is accepted and stored as typed.
    QTest::newRow("the largest number") << "2147483647" << 2147483647;
    // The box takes whole numbers from 1 only: what it refuses leaves the number shown.
    QTest::newRow("zero is refused") << "0" << 2000;
    // The minus key is refused and the digits are kept, so -5 becomes 5.
    QTest::newRow("a minus sign is dropped") << "-5" << 5;
    QTest::newRow("letters are refused") << "many" << 2000;
}

void OptionsDlgTest::largestSiteTypedIsStored()
{
    QFETCH(QString, typed);
    QFETCH(int, stored);
    QVERIFY(shownDialog());
    auto* box = child<QSpinBox>("maxItemsBox");
    box->setFocus();
    // With all the text selected, the first accepted key replaces the 2000, while refused keys
    // leave it as it is.
    box->selectAll();
    QTest::keyClicks(box, typed);
    // Return in the spin box triggers the default OK button, so the dialog closes and stores the
    // value.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!m_dialog->isVisible());
    // The raw setting and ReadLinkOptions must give the same number.
    QCOMPARE(ReadSetting(settings::kMaxItems), stored);
    QCOMPARE(ReadLinkOptions().maxItems, stored);
}

LINKVEIL_QTEST_MAIN(OptionsDlgTest)
#include "OptionsDlgTest.moc"
