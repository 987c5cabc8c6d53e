// The application object, as the tests' main creates it: the program's own.

#include "app/LinkMaskApp.h"
#include "support/QtTestMain.h"
#include "ui/DialogUnits.h"

#include <QFontInfo>
#include <QtTest>

using namespace linkveil;

class ApplicationTest : public QObject
{
    Q_OBJECT

private slots:
    void applicationIdentity();
    void everyWindowStartsInTheDialogFont();
};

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
    QCOMPARE(QApplication::font().pixelSize(), DialogFont().pixelSize());
    QCOMPARE(QApplication::font().pointSize(), DialogFont().pointSize());
}

LINKVEIL_QTEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
