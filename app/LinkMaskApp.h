#pragma once
// The one application object: the program's name, version and organisation, which also
// name its settings store, and the font all its windows share.

#include "Version.h"

#include <QApplication>
#include <QProxyStyle>

namespace linkveil {

inline constexpr char kApplicationName[] = "Linkveil";
inline constexpr char kApplicationVersion[] = LINKVEIL_VERSION;

// The platform's style with two changes. Buttons of dialog boxes show their words only: the
// stock pictures some desktop themes put there (a green arrow beside "OK" in the file
// dialog's own boxes) match nothing else in the program. And message boxes show the
// program's own icons, 32 units as on a screen that does not scale, drawn anew for screens
// that do: the style's fallbacks are 32-pixel bitmaps, blurred when a screen enlarges them.
class CPlainButtonsStyle : public QProxyStyle
{
    Q_OBJECT

public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

class CLinkMaskApp : public QApplication
{
    Q_OBJECT

public:
    CLinkMaskApp(int& argc, char** argv);
};

} // namespace linkveil
