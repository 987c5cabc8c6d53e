// Draws the picture that is written beside the help page (a grey dialog panel of the
// companion link tool) and saves it as a GIF89a with a full 256-colour table.
// Run once by partner/resources/make-help-picture; the GIF it writes is committed.

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>
#include <QTextStream>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 409;
constexpr int kHeight = 189;

const QColor kFace(0xd4, 0xd0, 0xc8);
const QColor kLight(0xff, 0xff, 0xff);
const QColor kShadow(0x80, 0x80, 0x80);
const QColor kDark(0x40, 0x40, 0x40);
const QColor kText(0x00, 0x00, 0x00);

QFont UiFont(int pixelSize, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    return f;
}

// A classic raised (or, pressed, sunken) 3D frame.
void Bevel(QPainter& p, const QRect& r, bool raised)
{
    const QColor topLeft = raised ? kLight : kShadow;
    const QColor bottomRight = raised ? kDark : kLight;
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight() - QPoint(1, 0));
    p.drawLine(r.topLeft(), r.bottomLeft() - QPoint(0, 1));
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    p.setPen(raised ? kShadow : kDark);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    if (raised) {
        p.drawLine(inner.bottomLeft(), inner.bottomRight());
        p.drawLine(inner.topRight(), inner.bottomRight());
    } else {
        p.drawLine(inner.topLeft(), inner.topRight() - QPoint(1, 0));
        p.drawLine(inner.topLeft(), inner.bottomLeft() - QPoint(0, 1));
    }
}

void Button(QPainter& p, const QRect& r, const QString& caption, bool bold = false)
{
    p.fillRect(r, kFace);
    Bevel(p, r, true);
    p.setFont(UiFont(11, bold));
    p.setPen(kText);
    p.drawText(r, Qt::AlignCenter, caption);
}

