#include "ui/FileChooser.h"

#include "support/QtTestMain.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QtTest>

using namespace linkveil;

namespace {

OpenFileRequest pageRequest(const QString& folder)
{
    OpenFileRequest request;
    request.title = QStringLiteral("Select file to be processed");
    request.filters = {
        {QStringLiteral("HTML Files (*.htm, *.html)"), {QStringLiteral("*.htm"), QStringLiteral("*.html")}},
        {QStringLiteral("Php Files (*.php)"), {QStringLiteral("*.php")}},
        {QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}},
    };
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
};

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
    QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());
    auto* model = dialog->findChild<QFileSystemModel*>();
    QVERIFY(model);
    QCOMPARE(model->nameFilters(), (QStringList {QStringLiteral("*.htm"), QStringLiteral("*.html")}));
}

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
    emit dialog->filterSelected(filter);
    QCOMPARE(model->nameFilters(), patterns);
}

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

LINKVEIL_QTEST_MAIN(FileChooserTest)
#include "FileChooserTest.moc"
