#pragma once
// The one application object: the program's name, version and icon, and the settings store.

#include <QApplication>

namespace linkveil {

inline constexpr char kApplicationName[] = "Linkveil";
inline constexpr char kApplicationVersion[] = "1.0";

class CLinkMaskApp : public QApplication
{
    Q_OBJECT

public:
    CLinkMaskApp(int& argc, char** argv);

    static CLinkMaskApp* instance();

    int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
    QString GetProfileString(const QString& section, const QString& entry, const QString& defaultValue) const;
    bool WriteProfileInt(const QString& section, const QString& entry, int value);
    bool WriteProfileString(const QString& section, const QString& entry, const QString& value);
};

} // namespace linkveil