// A sunken white field holding one line of text.
void Field(QPainter& p, const QRect& r, const QString& text, const QColor& colour = kText, int pixelSize = 11)
{
    p.fillRect(r, kLight);
    Bevel(p, r, false);
    p.setFont(UiFont(pixelSize));
    p.setPen(colour);
    p.drawText(r.adjusted(5, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
}

void DropDown(QPainter& p, const QRect& r, const QString& text)
{
    Field(p, r, text);
    const QRect arrowButton(r.right() - 17, r.top() + 2, 16, r.height() - 4);
    p.fillRect(arrowButton, kFace);
    Bevel(p, arrowButton, true);
    const QPoint c = arrowButton.center() + QPoint(0, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(kText);
    p.drawPolygon(QPolygon({c + QPoint(-4, -2), c + QPoint(4, -2), c + QPoint(0, 2)}));
    p.setBrush(Qt::NoBrush);
}

// An etched group frame with its caption on the line.
void Group(QPainter& p, const QRect& r, const QString& caption)
{
    p.setPen(kShadow);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(kLight);
    p.drawRect(r.adjusted(1, 1, 0, 0));
    p.setFont(UiFont(11));
    const int width = QFontMetrics(p.font()).horizontalAdvance(caption) + 8;
    const QRect label(r.left() + 8, r.top() - 7, width, 14);
    p.fillRect(label, kFace);
    p.setPen(kText);
    p.drawText(label, Qt::AlignCenter, caption);
}

QImage DrawPanel()
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kFace);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    Bevel(p, image.rect(), true);

    p.setFont(UiFont(11));
    p.setPen(kText);
    p.drawText(QRect(14, 12, 300, 18), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Please read the help before using this software  .........."));
    Button(p, QRect(326, 11, 68, 21), QStringLiteral("Help"));

    Button(p, QRect(14, 42, 84, 21), QStringLiteral("Select File"));
    Field(p, QRect(106, 42, 288, 21), QStringLiteral("mysite/index.html"));

    Group(p, QRect(8, 80, 393, 97), QStringLiteral("Affiliate link"));
    p.setFont(UiFont(11));
    p.setPen(kText);
    p.drawText(QRect(18, 92, 60, 21), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Choose:"));
    DropDown(p, QRect(80, 92, 314, 21), QStringLiteral("Sales page - Best Sales"));
    p.setFont(UiFont(11));
    p.setPen(kText);
    p.drawText(QRect(18, 120, 60, 21), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Link:"));
    Field(p, QRect(80, 120, 314, 21), QStringLiteral("http://www.bestsales.example/affiliates.php?id=12345"),
          QColor(0x00, 0x00, 0x80), 10);

    const QStringList captions {QStringLiteral("Edit"), QStringLiteral("Copy"), QStringLiteral("Paste"),
                                QStringLiteral("Test")};
    int x = 80;
    for (const QString& caption : captions) {
        Button(p, QRect(x, 149, 58, 21), caption);
        x += 64;
    }
    Button(p, QRect(336, 149, 58, 21), QStringLiteral("Update"), true);
    p.end();
    return image;
}

// 216 colours of the web-safe cube and 40 greys: every entry of a 256-colour table is used
// as a possible match, and the panel's greys come out exact.
QVector<QRgb> ColourTable()
{
    QVector<QRgb> table;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b)
                table.append(qRgb(r * 51, g * 51, b * 51));
    const int extraGreys[] = {0xd4, 0xc8, 0xd0, 0x80, 0x40, 0xe0, 0xf0, 0xc0, 0xa0, 0x60};
    for (int grey : extraGreys)
        table.append(qRgb(grey, grey, grey));
    table[216 + 0] = qRgb(0xd4, 0xd0, 0xc8); // the panel face itself
    for (int i = 0; table.size() < 256; ++i) {
        const int grey = 8 + i * 8;
        table.append(qRgb(grey, grey, grey));
    }
    return table;
}

// GIF's variable-length LZW: codes of 9 to 12 bits packed from the least significant bit,
// a clear code whenever the table is full.
std::vector<std::uint8_t> LzwCompress(const std::vector<std::uint8_t>& pixels)
{
    constexpr int kMinCodeSize = 8;
    constexpr int kClear = 1 << kMinCodeSize;
    constexpr int kEnd = kClear + 1;
    constexpr int kMaxCodes = 4096;

    std::vector<std::uint8_t> out;
    std::uint32_t bitBuffer = 0;
    int bitCount = 0;
    int codeSize = kMinCodeSize + 1;
    auto putCode = [&](int code) {
        bitBuffer |= static_cast<std::uint32_t>(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            out.push_back(static_cast<std::uint8_t>(bitBuffer & 0xff));
            bitBuffer >>= 8;
            bitCount -= 8;
        }
    };

    // next[(prefix << 8) | byte] = code of prefix+byte, or 0 when absent.
    std::vector<int> next(static_cast<std::size_t>(kMaxCodes) * 256, 0);
    int nextCode = kEnd + 1;
    putCode(kClear);
    int prefix = pixels.empty() ? -1 : pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int byte = pixels[i];
        const std::size_t slot = static_cast<std::size_t>(prefix) * 256 + static_cast<std::size_t>(byte);
        if (next[slot] != 0) {
            prefix = next[slot];
            continue;
        }
        putCode(prefix);
        next[slot] = nextCode++;
        if (nextCode == kMaxCodes) {
            // Table full: start afresh rather than go on with a frozen table.
            putCode(kClear);
            std::fill(next.begin(), next.end(), 0);
            nextCode = kEnd + 1;
            codeSize = kMinCodeSize + 1;
        } else if (nextCode > (1 << codeSize)) {
            // The code just added needs one more bit; so does every code from now on.
            ++codeSize;
        }
        prefix = byte;
    }
    if (prefix >= 0)
        putCode(prefix);
    putCode(kEnd);
    if (bitCount > 0)
        out.push_back(static_cast<std::uint8_t>(bitBuffer & 0xff));
    return out;
}

void Put16(QByteArray& out, int value)
{
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

QByteArray EncodeGif(const QImage& indexed)
{
    QByteArray out("GIF89a");
    Put16(out, indexed.width());
    Put16(out, indexed.height());
    // Global table present, 8 bits of colour resolution, unsorted, 2^(7+1) entries.
    out.append(static_cast<char>(0xF7));
    out.append('\0'); // background colour index
    out.append('\0'); // no aspect ratio
    const QVector<QRgb> table = indexed.colorTable();
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        out.append(static_cast<char>(qRed(c)));
        out.append(static_cast<char>(qGreen(c)));
        out.append(static_cast<char>(qBlue(c)));
    }
    out.append(',');
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, indexed.width());
    Put16(out, indexed.height());
    out.append('\0'); // no local table, not interlaced

    std::vector<std::uint8_t> pixels;
    pixels.reserve(static_cast<std::size_t>(indexed.width()) * static_cast<std::size_t>(indexed.height()));
    for (int y = 0; y < indexed.height(); ++y) {
        const uchar* line = indexed.constScanLine(y);
        pixels.insert(pixels.end(), line, line + indexed.width());
    }
    const std::vector<std::uint8_t> data = LzwCompress(pixels);
    out.append(static_cast<char>(8)); // LZW minimum code size
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        out.append(static_cast<char>(n));
        out.append(reinterpret_cast<const char*>(data.data() + at), static_cast<qsizetype>(n));
    }
    out.append('\0'); // end of the image data
    out.append(';'); // trailer
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: make_help_picture <output.gif>\n";
        return 2;
    }
    const QImage panel = DrawPanel();
    const QImage indexed = panel.convertToFormat(QImage::Format_Indexed8, ColourTable(), Qt::ThresholdDither);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(EncodeGif(indexed)) < 0) {
        QTextStream(stderr) << "cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
