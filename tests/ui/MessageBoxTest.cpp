/*
 * Tests the program's message boxes through MessageBox::create, MessageBox::show and
 * MessageBoxReporter. For each kind it checks the icon, buttons, default button, caption, plain
 * text, the frame buttons offered to the window system, and how Escape, Enter and closing answer
 * the box. It also checks that icons come from the program's own drawings at each screen scale.
 * Unattended mode replaces dialogs with a record that takeShown hands back, answered from a queue
 * that setNextAnswer fills. Tests that turn unattended mode on turn it off before returning, so
 * later slots get real dialogs.
 */
#include "ui/MessageBox.h"

#include "site/Reporter.h"
#include "support/QtTestMain.h"
#include "ui/GuiReporter.h"
#include "ui/Pictures.h"

#include <QAbstractButton>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>
#include <QtTest>
#include <utility>

using namespace linkveil;

namespace {

// A style that gives dialog buttons stock pictures, as some desktops' styles do.
class PicturedButtonsStyle : public QProxyStyle
{
public:
    // Answers 1 only for SH_DialogButtonBox_ButtonsHaveIcons and leaves every other hint to the
    // wrapped style, so the single difference under test is the request for button pictures.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

// Qt runs these slots in declaration order, and each slot whose name ends in _data supplies the
// rows its namesake runs once per row. Enum values travel as int columns and are cast back when
// fetched.
class MessageBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void boxesHaveTheirKindsButtonsAndCaption_data();
    void boxesHaveTheirKindsButtonsAndCaption();
    void buttonsCarryNoStockPictures_data();
    void buttonsCarryNoStockPictures();
    void framesOfferOnlyWhatTheBoxDoes_data();
    void framesOfferOnlyWhatTheBoxDoes();
    void questionIgnoresEscapeAndClose();
    void keyAnswersTheBox_data();
    void keyAnswersTheBox();
    void reporterMapsToBoxes();
    void iconsAreDrawnForTheScreen_data();
    void iconsAreDrawnForTheScreen();
    void unattendedAnswersQueuedThenDefault();
};

void MessageBoxTest::boxesHaveTheirKindsButtonsAndCaption_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::newRow("error") << int(MessageBox::Kind::Error) << int(QMessageBox::Critical)
                           << int(QMessageBox::Ok) << int(QMessageBox::Ok);
    QTest::newRow("information") << int(MessageBox::Kind::Information) << int(QMessageBox::Information)
                                 << int(QMessageBox::Ok) << int(QMessageBox::Ok);
    // A question combines Yes|No into one flag value, and its default is No, so pressing Enter
    // without choosing declines.
    QTest::newRow("question") << int(MessageBox::Kind::Question) << int(QMessageBox::Question)
                              << int(QMessageBox::Yes | QMessageBox::No) << int(QMessageBox::No);
}

void MessageBoxTest::boxesHaveTheirKindsButtonsAndCaption()
{
    QFETCH(int, kind);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, defaultButton);
    // The box has no parent, so the scoped pointer is what deletes it at the end of each row.
    QScopedPointer<QMessageBox> box(
        MessageBox::create(nullptr, MessageBox::Kind(kind), QStringLiteral("a <b>text</b>")));
    QCOMPARE(box->windowTitle(), QStringLiteral("Linkveil"));
    QCOMPARE(int(box->icon()), icon);
    QCOMPARE(int(box->standardButtons()), buttons);
    QCOMPARE(int(box->standardButton(box->defaultButton())), defaultButton);
    // Messages carry file names: shown as they are, never as markup.
    QCOMPARE(box->textFormat(), Qt::PlainText);
}

void MessageBoxTest::buttonsCarryNoStockPictures_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("error") << int(MessageBox::Kind::Error);
    QTest::newRow("information") << int(MessageBox::Kind::Information);
    QTest::newRow("question") << int(MessageBox::Kind::Question);
}

void MessageBoxTest::buttonsCarryNoStockPictures()
{
    QFETCH(int, kind);
    // QApplication takes ownership of the style. It must be in place before create, and it is
    // swapped back before the checks, so they see only what create did while pictures were
    // requested.
    QApplication::setStyle(new PicturedButtonsStyle);
    QScopedPointer<QMessageBox> box(
        MessageBox::create(nullptr, MessageBox::Kind(kind), QStringLiteral("Text")));
    // The program's own again, for the tests that follow.
    QApplication::setStyle(new CPlainButtonsStyle);
    // An empty button list would let the loop below pass without checking anything, so it is
    // refused first.
    QVERIFY(!box->buttons().isEmpty());
    for (const QAbstractButton* button : box->buttons())
        QVERIFY2(button->icon().isNull(), qPrintable(button->text()));
}

