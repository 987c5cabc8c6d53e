// The dialogs' pictures: each also drawn at twice its size and shown at that on screens that
// scale, and an icon that reads on light and dark panels alike.

#include "ui/Pictures.h"

#include "settings/Settings.h"
#include "support/QtTestMain.h"
#include "ui/LinkMaskDlg.h"
#include "ui/Widgets.h"

#include <QPainter>
#include <QtTest>
#include <cmath>

using namespace linkveil;

namespace {

// Mean difference per colour channel, 0 to 255, of two images of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    // Both images are converted to ARGB32 first so that pixel() gives comparable values whatever
    // their formats. The loops run over the first image's size, so the second must be at least as
    // large.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                + std::abs(qBlue(p) - qBlue(q)) + std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    // Each pixel adds four channel differences, so the sum is divided by four times the pixel
    // count: a 2 x 2 pair whose only difference is 200 in one red value gives 200 / 16 = 12.5.
    return sum / (4.0 * x.width() * x.height());
}

// The share of an icon's pixels that stand out from a panel of the given colour, once the
// icon is drawn on it.
double shareStandingOut(const QPixmap& icon, const QColor& panel)
{
    // An opaque canvas in the panel colour, with one image pixel per icon pixel, so the icon is
    // judged as it looks when composited on that panel.
    QImage image(icon.size(), QImage::Format_RGB32);
    image.fill(panel);
    {
        QPainter painter(&image);
        QPixmap pixels = icon;
        // At ratio 1 the painter lays the pixmap out at its full pixel size; a 2x pixmap that kept
        // its ratio would cover only a quarter of the canvas.
        pixels.setDevicePixelRatio(1.0);
        painter.drawPixmap(0, 0, pixels);
    }
    int standing = 0;
    for (int row = 0; row < image.height(); ++row) {
        for (int column = 0; column < image.width(); ++column) {
            // A pixel stands out when its grey level is at least 128 away from the panel's: on
            // white (grey 255) it must be 127 or darker.
            if (std::abs(qGray(image.pixel(column, row)) - qGray(panel.rgb())) >= 128)
                ++standing;
        }
    }
    return double(standing) / (image.width() * image.height());
}

} // namespace

// Each slot with a _data twin runs once for every row that twin adds.
class PicturesTest : public QObject
{
    Q_OBJECT

private slots:
    void everyPictureHasItsOwnTwiceSizeDrawing_data();
    void everyPictureHasItsOwnTwiceSizeDrawing();
    void iconReadsOnLightAndDarkPanels_data();
    void iconReadsOnLightAndDarkPanels();
    void dialogShowsThePicturesForItsScreen();
};

void PicturesTest::everyPictureHasItsOwnTwiceSizeDrawing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    // Each size is the pixel size of the 1x drawing, which is also the logical size the picture
    // shows at for every ratio.
    QTest::newRow("top banner") << "banner_top.png" << QSize(400, 111);
    QTest::newRow("bottom banner") << "banner_bottom.png" << QSize(400, 47);
    QTest::newRow("Help face") << "help.png" << QSize(58, 16);
    QTest::newRow("Select File face") << "selectfile.png" << QSize(68, 16);
    QTest::newRow("Update face") << "update.png" << QSize(58, 16);
    QTest::newRow("icon, 16") << "icon16.png" << QSize(16, 16);
    QTest::newRow("icon, 32") << "icon32.png" << QSize(32, 32);
    QTest::newRow("error box icon, 32") << "box_error32.png" << QSize(32, 32);
    QTest::newRow("error box icon, 48") << "box_error48.png" << QSize(48, 48);
    QTest::newRow("information box icon, 32") << "box_information32.png" << QSize(32, 32);
    QTest::newRow("information box icon, 48") << "box_information48.png" << QSize(48, 48);
    QTest::newRow("question box icon, 32") << "box_question32.png" << QSize(32, 32);
    QTest::newRow("question box icon, 48") << "box_question48.png" << QSize(48, 48);
    QTest::newRow("warning box icon, 32") << "box_warning32.png" << QSize(32, 32);
    QTest::newRow("warning box icon, 48") << "box_warning48.png" << QSize(48, 48);
}

