#include "partner/DesktopOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <memory>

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

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
// Runs the opener and waits for its verdict: exit status 0 means it handed the address on.
bool RunOpener(const QString& program, const QString& argument, std::chrono::milliseconds patience)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments({argument});
    process->setStandardInputFile(QProcess::nullDevice());
    // The opener and the browser it may start write where this program writes.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    if (!process->waitForStarted())
        return false;
    process->waitForFinished(static_cast<int>(patience.count()));
    if (process->state() == QProcess::NotRunning)
        return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    // Still running: it has started the browser and stays with it. Destroying a running
    // QProcess kills it, and that may be the browser itself, so it is let go and its object
    // cleared away once it ends.
    QProcess* running = process.release();
    QObject::connect(running, &QProcess::finished, running, &QObject::deleteLater);
    return true;
}
#endif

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

DesktopOpener::DesktopOpener(std::chrono::milliseconds patience)
    : m_patience(patience)
{
}

bool DesktopOpener::open(const std::string& address)
{
    const QUrl url = UrlForAddress(address);
    if (!url.isValid() || url.isEmpty())
        return false;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt would start xdg-open too, but without waiting for it, so a failure went unseen.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty())
        return RunOpener(xdgOpen, QString::fromLatin1(url.toEncoded()), m_patience);
#endif
    return QDesktopServices::openUrl(url);
}

} // namespace linkveil
