// Draws the dialog's pictures: the two banners, the three button faces, the icon and the
// message boxes' icons, plus the program icon's larger sizes for desktop menus (48 px and an
// SVG drawn from the same glyph outline).
// Each picture is also drawn at twice its size, NAME@2x.png, which Qt shows on screens with
// a scale factor above 1: drawn anew there, not enlarged, so it is as sharp as the text.
// Run once by ui/resources/make-images; the files it writes are committed.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTextStream>
#include <QTransform>
#include <cstdint>
#include <utility>

namespace {

const QColor kNavy(0x0b, 0x1f, 0x4b);
const QColor kRoyal(0x1f, 0x4f, 0xa8);
const QColor kGold(0xff, 0xc4, 0x2e);
const QColor kOrange(0xf0, 0x8a, 0x12);

QFont Font(int pixelSize, int weight = QFont::Normal, const QString& family = QStringLiteral("DejaVu Sans"))
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A small deterministic noise, so the faces look woven rather than flat.
int Noise(int x, int y)
{
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<int>((h ^ (h >> 16)) & 0xff);
}

// An image of a picture's size at the given scale, transparent; painting on it is in the
// picture's own units, scaled by the painter.
QImage Canvas(int width, int height, int scale)
{
    QImage image(width * scale, height * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// A one-unit frame, square at every scale (an aliased line of width one would not be).
void DrawFrame(QPainter& p, const QRect& r, const QColor& colour)
{
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), colour);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), colour);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height()), colour);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), colour);
}

void DrawShadowedText(QPainter& p, const QRectF& r, int flags, const QString& text, const QColor& colour,
                      const QColor& shadow, qreal offset = 1.0)
{
    p.setPen(shadow);
    p.drawText(r.translated(offset, offset), flags, text);
    p.setPen(colour);
    p.drawText(r, flags, text);
}

