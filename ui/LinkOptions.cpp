/*
 * Moves the six link options between the settings store and the Options dialog, and turns them
 * into the options of an Update or undo run. ReadLinkOptions keeps the struct's default wherever a
 * stored value could not be used: a folder name that RedirectFolderProblem rejects, or a largest
 * site below 1. WriteLinkOptions stores the values as they are given. UpdateOptionsFor passes the
 * redirect folder and rules only while redirect pages are on; UndoOptionsFor always passes the
 * folder.
 */
#include "ui/LinkOptions.h"

#include "site/Update.h"

#include <QFile>

namespace linkveil {

// The build fails if the stored default for the largest site ever differs from the run's own
// limit.
static_assert(settings::kMaxItems.defaultValue == kMaxSiteEntries, "the dialog's default site is the run's");

namespace {

// Folder names travel to the run as native bytes, as paths do.
std::string NativeName(const QString& name)
{
    // Converts with the platform's file-name encoding, the same one used for paths.
    return QFile::encodeName(name).toStdString();
}

} // namespace

bool LinkOptions::operator==(const LinkOptions& other) const
{
    return shortLinks == other.shortLinks && sponsored == other.sponsored
        && redirectPages == other.redirectPages && redirectFolder == other.redirectFolder
        && redirectRules == other.redirectRules && maxItems == other.maxItems;
}

LinkOptions ReadLinkOptions()
{
    LinkOptions options;
    options.shortLinks = ReadSetting(settings::kShortLinks) != 0;
    options.sponsored = ReadSetting(settings::kSponsored) != 0;
    options.redirectPages = ReadSetting(settings::kRedirectPages) != 0;
    options.redirectRules = ReadSetting(settings::kRedirectRules) != 0;
    // A hand-edited name such as "../out" must not send pages out of the site folder.
    const QString folder = ReadSetting(settings::kRedirectFolder);
    // For example, "../out" contains "/", so a problem is reported and the default folder stays.
    if (RedirectFolderProblem(folder).isEmpty())
        options.redirectFolder = folder;
    // A site of no items cannot be run: a hand-edited 0 or less gives the default.
    const int maxItems = ReadSetting(settings::kMaxItems);
    // For example, a stored 0 or -5 keeps the default.
    if (maxItems >= 1)
        options.maxItems = maxItems;
    return options;
}

bool WriteLinkOptions(const LinkOptions& options)
{
    bool stored = WriteSetting(settings::kShortLinks, options.shortLinks ? 1 : 0);
    // The new write comes first in each &&, so a failed earlier write never skips a later one; the
    // result is false if any write failed.
    stored = WriteSetting(settings::kSponsored, options.sponsored ? 1 : 0) && stored;
    stored = WriteSetting(settings::kRedirectPages, options.redirectPages ? 1 : 0) && stored;
    stored = WriteSetting(settings::kRedirectFolder, options.redirectFolder) && stored;
    stored = WriteSetting(settings::kRedirectRules, options.redirectRules ? 1 : 0) && stored;
    stored = WriteSetting(settings::kMaxItems, options.maxItems) && stored;
    return stored;
}

QString RedirectFolderProblem(const QString& name)
{
    // An empty name gets its own message, not the general one below.
    if (name.isEmpty())
        return QStringLiteral("Please enter the name of the folder for the redirect pages, such as go.");
    bool usable = name != QLatin1String(".") && name != QLatin1String("..");
    // Any "/", "\", control character below 0x20 or DEL makes the name unusable. For example, "go"
    // passes, while "a/b" and "go\n" fail.
    for (const QChar c : name) {
        // Both separators on every system: a browser reads "\" in an address as "/".
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7F)
            usable = false;
    }
    if (usable)
        return QString();
    return QStringLiteral("\"%1\" cannot be the folder for the redirect pages.\n\n"
                          "Please enter one folder name, such as go, without \"/\" or \"\\\" and "
                          "other than \".\" or \"..\". The folder is made in the site folder.")
        .arg(name);
}

UpdateOptions UpdateOptionsFor(const LinkOptions& options)
{
    UpdateOptions run;
    run.shortLinks = options.shortLinks;
    run.sponsored = options.sponsored;
    run.maxItems = options.maxItems;
    // While redirect pages are off, the folder and the rules keep the run's defaults, even if
    // redirectRules is set.
    if (options.redirectPages) {
        run.redirectFolder = NativeName(options.redirectFolder);
        run.redirectRules = options.redirectRules;
    }
    return run;
}

UpdateOptions UndoOptionsFor(const LinkOptions& options)
{
    UpdateOptions run;
    run.undo = true;
    run.maxItems = options.maxItems;
    run.redirectFolder = NativeName(options.redirectFolder);
    return run;
}

} // namespace linkveil
