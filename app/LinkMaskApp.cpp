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

} // namespace linkveil