QImage ButtonFace(int width, const QString& caption, int scale)
{
    QImage image = Canvas(width, 16, scale);
    for (int y = 0; y < 16 * scale; ++y) {
        for (int x = 0; x < width * scale; ++x) {
            // Dark blue, lighter at the top, with a fine diagonal weave and grain, woven per
            // unit so that every scale shows the same cloth.
            const int ux = x / scale;
            const int uy = y / scale;
            const double t = qBound(0.0, ((y + 0.5) / scale - 0.5) / 15.0, 1.0);
            int r = static_cast<int>(0x2a + (0x0a - 0x2a) * t);
            int g = static_cast<int>(0x52 + (0x1c - 0x52) * t);
            int b = static_cast<int>(0xb0 + (0x5c - 0xb0) * t);
            const int weave = ((ux + uy) % 4 == 0) ? 14 : (((ux - uy + 64) % 4 == 0) ? -10 : 0);
            const int grain = (Noise(ux, uy) % 13) - 6;
            r = qBound(0, r + weave + grain, 255);
            g = qBound(0, g + weave + grain, 255);
            b = qBound(0, b + weave + grain, 255);
            image.setPixel(x, y, qRgb(r, g, b));
        }
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Bevel: light top and left edges, dark bottom and right edges.
    const QColor light(255, 255, 255, 110);
    const QColor dark(0, 0, 0, 120);
    p.fillRect(QRect(1, 1, width - 2, 1), light);
    p.fillRect(QRect(1, 1, 1, 14), light);
    p.fillRect(QRect(1, 14, width - 2, 1), dark);
    p.fillRect(QRect(width - 2, 1, 1, 14), dark);
    DrawFrame(p, QRect(0, 0, width, 16), QColor(0x04, 0x0d, 0x2a));

    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setFont(Font(10, QFont::Bold));
    DrawShadowedText(p, QRectF(0, 0, width, 16), Qt::AlignCenter, caption, Qt::white, QColor(0, 0, 0, 160));
    return image;
}

QImage TopBanner(int scale)
{
    const int w = 400, h = 111;
    QImage image = Canvas(w, h, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient sky(0, 0, w, h);
    sky.setColorAt(0.0, kNavy);
    sky.setColorAt(0.55, kRoyal);
    sky.setColorAt(1.0, QColor(0x12, 0x2e, 0x70));
    p.fillRect(QRect(0, 0, w, h), sky);

    // Soft light behind the chart and a sweeping curve across the banner.
    QRadialGradient glow(62, 58, 70);
    glow.setColorAt(0.0, QColor(255, 255, 255, 70));
    glow.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.fillRect(QRect(0, 0, w, h), glow);
    QPainterPath sweep;
    sweep.moveTo(0, 92);
    sweep.cubicTo(120, 60, 250, 130, 400, 70);
    sweep.lineTo(400, 111);
    sweep.lineTo(0, 111);
    sweep.closeSubpath();
    p.fillPath(sweep, QColor(255, 255, 255, 22));

    // A rising bar chart with an arrow: the growth the offer promises.
    const QColor barColours[] = {QColor(0x5d, 0xc2, 0x6a), QColor(0x6f, 0xd0, 0x7a), QColor(0x8a, 0xdf, 0x8a),
                                 QColor(0xa6, 0xea, 0x9c)};
    const int barHeights[] = {22, 36, 50, 66};
    for (int i = 0; i < 4; ++i) {
        const QRectF bar(22 + i * 20, 92 - barHeights[i], 14, barHeights[i]);
        QLinearGradient shade(bar.topLeft(), bar.topRight());
        shade.setColorAt(0, barColours[i].lighter(115));
        shade.setColorAt(1, barColours[i].darker(130));
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(bar, 2, 2);
    }
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.2));
    p.drawLine(16, 93, 110, 93);
    QPainterPath arrow;
    arrow.moveTo(18, 78);
    arrow.lineTo(48, 60);
    arrow.lineTo(66, 66);
    arrow.lineTo(100, 30);
    p.setPen(QPen(kGold, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    QPainterPath head;
    head.moveTo(108, 21);
    head.lineTo(92, 27);
    head.lineTo(103, 38);
    head.closeSubpath();
    p.fillPath(head, kGold);

    // The offer.
    p.setFont(Font(19, QFont::Black));
    DrawShadowedText(p, QRectF(122, 8, 272, 26), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Turn Your Web Site"), Qt::white, QColor(0, 0, 0, 140));
    p.setFont(Font(19, QFont::Black));
    DrawShadowedText(p, QRectF(122, 31, 272, 26), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Into a Money Maker!"), kGold, QColor(0, 0, 0, 160));
    p.setFont(Font(10, QFont::DemiBold));
    p.setPen(QColor(0xdc, 0xe8, 0xff));
    p.drawText(QRectF(123, 58, 272, 14), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Proven affiliate marketing system, step by step"));

    // The Click Here button.
    const QRectF button(246, 77, 138, 26);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(button.translated(2, 2), 13, 13);
    QLinearGradient face(button.topLeft(), button.bottomLeft());
    face.setColorAt(0.0, QColor(0xff, 0xe0, 0x70));
    face.setColorAt(0.5, kGold);
    face.setColorAt(1.0, kOrange);
    p.setBrush(face);
    p.setPen(QPen(QColor(0x9a, 0x50, 0x00), 1));
    p.drawRoundedRect(button, 13, 13);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    p.drawLine(QPointF(button.left() + 12, button.top() + 2.5),
               QPointF(button.right() - 12, button.top() + 2.5));
    p.setFont(Font(13, QFont::Black));
    DrawShadowedText(p, button, Qt::AlignCenter, QStringLiteral("Click Here  \u25B6"), kNavy,
                     QColor(255, 255, 255, 120), 0.8);

    p.setFont(Font(9, QFont::DemiBold));
    p.setPen(QColor(0xb8, 0xcc, 0xf0));
    p.drawText(QRectF(123, 80, 120, 20), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Free to join today"));

    DrawFrame(p, QRect(0, 0, w, h), QColor(0x06, 0x12, 0x30));
    return image;
}

QImage bottomBanner(int scale)
{
    const int w = 400, h = 47;
    QImage image = Canvas(w, h, scale);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(Font(12, QFont::Bold));
    p.setPen(QColor(0x12, 0x2e, 0x70));
    p.drawText(QRectF(0, 5, w, 18), Qt::AlignCenter,
               QStringLiteral("Ambergate Internet Marketing Power Tools"));
    p.setFont(Font(11));
    p.setPen(QColor(0x44, 0x44, 0x44));
    p.drawText(QRectF(0, 25, w, 16), Qt::AlignCenter,
               QStringLiteral("Linkveil is written by Quorvane Software"));
    return image;
}

// The icon: a black dollar sign with a white rim, so it reads on light and dark panels
// alike. The rim is a sixteenth of the icon's size wide, at least one pixel.
qreal rimWidth(qreal size)
{
    return qMax<qreal>(1.0, size / 16.0);
}

QFont dollarFont(int pixelSize)
{
    return Font(pixelSize, QFont::Bold, QStringLiteral("DejaVu Serif"));
}

// The glyph drawn as text, so the font's hinting keeps its strokes on whole pixels, as
// large as fits inside the rim, its ink centred.
QImage dollarGlyph(int pixels, int rim)
{
    const QString dollar = QStringLiteral("$");
    int pixelSize = pixels;
    while (pixelSize > 1
           && QFontMetrics(dollarFont(pixelSize)).tightBoundingRect(dollar).height() > pixels - 2 * rim)
        --pixelSize;
    const QFont f = dollarFont(pixelSize);
    const QRect ink = QFontMetrics(f).tightBoundingRect(dollar);
    QImage glyph(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(f);
    p.setPen(Qt::black);
    p.drawText(QPoint((pixels - ink.width()) / 2 - ink.left(), (pixels - ink.height()) / 2 - ink.top()),
               dollar);
    return glyph;
}

QImage dollarIcon(int size, int scale)
{
    const int pixels = size * scale;
    const int rim = static_cast<int>(rimWidth(size)) * scale;
    const QImage glyph = dollarGlyph(pixels, rim);
    // The rim: every pixel within its width of the glyph's ink, as opaque as the ink there.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pixels; ++y) {
        for (int x = 0; x < pixels; ++x) {
            int alpha = 0;
            for (int dy = -rim; dy <= rim; ++dy) {
                for (int dx = -rim; dx <= rim; ++dx) {
                    if (dx * dx + dy * dy > rim * rim + rim || !glyph.valid(x + dx, y + dy))
                        continue;
                    alpha = qMax(alpha, qAlpha(glyph.pixel(x + dx, y + dy)));
                }
            }
            image.setPixel(x, y, qRgba(alpha, alpha, alpha, alpha));
        }
    }
    QPainter p(&image);
    p.drawImage(0, 0, glyph);
    p.end();
    image.setDevicePixelRatio(scale);
    return image;
}

// The same sign as an outline for the SVG icon, its ink centred in a size x size square,
// leaving room for the rim all round.
QPainterPath dollarOutline(qreal size)
{
    QPainterPath glyph;
    glyph.addText(0, 0, dollarFont(100), QStringLiteral("$"));
    glyph.setFillRule(Qt::WindingFill);
    const QRectF ink = glyph.boundingRect();
    const qreal scale = (size - 2 * rimWidth(size)) / ink.height();
    QTransform placement;
    placement.translate(size / 2, size / 2);
    placement.scale(scale, scale);
    placement.translate(-ink.center().x(), -ink.center().y());
    return placement.map(glyph);
}

// SVG path data of an outline; Qt keeps a cubic curve as one CurveTo and two data elements.
QString svgPathData(const QPainterPath& path)
{
    QString d;
    const auto num = [](qreal v) { return QString::number(v, 'f', 2); };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            if (i > 0)
                d += QStringLiteral("Z");
            d += QStringLiteral("M") + num(e.x) + ' ' + num(e.y);
            break;
        case QPainterPath::LineToElement:
            d += QStringLiteral("L") + num(e.x) + ' ' + num(e.y);
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            d += QStringLiteral("C") + num(e.x) + ' ' + num(e.y) + ' ' + num(c2.x) + ' ' + num(c2.y) + ' '
                + num(end.x) + ' ' + num(end.y);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
    return d + QStringLiteral("Z");
}

bool saveSvgIcon(const QDir& folder, const QString& name)
{
    const int size = 48;
    const QString path = svgPathData(dollarOutline(size));
    const QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                                       "viewBox=\"0 0 %1 %1\">\n"
                                       "  <title>Linkveil</title>\n"
                                       "  <path fill=\"#ffffff\" stroke=\"#ffffff\" stroke-width=\"%3\" "
                                       "stroke-linejoin=\"round\" fill-rule=\"nonzero\" d=\"%2\"/>\n"
                                       "  <path fill=\"#000000\" fill-rule=\"nonzero\" d=\"%2\"/>\n"
                                       "</svg>\n")
                            .arg(size)
                            .arg(path)
                            .arg(2 * rimWidth(size));
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(svg.toUtf8()) < 0) {
        QTextStream(stderr) << "make_images: cannot write " << file.fileName() << "\n";
        return false;
    }
    return true;
}

// The message boxes' icons, designed on 32 units: a red disc with a white cross for errors,
// a blue one with "i" or "?" for information and questions, a yellow triangle with "!" for
// warnings (the file dialog's own boxes). Drawn as paths at every size, never enlarged: the
// boxes show them at 32 units, so at 32, 48, 64 and 96 pixels on screens that scale by 1,
// 1.5, 2 and 3.
enum class BoxIcon { Error, Information, Question, Warning };

QImage MessageIcon(BoxIcon kind, int size, int scale)
{
    QImage image = Canvas(size, size, scale);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    const QRectF disc(2, 2, 27, 27);
    const auto shadow
        = [&p](const QPainterPath& shape) { p.fillPath(shape.translated(1.2, 1.6), QColor(0, 0, 0, 60)); };
    const auto lit = [](const QRectF& area, const QColor& colour) {
        QRadialGradient light(area.left() + area.width() * 0.35, area.top() + area.height() * 0.3,
                              area.width() * 0.75);
        light.setColorAt(0.0, colour.lighter(135));
        light.setColorAt(1.0, colour.darker(115));
        return light;
    };
    if (kind == BoxIcon::Warning) {
        QPainterPath triangle;
        triangle.moveTo(16, 2.5);
        triangle.lineTo(30, 28.5);
        triangle.lineTo(2, 28.5);
        triangle.closeSubpath();
        shadow(triangle);
        p.setPen(QPen(QColor(0x8a, 0x62, 0x00), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(lit(QRectF(2, 2.5, 28, 26), QColor(0xff, 0xcc, 0x1a)));
        p.drawPath(triangle);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x20, 0x20));
        p.drawRoundedRect(QRectF(14.4, 10, 3.2, 10.5), 1.6, 1.6);
        p.drawEllipse(QRectF(14.2, 22.2, 3.6, 3.6));
        return image;
    }
    QPainterPath round;
    round.addEllipse(disc);
    shadow(round);
    const QColor colour = kind == BoxIcon::Error ? QColor(0xd9, 0x1e, 0x18) : QColor(0x1f, 0x5f, 0xc8);
    p.setPen(QPen(colour.darker(150), 1.0));
    p.setBrush(lit(disc, colour));
    p.drawEllipse(disc);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const QPointF centre = disc.center();
    switch (kind) {
    case BoxIcon::Error:
        p.setPen(QPen(Qt::white, 3.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(centre + QPointF(-6, -6), centre + QPointF(6, 6));
        p.drawLine(centre + QPointF(6, -6), centre + QPointF(-6, 6));
        break;
    case BoxIcon::Information:
        p.drawEllipse(QRectF(centre.x() - 2.1, 7.2, 4.2, 4.2));
        p.drawRoundedRect(QRectF(centre.x() - 1.8, 13, 3.6, 11), 1.2, 1.2);
        break;
    case BoxIcon::Question: {
        QPainterPath mark;
        mark.addText(0, 0, Font(100, QFont::Bold), QStringLiteral("?"));
        const QRectF ink = mark.boundingRect();
        const qreal size = 18.0 / ink.height();
        QTransform placement;
        placement.translate(centre.x(), centre.y());
        placement.scale(size, size);
        placement.translate(-ink.center().x(), -ink.center().y());
        p.drawPath(placement.map(mark));
        break;
    }
    case BoxIcon::Warning:
        break;
    }
    return image;
}

bool save(const QImage& image, const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    if (!image.save(path, "PNG")) {
        QTextStream(stderr) << "make_images: cannot write " << path << "\n";
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    bool ok = true;
    // Every picture of the dialog at its own size and at twice that.
    for (const int scale : {1, 2}) {
        const QString suffix = scale == 1 ? QStringLiteral(".png") : QStringLiteral("@2x.png");
        ok &= save(TopBanner(scale), folder, QStringLiteral("banner_top") + suffix);
        ok &= save(bottomBanner(scale), folder, QStringLiteral("banner_bottom") + suffix);
        ok &= save(ButtonFace(58, QStringLiteral("Help"), scale), folder, QStringLiteral("help") + suffix);
        ok &= save(ButtonFace(68, QStringLiteral("Select File"), scale), folder,
                   QStringLiteral("selectfile") + suffix);
        ok &= save(ButtonFace(58, QStringLiteral("Update"), scale), folder,
                   QStringLiteral("update") + suffix);
        ok &= save(dollarIcon(32, scale), folder, QStringLiteral("icon32") + suffix);
        ok &= save(dollarIcon(16, scale), folder, QStringLiteral("icon16") + suffix);
        const std::pair<BoxIcon, const char*> boxIcons[] = {{BoxIcon::Error, "box_error"},
                                                            {BoxIcon::Information, "box_information"},
                                                            {BoxIcon::Question, "box_question"},
                                                            {BoxIcon::Warning, "box_warning"}};
        for (const auto& [kind, name] : boxIcons) {
            for (const int size : {32, 48})
                ok &= save(MessageIcon(kind, size, scale), folder,
                           QLatin1String(name) + QString::number(size) + suffix);
        }
    }
    // For desktop menus only.
    ok &= save(dollarIcon(48, 1), folder, QStringLiteral("icon48.png"));
    ok &= saveSvgIcon(folder, QStringLiteral("linkveil.svg"));
    return ok ? 0 : 1;
}
