#include "settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>
#include <QVariant>
#include <limits>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#define LINKVEIL_SETTINGS_FILE 1
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace linkveil {

namespace {

// Only whole 32-bit numbers count: an INI file holds them as text, the registry as DWORD.
int intFromStored(const QVariant& value, int defaultValue)
{
    bool ok = false;
    qlonglong number = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        number = value.toLongLong(&ok);
        break;
    case QMetaType::QString:
        number = value.toString().trimmed().toLongLong(&ok, 10);
        break;
    default:
        return defaultValue;
    }
    if (!ok || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return defaultValue;
    return static_cast<int>(number);
}

// "@Variant(", "@Rect(" and the like: the start of a typed value that QSettings could not
// read and hands back as text. We never write one (a text of ours that starts with "@" is
// stored as "@@..." and read back without the first "@").
bool isUnreadTypedValue(const QString& text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return false;
    qsizetype i = 1;
    while (i < text.size() && text.at(i).isLetter())
        ++i;
    return i > 1 && i < text.size() && text.at(i) == QLatin1Char('(');
}

#ifdef LINKVEIL_SETTINGS_FILE
// Held while one value is stored, across every instance of the program: a lock on the
// folder that holds the store (no lock file to leave behind; released if we die).
class StoreWriteLock
{
public:
    explicit StoreWriteLock(const QString& storeFile)
    {
        const QString folder = QFileInfo(storeFile).absolutePath();
        QDir().mkpath(folder);
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        // A hung instance must not hang this one: after ten seconds the value is stored
        // without the lock, as it would be without this class.
        for (int tries = 0; ::flock(m_fd, LOCK_EX | LOCK_NB) != 0 && tries < 10000; ++tries)
            QThread::msleep(1);
    }
    ~StoreWriteLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    StoreWriteLock(const StoreWriteLock&) = delete;
    StoreWriteLock& operator=(const StoreWriteLock&) = delete;

private:
    int m_fd = -1;
};

// QSettings reads its file again before merging a change only when the file's size or its
// modification time, to the millisecond, differ from the copy it holds. Another instance
// that stored a value of the same length within that millisecond would see its change
// merged away. Moving the time one millisecond on makes every copy held look out of date.
void markStoreChanged(const QString& storeFile)
{
    QFile file(storeFile);
    if (!file.open(QIODevice::ReadOnly))
        return; // no store yet: nothing to merge with
    const QDateTime modified = QFileInfo(file).lastModified();
    file.setFileTime(modified.addMSecs(1), QFileDevice::FileModificationTime);
}
#endif

bool writeValue(const QString& section, const QString& entry, const QVariant& value)
{
    QSettings store(settings::kCompany, settings::kApplication);
#ifdef LINKVEIL_SETTINGS_FILE
    const StoreWriteLock lock(store.fileName());
    markStoreChanged(store.fileName());
#endif
    store.beginGroup(section);
    store.setValue(entry, value);
    store.endGroup();
    store.sync();
    return store.status() != QSettings::AccessError; // FormatError: the old text was unreadable
}

} // namespace

// A fresh QSettings per access keeps every read in step with the store and with the
// location tests give it through QSettings::setPath.
int GetProfileInt(const QString& section, const QString& entry, int defaultValue)
{
    QSettings store(settings::kCompany, settings::kApplication);
    store.beginGroup(section);
    return intFromStored(store.value(entry), defaultValue);
}

QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue)
{
    QSettings store(settings::kCompany, settings::kApplication);
    store.beginGroup(section);
    const QVariant value = store.value(entry);
    // A hand-edited "a, b" reads back as a list: that is not a path we wrote.
    if (value.typeId() != QMetaType::QString || isUnreadTypedValue(value.toString()))
        return defaultValue;
    return value.toString();
}

bool WriteProfileInt(const QString& section, const QString& entry, int value)
{
    return writeValue(section, entry, value);
}

bool WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    return writeValue(section, entry, value);
}

int ReadSetting(const IntSetting& setting)
{
    return GetProfileInt(setting.section, setting.entry, setting.defaultValue);
}

QString ReadSetting(const StringSetting& setting)
{
    return GetProfileString(setting.section, setting.entry, QString::fromUtf8(setting.defaultValue));
}

bool WriteSetting(const IntSetting& setting, int value)
{
    return WriteProfileInt(setting.section, setting.entry, value);
}

bool WriteSetting(const StringSetting& setting, const QString& value)
{
    return WriteProfileString(setting.section, setting.entry, value);
}

} // namespace linkveil
