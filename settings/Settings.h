#pragma once
// The program's stored settings: one section of the per-user store (the registry key
// Software\Quorvane Software\Linkveil on Windows, an INI file elsewhere), four values.
// Reads never fail: a value that is missing, of another type or unparsable gives its default.
// Several instances may write at once: each write merges with the store as it is on disk.

#include <QString>

namespace linkveil {

struct IntSetting
{
    const char* entry;
    int defaultValue;
};

struct StringSetting
{
    const char* entry;
    const char* defaultValue;
};

namespace settings {
inline constexpr char kCompany[] = "Quorvane Software";
inline constexpr char kApplication[] = "Linkveil";
inline constexpr char kSection[] = "LU";

// The whole table of stored values with their defaults.
inline constexpr IntSetting kTerms {"Terms", 0}; // non-zero: the terms were accepted
inline constexpr IntSetting kWholeSite {"WholeSite", 1}; // the "Process entire web site" box
inline constexpr StringSetting kFileName {"FileName", ""}; // page of the last Update run
inline constexpr StringSetting kInitDir {"InitDir", ""}; // folder last browsed, no trailing separator
} // namespace settings

// Generic store access, section and entry by name.
int GetProfileInt(const QString& section, const QString& entry, int defaultValue);
QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue);
// Integers are stored as integers and texts as texts; false when the store could not be written.
bool WriteProfileInt(const QString& section, const QString& entry, int value);
bool WriteProfileString(const QString& section, const QString& entry, const QString& value);

// The same, for the table entries above.
int ReadSetting(const IntSetting& setting);
QString ReadSetting(const StringSetting& setting);
bool WriteSetting(const IntSetting& setting, int value);
bool WriteSetting(const StringSetting& setting, const QString& value);

} // namespace linkveil
