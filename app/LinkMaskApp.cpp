#include "app/LinkMaskApp.h"

#include "settings/Settings.h"
#include "ui/DialogUnits.h"
#include "ui/Pictures.h"

namespace linkveil {

int CPlainButtonsStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const
{
    if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QIcon CPlainButtonsStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                       const QWidget* widget) const
{
    const QIcon own = MessageBoxIcon(standardIcon);
    return own.isNull() ? QProxyStyle::standardIcon(standardIcon, option, widget) : own;
}

int CPlainButtonsStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                                    const QWidget* widget) const
{
    // Styles grow the icon with the font's dots per inch, to 48 at twice the scale, where
    // the rest of the box only doubles.
    if (metric == PM_MessageBoxIconSize)
        return 32;
    return QProxyStyle::pixelMetric(metric, option, widget);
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
