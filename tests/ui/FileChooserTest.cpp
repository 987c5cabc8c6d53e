/*
 * Checks that FileChooser builds a QFileDialog for opening one existing file, with the request's
 * title, filters and start folder, and that getOpenFileName can answer from a queued name without
 * showing anything. Each test builds a request with pageRequest, passes it to createOpenDialog,
 * and then inspects the dialog's internal QFileSystemModel and named child widgets. A filter
 * choice is acted out with selectNameFilter followed by an emitted filterSelected, the pair a pick
 * from the list produces. The start-folder tests check two things: a stored folder falls back to
 * the nearest part of it that still exists, and an empty one starts at the home folder whatever
 * the working folder is.
 */
#include "ui/FileChooser.h"

#include "support/QtTestMain.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QTreeView>
#include <QtTest>

using namespace linkveil;

namespace {

// Title and three filter labels match what LinkMaskDlgTest expects the main dialog to request.
// Each label comes with its own pattern list, so the model gets exactly these patterns. The "All
// Files (*.*)" entry uses the pattern "*", so names without a dot match too.
OpenFileRequest pageRequest(const QString& folder)
{
    OpenFileRequest request;
    request.title = QStringLiteral("Select file to be processed");
    request.filters = {
        {QStringLiteral("HTML Files (*.htm, *.html)"), {QStringLiteral("*.htm"), QStringLiteral("*.html")}},
        {QStringLiteral("Php Files (*.php)"), {QStringLiteral("*.php")}},
        {QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}},
    };
    // An empty folder stands for "nothing stored", the case withoutStoredFolderStartsAtHome relies
    // on.
    request.initialFolder = folder;
    return request;
}

} // namespace

class FileChooserTest : public QObject
{
    Q_OBJECT

private slots:
    void dialogOpensExistingFilesWithTheFirstFilter();
    void filtersMatchWhatTheirLabelsSay_data();
    void filtersMatchWhatTheirLabelsSay();
    void nextFileNameAnswersWithoutShowing();
    void withoutStoredFolderStartsAtHome();
    void storedFolderStartsAtWhatIsLeftOfIt_data();
    void storedFolderStartsAtWhatIsLeftOfIt();
    void opensWideEnoughForEveryColumn();
};

// The model must already hold the first filter's two patterns before any pick, exactly as listed
// in the request, so the comma in the label never ends up in a pattern.
void FileChooserTest::dialogOpensExistingFilesWithTheFirstFilter()
{
    QTemporaryDir dir;
    QScopedPointer<QFileDialog> dialog(FileChooser::createOpenDialog(nullptr, pageRequest(dir.path())));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Select file to be processed"));
    QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
    QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(dialog->nameFilters(),
             (QStringList {QStringLiteral("HTML Files (*.htm, *.html)"), QStringLiteral("Php Files (*.php)"),
                           QStringLiteral("All Files (*.*)")}));
    QCOMPARE(dialog->selectedNameFilter(), QStringLiteral("HTML Files (*.htm, *.html)"));
    // Both sides are made canonical so that a symbolic link in the temporary path cannot make the
    // same folder compare unequal.
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    // The lookup only succeeds on a dialog drawn with Qt's own widgets; the QVERIFY below fails
    // the test otherwise.
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(model);
    QCOMPARE(model->nameFilters(), (QStringList {QStringLiteral("*.htm"), QStringLiteral("*.html")}));
}

// Each row pairs a filter label with the patterns the model must hold once that filter is picked;
// the last row shows "*.*" in the label turning into "*".
void FileChooserTest::filtersMatchWhatTheirLabelsSay_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("patterns");
    QTest::newRow("html") << "HTML Files (*.htm, *.html)" << QStringList {"*.htm", "*.html"};
    QTest::newRow("php") << "Php Files (*.php)" << QStringList {"*.php"};
    QTest::newRow("all, also names without a dot") << "All Files (*.*)" << QStringList {"*"};
}

void FileChooserTest::filtersMatchWhatTheirLabelsSay()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, patterns);
    QTemporaryDir dir;
    QScopedPointer<QFileDialog> dialog(FileChooser::createOpenDialog(nullptr, pageRequest(dir.path())));
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(model);
    // What the dialog does when the user picks the filter from its list.
    dialog->selectNameFilter(filter);
    // selectNameFilter alone does not emit filterSelected, so the signal is emitted here by hand
    // to run whatever handler replaces the model's patterns.
    emit dialog->filterSelected(filter);
    QCOMPARE(model->nameFilters(), patterns);
}

// reset clears any name or request left by earlier tests. The queued name is returned as is, and
// the request is kept for takeLastRequest. A queued empty name then gives an empty result, the
// answer a cancel gives.
void FileChooserTest::nextFileNameAnswersWithoutShowing()
{
    FileChooser::reset();
    FileChooser::setNextFileName(QStringLiteral("/site/index.htm"));
    QCOMPARE(FileChooser::getOpenFileName(nullptr, pageRequest(QStringLiteral("/site"))),
             QStringLiteral("/site/index.htm"));
    const auto request = FileChooser::takeLastRequest();
    QVERIFY(request.has_value());
    QCOMPARE(request->initialFolder, QStringLiteral("/site"));
    FileChooser::setNextFileName(QString());
    QCOMPARE(FileChooser::getOpenFileName(nullptr, pageRequest(QString())), QString());
}

