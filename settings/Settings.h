#pragma once
// The program's stored settings in the per-user store (the registry key
// Software\Quorvane Software\Linkveil on Windows, an INI file elsewhere): the four values
// of the section LU, and the link options in a section of their own, Options.
// Reads never fail: a value that is missing, of another type or unparsable gives its default.
// Several instances may write at once: each write merges with the store as it is on disk.

#include <QString>

namespace linkveil {

struct IntSetting
{
    const char* section;
    const char* entry;
    int defaultValue;
};

struct StringSetting
{
    const char* section;
    const char* entry;
    const char* defaultValue;
};

namespace settings {
inline constexpr char kCompany[] = "Quorvane Software";
inline constexpr char kApplication[] = "Linkveil";
inline constexpr char kSection[] = "LU";
// The link options are ours alone, so they stay out of LU.
inline constexpr char kOptionsSection[] = "Options";

// The whole table of stored values with their defaults.
// Terms: non-zero once the terms were accepted. WholeSite: the "Process entire web site" box.
// FileName: the page of the last Update run. InitDir: the folder last browsed, no trailing separator.
inline constexpr IntSetting kTerms {kSection, "Terms", 0};
inline constexpr IntSetting kWholeSite {kSection, "WholeSite", 1};
inline constexpr StringSetting kFileName {kSection, "FileName", ""};
inline constexpr StringSetting kInitDir {kSection, "InitDir", ""};
// The link options Update passes to its run, each non-zero for on: the href becomes the short
// address; rel="sponsored"; links lead to redirect pages in RedirectFolder of the site folder;
// and rules for the host's own redirects are written beside them.
inline constexpr IntSetting kShortLinks {kOptionsSection, "ShortLinks", 0};
inline constexpr IntSetting kSponsored {kOptionsSection, "Sponsored", 0};
inline constexpr IntSetting kRedirectPages {kOptionsSection, "RedirectPages", 0};
inline constexpr StringSetting kRedirectFolder {kOptionsSection, "RedirectFolder", "go"};
inline constexpr IntSetting kRedirectRules {kOptionsSection, "RedirectRules", 0};
// Largest site: the most items (files and folders) a site run of the dialog may list; the
// link options read a value below 1 as this default.
inline constexpr IntSetting kMaxItems {kOptionsSection, "MaxItems", 2000};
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
