#pragma once
// The Options dialog: the link options Update uses and the largest site a run may list,
// stored when OK is pressed, with a few lines on which link option to choose.

#include "ui/LinkOptions.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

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
    QSpinBox* m_maxItemsBox = nullptr;
    // Which choice to make, in a few lines below the choices.
    QLabel* m_guide = nullptr;
    // The last usable folder name, kept when redirect pages are turned off with another one typed.
    QString m_savedFolder;
};

} // namespace linkveil