void MessageBoxTest::framesOfferOnlyWhatTheBoxDoes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("error: closed like OK") << int(MessageBox::Kind::Error) << true;
    QTest::newRow("information: closed like OK") << int(MessageBox::Kind::Information) << true;
    // The closeBox column decides both the close button and the system menu. Error and information
    // boxes get both, while a question gets neither, so it can only be answered.
    QTest::newRow("question, the terms prompt: answered only") << int(MessageBox::Kind::Question) << false;
}

void MessageBoxTest::framesOfferOnlyWhatTheBoxDoes()
{
    QFETCH(int, kind);
    QFETCH(bool, closeBox);
    QScopedPointer<QMessageBox> box(
        MessageBox::create(nullptr, MessageBox::Kind(kind), QStringLiteral("Text")));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.data()));
    // The flags are read after the window is exposed, so they are the ones the shown window
    // carries.
    const Qt::WindowFlags flags = box->windowFlags();
    // Customized: the window system is told these buttons and no others.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(flags.testFlag(Qt::WindowCloseButtonHint), closeBox);
    QCOMPARE(flags.testFlag(Qt::WindowSystemMenuHint), closeBox);
}

void MessageBoxTest::questionIgnoresEscapeAndClose()
{
    QScopedPointer<QMessageBox> box(
        MessageBox::create(nullptr, MessageBox::Kind::Question, QStringLiteral("Accept?")));
    QSignalSpy finished(box.data(), &QDialog::finished);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.data()));

    // Escape and close() must both leave a question open without emitting finished; only clicking
    // a button ends it.
    QTest::keyClick(box.data(), Qt::Key_Escape);
    QVERIFY(box->isVisible());
    box->close();
    QVERIFY(box->isVisible());
    QCOMPARE(finished.count(), 0);
    QVERIFY(!(box->windowFlags() & Qt::WindowCloseButtonHint));

    box->button(QMessageBox::Yes)->click();
    QCOMPARE(finished.count(), 1);
    // For a standard button, result() holds that button's QMessageBox value, here Yes.
    QCOMPARE(box->result(), int(QMessageBox::Yes));
}

void MessageBoxTest::keyAnswersTheBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer"); // NoButton: the box stays open, unanswered
    const int error = int(MessageBox::Kind::Error);
    const int information = int(MessageBox::Kind::Information);
    const int question = int(MessageBox::Kind::Question);
    QTest::newRow("question: Enter answers No") << question << int(Qt::Key_Return) << int(QMessageBox::No);
    QTest::newRow("question: Escape is ignored")
        << question << int(Qt::Key_Escape) << int(QMessageBox::NoButton);
    QTest::newRow("error: Escape answers OK") << error << int(Qt::Key_Escape) << int(QMessageBox::Ok);
    QTest::newRow("error: Enter answers OK") << error << int(Qt::Key_Return) << int(QMessageBox::Ok);
    QTest::newRow("information: Escape answers OK")
        << information << int(Qt::Key_Escape) << int(QMessageBox::Ok);
    QTest::newRow("information: Enter answers OK")
        << information << int(Qt::Key_Return) << int(QMessageBox::Ok);
}

void MessageBoxTest::keyAnswersTheBox()
{
    QFETCH(int, kind);
    QFETCH(int, key);
    QFETCH(int, answer);
    QScopedPointer<QMessageBox> box(
        MessageBox::create(nullptr, MessageBox::Kind(kind), QStringLiteral("Text")));
    QSignalSpy finished(box.data(), &QDialog::finished);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.data()));
    QTest::keyClick(box.data(), Qt::Key(key));
    // A NoButton row means the key must neither finish nor hide the box.
    if (answer == int(QMessageBox::NoButton)) {
        QCOMPARE(finished.count(), 0);
        QVERIFY(box->isVisible());
    } else {
        QCOMPARE(finished.count(), 1);
        QCOMPARE(box->result(), answer);
    }
}

void MessageBoxTest::iconsAreDrawnForTheScreen_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("picture");
    QTest::newRow("error") << int(MessageBox::Kind::Error) << "box_error";
    QTest::newRow("information") << int(MessageBox::Kind::Information) << "box_information";
    QTest::newRow("question") << int(MessageBox::Kind::Question) << "box_question";
}

