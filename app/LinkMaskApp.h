#pragma once
// The one application object: the program's name, version and organisation, which also
// name its settings store, and the font all its windows share.

#include "Version.h"

#include <QApplication>

namespace linkveil {

inline constexpr char kApplicationName[] = "Linkveil";
inline constexpr char kApplicationVersion[] = LINKVEIL_VERSION;

class CLinkMaskApp : public QApplication
{
    Q_OBJECT

public:
    CLinkMaskApp(int& argc, char** argv);
};

} // namespace linkveil