void PicturesTest::everyPictureHasItsOwnTwiceSizeDrawing()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    // LoadPicture takes a char pointer, so the Latin-1 bytes are kept in a local that outlives
    // every call below.
    const QByteArray file = name.toLatin1();
    const QPixmap single = LoadPicture(file.constData(), 1.0);
    QCOMPARE(single.size(), size);
    QCOMPARE(single.devicePixelRatio(), 1.0);
    // Between 1 and 2 the 2x drawing is taken as well, and scaled down by Qt.
    for (const qreal ratio : {1.5, 2.0}) {
        const QPixmap twice = LoadPicture(file.constData(), ratio);
        // The 2x drawing has twice the pixels but ratio 2, so it lays out at the 1x size: the top
        // banner is 800 x 222 pixels shown as 400 x 111.
        QCOMPARE(twice.size(), size * 2);
        QCOMPARE(twice.devicePixelRatio(), 2.0);
        QCOMPARE(twice.deviceIndependentSize().toSize(), size);
    }

    // Drawn anew, not the small one enlarged: it differs from that, smoothly or blockily enlarged.
    const QImage sharp = LoadPicture(file.constData(), 2.0).toImage();
    const QImage small = single.toImage();
    for (const Qt::TransformationMode mode : {Qt::FastTransformation, Qt::SmoothTransformation}) {
        // The 1x drawing is enlarged both blockily and smoothly, and the 2x drawing must differ
        // from each by more than 2 of 255 per channel on average.
        const double difference = meanDifference(sharp, small.scaled(size * 2, Qt::IgnoreAspectRatio, mode));
        QVERIFY2(difference > 2.0, qPrintable(QStringLiteral("mean difference %1").arg(difference)));
    }
}

void PicturesTest::iconReadsOnLightAndDarkPanels_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("16") << 16 << 1.0;
    QTest::newRow("32") << 32 << 1.0;
    QTest::newRow("16 at 2x") << 16 << 2.0;
    QTest::newRow("32 at 2x") << 32 << 2.0;
}

void PicturesTest::iconReadsOnLightAndDarkPanels()
{
    QFETCH(int, size);
    QFETCH(qreal, ratio);
    const QPixmap icon = ProgramIcon().pixmap(QSize(size, size), ratio);
    // A pixmap asked for at a logical size and a ratio must have size times ratio pixels: 32 x 32
    // for the 16 row at 2x.
    QCOMPARE(icon.size(), QSize(size, size) * ratio);
    // A glyph as good as invisible stands out on a few pixels at most.
    for (const QColor& panel :
         {QColor(Qt::white), QColor(0xf0, 0xf0, 0xf0), QColor(0x30, 0x30, 0x30), QColor(Qt::black)}) {
        // All four panels, white, light grey, dark grey and black, must each show more than 15
        // percent of the icon's pixels standing out.
        const double share = shareStandingOut(icon, panel);
        QVERIFY2(share > 0.15, qPrintable(QStringLiteral("on %1: %2").arg(panel.name()).arg(share)));
    }
}

void PicturesTest::dialogShowsThePicturesForItsScreen()
{
    ScopedSettingsStore store;
    // With the terms marked as accepted, OnInitDialog skips the terms prompt, which would
    // otherwise open a modal box.
    WriteSetting(settings::kTerms, 1);
    CLinkMaskDlg dialog;
    // OnInitDialog is called directly, without DoModal, so the faces and banners are loaded at the
    // dialog's ratio but the dialog never runs.
    dialog.OnInitDialog();
    const qreal ratio = dialog.devicePixelRatioF();
    if (qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("2"))
        QCOMPARE(ratio, 2.0);
    // Any ratio above 1 takes the 2x drawings, as the 1.5 row above does: a ratio of 1.25 expects
    // 2.0, and 1.0 expects 1.0.
    const qreal drawn = ratio > 1.0 ? 2.0 : 1.0;

    for (const char* name : {"topBanner", "bottomBanner"}) {
        const auto* banner = dialog.findChild<CBannerLabel*>(QLatin1String(name));
        QVERIFY(banner);
        QCOMPARE(banner->pixmap().devicePixelRatio(), drawn);
        // Each banner is sized to its picture's logical size, so a 2x banner does not show at
        // double size.
        QCOMPARE(banner->size(), banner->pixmap().deviceIndependentSize().toSize());
    }
    for (const char* name : {"helpButton", "selectFileButton", "updateButton"}) {
        const auto* button = dialog.findChild<CBitmapButton*>(QLatin1String(name));
        QVERIFY(button);
        QCOMPARE(button->face().devicePixelRatio(), drawn);
    }
    const QPixmap icon = dialog.windowIcon().pixmap(QSize(32, 32), ratio);
    QCOMPARE(icon.size(), QSize(32, 32) * ratio);
}

LINKVEIL_QTEST_MAIN(PicturesTest)
#include "PicturesTest.moc"
