#include "ui/Pictures.h"

#include <QString>

namespace linkveil {

namespace {

const QString kFolder = QStringLiteral(":/linkveil/");

} // namespace

QPixmap LoadPicture(const char* name, qreal devicePixelRatio)
{
    const QString path = kFolder + QLatin1String(name);
    if (devicePixelRatio > 1.0) {
        QString twice = path;
        twice.insert(twice.lastIndexOf(QLatin1Char('.')), QLatin1String("@2x"));
        QPixmap sharp(twice);
        if (!sharp.isNull()) {
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    return QPixmap(path);
}

QIcon ProgramIcon()
{
    // Every drawing named: QIcon would look for the @2x ones only when the primary screen
    // scales, and a window can move to one that does.
    QIcon icon;
    for (const char* name : {"icon16.png", "icon32.png", "icon16@2x.png", "icon32@2x.png"})
        icon.addFile(kFolder + QLatin1String(name));
    return icon;
}

QIcon MessageBoxIcon(QStyle::StandardPixmap picture)
{
    const char* name = nullptr;
    switch (picture) {
    case QStyle::SP_MessageBoxCritical:
        name = "box_error";
        break;
    case QStyle::SP_MessageBoxInformation:
        name = "box_information";
        break;
    case QStyle::SP_MessageBoxQuestion:
        name = "box_question";
        break;
    case QStyle::SP_MessageBoxWarning:
        name = "box_warning";
        break;
    default:
        return QIcon();
    }
    // Every drawing named, as for the program's icon: QIcon takes the one of the pixel size
    // a screen needs, or scales the nearest larger one down.
    QIcon icon;
    for (const char* size : {"32.png", "48.png", "32@2x.png", "48@2x.png"})
        icon.addFile(kFolder + QLatin1String(name) + QLatin1String(size));
    return icon;
}

} // namespace linkveil
