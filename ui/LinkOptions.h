#pragma once
// The link options of the Options dialog: how Update treats the links beyond the status bar
// handlers, kept in the settings section Options and read once when the window opens.

#include "settings/Settings.h"

#include <QString>

namespace linkveil {

struct UpdateOptions;

struct LinkOptions
{
    bool shortLinks = false;
    bool sponsored = false;
    bool redirectPages = false;
    QString redirectFolder = QString::fromUtf8(settings::kRedirectFolder.defaultValue);
    bool redirectRules = false; // counts only with redirectPages
    int maxItems = settings::kMaxItems.defaultValue; // the largest site, in items, for Update and undo

    bool operator==(const LinkOptions& other) const;
};

// The stored options; a stored folder name that could not be used reads as the default.
LinkOptions ReadLinkOptions();
// Stores all six values; false when the store could not be written.
bool WriteLinkOptions(const LinkOptions& options);

// Why a name cannot be the folder of the redirect pages (a message for the user), or an
// empty text when it can: one folder name, not "." or "..", no separator, no control bytes.
QString RedirectFolderProblem(const QString& name);

// The options of an Update run with these choices: the redirect folder and its rules only
// while redirect pages are on; the largest site always.
UpdateOptions UpdateOptionsFor(const LinkOptions& options);
// The options of an undo run: it looks for the redirect map in the chosen folder, whether
// redirect pages are on now or not, since earlier runs may have made them.
UpdateOptions UndoOptionsFor(const LinkOptions& options);

} // namespace linkveil
