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
    void dialogButtonsCarryNoStockPictures();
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

// A theme whose dialog buttons carry pictures, as desktop themes on X11 have; offscreen has
// none, so the override is checked against one that does.
class PicturedButtonsStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

void ApplicationTest::dialogButtonsCarryNoStockPictures()
{
    QVERIFY(qobject_cast<CPlainButtonsStyle*>(QApplication::style()) != nullptr);
    auto* pictured = new PicturedButtonsStyle;
    QCOMPARE(pictured->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 1);
    CPlainButtonsStyle plain(pictured); // takes the base style over
    QCOMPARE(plain.styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
    QCOMPARE(plain.styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons),
             QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons));
}

LINKVEIL_QTEST_MAIN(ApplicationTest)
#include "ApplicationTest.moc"
