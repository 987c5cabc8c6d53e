#pragma once
// The About box: icon, name and version, and the two credit lines.

#include <QDialog>

namespace linkveil {

class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
};

} // namespace linkveil
