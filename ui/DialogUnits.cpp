#include "ui/DialogUnits.h"

#include <QFontMetrics>
#include <QStringList>

namespace linkveil {

namespace {

constexpr int kClassicBaseX = 6;
constexpr int kClassicBaseY = 13;

// Rounded a * b / c, as the dialog manager scales units.
int MultiplyDivide(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    return static_cast<int>(product >= 0 ? (product + c / 2) / c : (product - c / 2) / c);
}

} // namespace

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    // Average width over both alphabets, rounded, the way the dialog manager measures it.
    const int twiceAverage
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
        / 26;
    // The layouts hold bitmaps of fixed pixel size that were placed for the classic
    // 6 x 13 base units; a font that renders smaller (font hinting and the installed
    // faces vary between machines) must not push them out of the dialog.
    m_baseX = qMax(kClassicBaseX, (twiceAverage + 1) / 2);
    m_baseY = qMax(kClassicBaseY, metrics.height());
}

int DialogUnits::x(int units) const
{
    return MultiplyDivide(units, m_baseX, 4);
}

int DialogUnits::y(int units) const
{
    return MultiplyDivide(units, m_baseY, 8);
}

QRect DialogUnits::rect(int left, int top, int width, int height) const
{
    return QRect(x(left), y(top), x(width), y(height));
}

QFont DialogFont()
{
    QFont font;
#ifdef Q_OS_WIN
    font.setFamily(QStringLiteral("MS Shell Dlg 2"));
    font.setPointSize(8);
#else
    // The same look elsewhere: a Helvetica-like face whose capitals stand 8 pixels high.
    font.setFamilies(QStringList {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                  QStringLiteral("Nimbus Sans"), QStringLiteral("Helvetica"),
                                  QStringLiteral("DejaVu Sans")});
    font.setPixelSize(10);
#endif
    font.setStyleHint(QFont::SansSerif);
    return font;
}

} // namespace linkveil
