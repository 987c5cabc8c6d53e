#pragma once
// The Options dialog: the link options Update uses, stored when OK is pressed.

#include "ui/LinkOptions.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace linkveil {

class COptionsDlg : public QDialog
{
    Q_OBJECT

public:
    // Shows the given options; the dialog changes nothing until OK.
    explicit COptionsDlg(const LinkOptions& options, QWidget* parent = nullptr);

    // The options as the controls show them, the folder name without surrounding blanks.
    LinkOptions options() const;

public slots:
    // OK: refuses a folder name that cannot be used, else stores the options and closes.
    void accept() override;

private:
    void updateEnabled();

    QCheckBox* m_shortLinksBox = nullptr;
    QCheckBox* m_sponsoredBox = nullptr;
    QCheckBox* m_redirectBox = nullptr;
    QLineEdit* m_redirectFolderEdit = nullptr;
    QCheckBox* m_redirectRulesBox = nullptr;
    // The last usable folder name, kept when redirect pages are turned off with another one typed.
    QString m_savedFolder;
};

} // namespace linkveil
