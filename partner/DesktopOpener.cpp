#include "partner/DesktopOpener.h"

#include <QDesktopServices>
#include <QDir>

namespace linkveil {

namespace {

bool IsFullLocalPath(const QString& text)
{
#ifdef _WIN32
    // C:\... or \\server\share\...
    return (text.size() > 2 && text[1] == QLatin1Char(':')
            && (text[2] == QLatin1Char('\\') || text[2] == QLatin1Char('/')))
        || text.startsWith(QLatin1String("\\\\"));
#else
    return text.startsWith(QLatin1Char('/'));
#endif
}

} // namespace

QUrl UrlForAddress(const std::string& address)
{
    const QByteArray bytes(address.data(), static_cast<qsizetype>(address.size()));
    // Paths are 8-bit text in the system's encoding.
    const QString text = QString::fromLocal8Bit(bytes);
    if (IsFullLocalPath(text))
        return QUrl::fromLocalFile(QDir::fromNativeSeparators(text));
    // Taken byte for byte: what cannot stand in an address as it is (blanks, quotes, bytes
    // above 127) is carried percent-encoded, so the browser gets exactly these bytes.
    // QUrl would read bytes above 127 as UTF-8 and replace what is not, so they are
    // encoded here; the rest is left to its tolerant reading.
    QByteArray ascii;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || byte < 0x20)
            ascii += '%' + QByteArray::number(byte, 16).rightJustified(2, '0').toUpper();
        else
            ascii += c;
    }
    return QUrl::fromEncoded(ascii, QUrl::TolerantMode);
}

bool CDesktopOpener::open(const std::string& address)
{
    const QUrl url = UrlForAddress(address);
    return url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url);
}

} // namespace linkveil
