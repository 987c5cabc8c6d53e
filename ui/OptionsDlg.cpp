#include "ui/OptionsDlg.h"

#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace linkveil {

COptionsDlg::COptionsDlg(const LinkOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_savedFolder(options.redirectFolder)
{
    setObjectName(QStringLiteral("optionsDialog"));
    setWindowTitle(QStringLiteral("Linkveil Options"));
    setFont(DialogFont());
    const DialogUnits units(font());
    setFixedSize(units.x(262), units.y(70));

    // In tab order: the choices, then OK and Cancel beside them, as in the About box.
    m_shortLinksBox
        = new QCheckBox(QStringLiteral("&Short links: the link shows only its short address"), this);
    m_shortLinksBox->setObjectName(QStringLiteral("shortLinksBox"));
    m_shortLinksBox->setGeometry(units.rect(7, 8, 190, 10));
    m_shortLinksBox->setChecked(options.shortLinks);

    m_sponsoredBox = new QCheckBox(QStringLiteral("Mark the links as s&ponsored (rel=\"sponsored\")"), this);
    m_sponsoredBox->setObjectName(QStringLiteral("sponsoredBox"));
    m_sponsoredBox->setGeometry(units.rect(7, 22, 190, 10));
    m_sponsoredBox->setChecked(options.sponsored);

    m_redirectBox = new QCheckBox(QStringLiteral("&Redirect pages in the folder:"), this);
    m_redirectBox->setObjectName(QStringLiteral("redirectBox"));
    m_redirectBox->setGeometry(units.rect(7, 36, 114, 10));
    m_redirectBox->setChecked(options.redirectPages);

    m_redirectFolderEdit = new QLineEdit(options.redirectFolder, this);
    m_redirectFolderEdit->setObjectName(QStringLiteral("redirectFolderEdit"));
    m_redirectFolderEdit->setAccessibleName(QStringLiteral("Folder of the redirect pages"));
    m_redirectFolderEdit->setGeometry(units.rect(123, 35, 74, 12));

    m_redirectRulesBox = new QCheckBox(QStringLiteral("Also write redirect r&ules for the web host"), this);
    m_redirectRulesBox->setObjectName(QStringLiteral("redirectRulesBox"));
    m_redirectRulesBox->setGeometry(units.rect(19, 51, 178, 10));
    m_redirectRulesBox->setChecked(options.redirectRules);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("optionsOk"));
    ok->setGeometry(units.rect(205, 7, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &COptionsDlg::accept);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("optionsCancel"));
    cancel->setGeometry(units.rect(205, 24, 50, 14));
    connect(cancel, &QPushButton::clicked, this, &COptionsDlg::reject);

    connect(m_redirectBox, &QCheckBox::toggled, this, &COptionsDlg::updateEnabled);
    updateEnabled();
    m_shortLinksBox->setFocus();
}

LinkOptions COptionsDlg::options() const
{
    LinkOptions options;
    options.shortLinks = m_shortLinksBox->isChecked();
    options.sponsored = m_sponsoredBox->isChecked();
    options.redirectPages = m_redirectBox->isChecked();
    options.redirectFolder = m_redirectFolderEdit->text().trimmed();
    options.redirectRules = m_redirectRulesBox->isChecked();
    return options;
}

void COptionsDlg::accept()
{
    LinkOptions chosen = options();
    const QString problem = RedirectFolderProblem(chosen.redirectFolder);
    if (!problem.isEmpty()) {
        if (chosen.redirectPages) {
            MessageBox::show(this, MessageBox::Kind::Error, problem);
            m_redirectFolderEdit->setFocus();
            m_redirectFolderEdit->selectAll();
            return;
        }
        // Not in use: the name is not checked now, and the last good one stays stored.
        chosen.redirectFolder = m_savedFolder;
        m_redirectFolderEdit->setText(m_savedFolder);
    }
    WriteLinkOptions(chosen);
    QDialog::accept();
}

void COptionsDlg::updateEnabled()
{
    // The folder and its rules mean something only with redirect pages.
    const bool redirect = m_redirectBox->isChecked();
    m_redirectFolderEdit->setEnabled(redirect);
    m_redirectRulesBox->setEnabled(redirect);
}

} // namespace linkveil
