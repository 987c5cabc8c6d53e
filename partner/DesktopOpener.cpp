#include "partner/DesktopOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>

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
    // Paths and addresses are 8-bit text in the system's encoding.
    const QString text = QString::fromLocal8Bit(address.data(), static_cast<qsizetype>(address.size()));
    if (IsFullLocalPath(text))
        return QUrl::fromLocalFile(QDir::fromNativeSeparators(text));
    return QUrl(text, QUrl::TolerantMode);
}

bool CDesktopOpener::open(const std::string& address)
{
    const QUrl url = UrlForAddress(address);
    return url.isValid() && !url.isEmpty() && QDesktopServices::openUrl(url);
}

} // namespace linkveil
