#include "app/LinkMaskApp.h"

#include "settings/Settings.h"
#include "ui/DialogUnits.h"

namespace linkveil {

int CPlainButtonsStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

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
    // One face for the dialog and everything it opens: boxes, the file dialog, menus, tips.
    setFont(DialogFont());
    setStyle(new CPlainButtonsStyle);
}

} // namespace linkveil
