#include "app/LinkMaskApp.h"

#include "app/Settings.h"

namespace linkveil {

CLinkMaskApp::CLinkMaskApp(int& argc, char** argv)
    : QApplication(argc, argv)
{
    setApplicationName(kApplicationName);
    setApplicationVersion(kApplicationVersion);
    setOrganizationName(settings::kCompany);
    // Lets Wayland desktops match the window to linkveil.desktop and its icon.
    setDesktopFileName(QStringLiteral("linkveil"));
    // The modal dialog's loop is the program's only one; it ends the program itself.
    setQuitOnLastWindowClosed(false);
}

CLinkMaskApp* CLinkMaskApp::instance()
{
    return qobject_cast<CLinkMaskApp*>(QCoreApplication::instance());
}

int CLinkMaskApp::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const
{
    return linkveil::GetProfileInt(section, entry, defaultValue);
}

QString CLinkMaskApp::GetProfileString(const QString& section, const QString& entry,
                                       const QString& defaultValue) const
{
    return linkveil::GetProfileString(section, entry, defaultValue);
}

bool CLinkMaskApp::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    return linkveil::WriteProfileInt(section, entry, value);
}

bool CLinkMaskApp::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    return linkveil::WriteProfileString(section, entry, value);
}

} // namespace linkveil
