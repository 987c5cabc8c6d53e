#include "app/Settings.h"

#include <QSettings>
#include <QVariant>
#include <limits>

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
    if (value.typeId() != QMetaType::QString)
        return defaultValue;
    return value.toString();
}

bool WriteProfileInt(const QString& section, const QString& entry, int value)
{
    QSettings store(settings::kCompany, settings::kApplication);
    store.beginGroup(section);
    store.setValue(entry, value);
    store.endGroup();
    store.sync();
    return store.status() != QSettings::AccessError;
}

bool WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    QSettings store(settings::kCompany, settings::kApplication);
    store.beginGroup(section);
    store.setValue(entry, value);
    store.endGroup();
    store.sync();
    return store.status() != QSettings::AccessError;
}

int ReadSetting(const IntSetting& setting)
{
    return GetProfileInt(settings::kSection, setting.entry, setting.defaultValue);
}

QString ReadSetting(const StringSetting& setting)
{
    return GetProfileString(settings::kSection, setting.entry, QString::fromUtf8(setting.defaultValue));
}

bool WriteSetting(const IntSetting& setting, int value)
{
    return WriteProfileInt(settings::kSection, setting.entry, value);
}

bool WriteSetting(const StringSetting& setting, const QString& value)
{
    return WriteProfileString(settings::kSection, setting.entry, value);
}

} // namespace linkveil