void FileChooserTest::withoutStoredFolderStartsAtHome()
{
    // Started from another folder, as a menu or a terminal may start the program.
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    // A dialog that started from the working folder instead of home would land in this temporary
    // folder and fail the compare.
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    QScopedPointer<QFileDialog> dialog(FileChooser::createOpenDialog(nullptr, pageRequest(QString())));
    // The working folder is restored before the compare, so a failing compare cannot leave it
    // changed for later tests.
    QDir::setCurrent(before);
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(QDir::homePath()).canonicalPath());
}

// Stored paths are relative to a tree holding site/sub and site/index.html. For example,
// "site/gone/deeper" has two missing levels, so the dialog walks up twice to "site". A stored file
// also starts at its folder.
void FileChooserTest::storedFolderStartsAtWhatIsLeftOfIt_data()
{
    QTest::addColumn<QString>("stored"); // below the temporary folder
    QTest::addColumn<QString>("start");
    QTest::newRow("folder still there") << "site/sub"
                                        << "site/sub";
    QTest::newRow("folder gone") << "site/gone"
                                 << "site";
    QTest::newRow("folder and its parent gone") << "site/gone/deeper"
                                                << "site";
    QTest::newRow("a file where the folder was") << "site/index.html"
                                                 << "site";
    QTest::newRow("trailing separator") << "site/gone/"
                                        << "site";
}

void FileChooserTest::storedFolderStartsAtWhatIsLeftOfIt()
{
    QFETCH(QString, stored);
    QFETCH(QString, start);
    QTemporaryDir dir;
    // mkpath creates site and site/sub in one call, so the page below can be written into site.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("site/sub")));
    QFile page(dir.filePath(QStringLiteral("site/index.html")));
    QVERIFY(page.open(QIODevice::WriteOnly));
    page.close();

    QScopedPointer<QFileDialog> dialog(
        FileChooser::createOpenDialog(nullptr, pageRequest(dir.filePath(stored))));
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.filePath(start)).canonicalPath());
    // Nothing of the stored path is offered as the file to open.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    QCOMPARE(name->text(), QString());
}

// Shows the dialog over three 70000-byte files and one folder. It then checks that all four
// columns are visible and at least as wide as their header and every cell want, and that together
// they fit the viewport without scrolling.
void FileChooserTest::opensWideEnoughForEveryColumn()
{
    QTemporaryDir dir;
    for (const char* name : {"index.html", "shop.php", "a-rather-long-page-name.htm"}) {
        QFile page(dir.filePath(QLatin1String(name)));
        QVERIFY(page.open(QIODevice::WriteOnly));
        // The pages are filled so the size column shows a real size, not a handful of bytes.
        page.write(QByteArray(70000, 'x'));
    }
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("images")));
    QScopedPointer<QFileDialog> dialog(FileChooser::createOpenDialog(nullptr, pageRequest(dir.path())));
    // All Files is selected so the .php page and the folder are listed as well, giving the four
    // rows counted below.
    dialog->selectNameFilter(QStringLiteral("All Files (*.*)"));
    emit dialog->filterSelected(QStringLiteral("All Files (*.*)"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.data()));

    auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(tree && model);
    // QTRY_COMPARE polls because QFileSystemModel fills its rows asynchronously after the dialog
    // is shown.
    QTRY_COMPARE(model->rowCount(tree->rootIndex()), 4);
    QHeaderView* header = tree->header();
    QCOMPARE(header->count(), 4); // name, size, type, date
    for (int column = 0; column < header->count(); ++column) {
        const QString title = model->headerData(column, Qt::Horizontal).toString();
        QVERIFY2(!header->isSectionHidden(column), qPrintable(title));
        // The section must be at least its header's size hint; the inner loop then checks the same
        // against each cell's size hint.
        QVERIFY2(header->sectionSize(column) >= header->sectionSizeHint(column), qPrintable(title));
        for (int row = 0; row < model->rowCount(tree->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, column, tree->rootIndex());
            QVERIFY2(header->sectionSize(column) >= tree->sizeHintForIndex(index).width(),
                     qPrintable(title + ": " + index.data().toString()));
        }
    }
    // All four side by side, nothing scrolled out of sight.
    QVERIFY2(header->length() <= tree->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2").arg(header->length()).arg(tree->viewport()->width())));
    // A dialog wider than the screen's available area would satisfy the column checks while still
    // hiding part of itself.
    QVERIFY(dialog->width() <= dialog->screen()->availableGeometry().width());
}

LINKVEIL_QTEST_MAIN(FileChooserTest)
#include "FileChooserTest.moc"