// The program's own drawing of the icon, 32 units at every scale and drawn for the screen:
// never a smaller one enlarged, as the style's own 32-pixel bitmaps would be on a screen
// that scales, and blur.
void MessageBoxTest::iconsAreDrawnForTheScreen()
{
    QFETCH(int, kind);
    QFETCH(QString, picture);
    QScopedPointer<QMessageBox> box(
        MessageBox::create(nullptr, MessageBox::Kind(kind), QStringLiteral("Text")));
    const qreal ratio = box->devicePixelRatioF();
    // The ratio is pinned only when the run sets QT_SCALE_FACTOR to 2; otherwise it follows the
    // screen the box is on. At ratio 2, the label's pixmap is 64x64 pixels, 32x32
    // device-independent, and it is compared with the 32@2x drawing.
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        QCOMPARE(ratio, 2.0);
    // The icon label is found by the object name QMessageBox gives it.
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label"));
    QVERIFY(label);
    const QPixmap shown = label->pixmap();
    QCOMPARE(shown.deviceIndependentSize().toSize(), QSize(32, 32));
    QCOMPARE(shown.devicePixelRatio(), ratio);
    // Pixels only: the pictures' ratios are compared above.
    const auto pixels = [](const QImage& image) {
        // Both sides of every comparison pass through here, so a picture loaded from a file and
        // one taken from a pixmap meet in one format and ratio.
        QImage plain = image.convertToFormat(QImage::Format_ARGB32);
        plain.setDevicePixelRatio(1.0);
        return plain;
    };
    const auto drawing = [&](const char* size) {
        return pixels(QImage(QStringLiteral(":/linkveil/") + picture + QLatin1String(size)));
    };
    QCOMPARE(pixels(shown.toImage()), drawing(ratio > 1.0 ? "32@2x.png" : "32.png"));

    // Every scale up to 3 has a drawing of its own pixel size.
    const QIcon icon = box->style()->standardIcon(
        box->icon() == QMessageBox::Critical          ? QStyle::SP_MessageBoxCritical
            : box->icon() == QMessageBox::Information ? QStyle::SP_MessageBoxInformation
                                                      : QStyle::SP_MessageBoxQuestion);
    // Each scale names the file drawn at 32 times that scale in pixels: 1.0 gives 32, 1.5 gives
    // 48, 2.0 gives 64 (32@2x) and 3.0 gives 96 (48@2x).
    const std::pair<qreal, const char*> scales[]
        = {{1.0, "32.png"}, {1.5, "48.png"}, {2.0, "32@2x.png"}, {3.0, "48@2x.png"}};
    for (const auto& [scale, size] : scales) {
        const QPixmap pixmap = icon.pixmap(QSize(32, 32), scale);
        // QSize multiplied by a qreal scales both sides, so 1.5 expects 48x48.
        QCOMPARE(pixmap.size(), QSize(32, 32) * scale);
        QCOMPARE(pixels(pixmap.toImage()), drawing(size));
    }
}

void MessageBoxTest::reporterMapsToBoxes()
{
    // Unattended mode turns the reporter's calls into records in place of dialogs.
    MessageBox::setUnattended(true);
    MessageBoxReporter reporter(nullptr);
    // The escaped bytes are UTF-8 for é. The record must hold the decoded character, as compared
    // below.
    reporter.error("Failed to write file /tmp/caf\xc3\xa9.htm");
    reporter.information("1 update made");
    MessageBox::setNextAnswer(QMessageBox::Yes);
    // The single queued Yes answers this question, so question returns true. The queue is then
    // empty, and the next question gets No and returns false.
    QVERIFY(reporter.question("Go on?"));
    QVERIFY(!reporter.question("Again?"));

    // All four calls are recorded in order, including both questions.
    const auto shown = MessageBox::takeShown();
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[0].kind, MessageBox::Kind::Error);
    QCOMPARE(shown[0].text, QStringLiteral("Failed to write file /tmp/caf\u00e9.htm"));
    QCOMPARE(shown[1].kind, MessageBox::Kind::Information);
    QCOMPARE(shown[1].text, QStringLiteral("1 update made"));
    QCOMPARE(shown[2].kind, MessageBox::Kind::Question);
    QCOMPARE(shown[3].text, QStringLiteral("Again?"));
    MessageBox::setUnattended(false);
}

void MessageBoxTest::unattendedAnswersQueuedThenDefault()
{
    // The queue is first in, first out: Yes, then No. Once it is empty, a question defaults to No
    // and an information box to Ok, as the last two calls show.
    MessageBox::setUnattended(true);
    MessageBox::setNextAnswer(QMessageBox::Yes);
    MessageBox::setNextAnswer(QMessageBox::No);
    QCOMPARE(MessageBox::show(nullptr, MessageBox::Kind::Question, QStringLiteral("1")), QMessageBox::Yes);
    QCOMPARE(MessageBox::show(nullptr, MessageBox::Kind::Question, QStringLiteral("2")), QMessageBox::No);
    QCOMPARE(MessageBox::show(nullptr, MessageBox::Kind::Question, QStringLiteral("3")), QMessageBox::No);
    QCOMPARE(MessageBox::show(nullptr, MessageBox::Kind::Information, QStringLiteral("4")), QMessageBox::Ok);
    // takeShown has to empty the record, or this count would also include the four taken in
    // reporterMapsToBoxes.
    QCOMPARE(MessageBox::takeShown().size(), 4);
    MessageBox::setUnattended(false);
}

// The test class is declared in this .cpp with Q_OBJECT, so the moc output included below is
// compiled together with it.
LINKVEIL_QTEST_MAIN(MessageBoxTest)
#include "MessageBoxTest.moc"
