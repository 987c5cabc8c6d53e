/*
 * A modal dialog that shows a LinkOptions as four check boxes, a folder field and a spin box. It
 * lays them out in dialog units and sizes itself to the guide text at the bottom. When OK is
 * pressed, the folder name is checked and the options are written to the settings store before the
 * dialog closes; callers read the choices back with options(). updateEnabled links the folder
 * field and the rules box to the redirect check box.
 */
#include "ui/OptionsDlg.h"

#include "ui/DialogUnits.h"
#include "ui/MessageBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <climits>

namespace linkveil {

namespace {

// What each link option costs, one line each, in the dialog's own words: the tooltips say
// what the options do, this says which to choose.
const char kGuide[]
    = "Short links show the shop's address; they need scripts and no strict Content-Security-Policy.\n"
      "Redirect pages work without scripts; upload their folder with the site.\n"
      "Sponsored is for search engines; it hides nothing.";

} // namespace

// The flags give a title, a system menu and a close box, with no other buttons in the frame.
COptionsDlg::COptionsDlg(const LinkOptions& options, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_savedFolder(options.redirectFolder)
{
    setObjectName(QStringLiteral("optionsDialog"));
    setWindowTitle(QStringLiteral("Linkveil Options"));
    setFont(DialogFont());
    // Converts the dialog-unit positions below into pixels for this dialog's font.
    const DialogUnits units(font());

    // One choice: a check box at its place in dialog units, with a tooltip that says more.
    const auto addChoice
        = [&](const char* text, const char* name, QRect place, bool checked, const char* tip) {
              auto* box = new QCheckBox(QString::fromUtf8(text), this);
              box->setObjectName(QLatin1String(name));
              box->setGeometry(place);
              box->setChecked(checked);
              box->setToolTip(QString::fromUtf8(tip));
              return box;
          };

    // In tab order: the choices, then OK and Cancel beside them, as in the About box.
    m_shortLinksBox
        = addChoice("&Short links: the link shows only its short address", "shortLinksBox",
                    units.rect(7, 8, 190, 10), options.shortLinks,
                    "Each affiliate link's address becomes its short address; the full address is "
                    "put back when the link is followed. With scripts off, visitors reach the "
                    "short address.");
    m_sponsoredBox = addChoice("Mark the links as s&ponsored (rel=\"sponsored\")", "sponsoredBox",
                               units.rect(7, 22, 190, 10), options.sponsored,
                               "Adds sponsored to the rel of every affiliate link, as search engines ask of "
                               "paid links.");
    m_redirectBox = addChoice("&Redirect pages in the folder:", "redirectBox", units.rect(7, 36, 114, 10),
                              options.redirectPages,
                              "Links to other sites lead to small pages in this folder of the site folder, "
                              "which forward to the full address.");

    // Shows the name as stored; options() trims what is typed.
    m_redirectFolderEdit = new QLineEdit(options.redirectFolder, this);
    m_redirectFolderEdit->setObjectName(QStringLiteral("redirectFolderEdit"));
    m_redirectFolderEdit->setAccessibleName(QStringLiteral("Folder of the redirect pages"));
    // Placed just right of the redirect box, which ends at 7 + 114 = 121 dialog units, so the
    // label and the field read as one line.
    m_redirectFolderEdit->setGeometry(units.rect(123, 35, 74, 12));

    // Indented to x 19, under the redirect box, because it depends on it.
    m_redirectRulesBox = addChoice("Also write redirect r&ules for the web host", "redirectRulesBox",
                                   units.rect(19, 51, 178, 10), options.redirectRules,
                                   "Also writes the redirects as _redirects and .htaccess rules in the site "
                                   "folder, for hosts that redirect by themselves.");

    auto* maxItemsLabel = new QLabel(QStringLiteral("&Largest site (items):"), this);
    maxItemsLabel->setObjectName(QStringLiteral("maxItemsLabel"));
    maxItemsLabel->setGeometry(units.rect(7, 67, 78, 8));
    m_maxItemsBox = new QSpinBox(this);
    m_maxItemsBox->setObjectName(QStringLiteral("maxItemsBox"));
    // As linkveil-cli's --max-items: any whole number from 1.
    m_maxItemsBox->setRange(1, INT_MAX);
    m_maxItemsBox->setValue(options.maxItems);
    m_maxItemsBox->setAccessibleName(QStringLiteral("Largest site (items)"));
    m_maxItemsBox->setToolTip(QStringLiteral("The most files and folders a site may hold for Update and Undo "
                                             "changes; a larger site is refused."));
    m_maxItemsBox->setGeometry(units.rect(87, 65, 60, 12));
    // The label's &L mnemonic moves the focus to the spin box.
    maxItemsLabel->setBuddy(m_maxItemsBox);

    m_guide = new QLabel(QString::fromUtf8(kGuide), this);
    m_guide->setObjectName(QStringLiteral("optionsGuide"));
    m_guide->setWordWrap(true);
    // The guide's quotes and punctuation are shown as typed, never read as rich text.
    m_guide->setTextFormat(Qt::PlainText);
    // One line each: the dialog grows to the longest, so no line wraps in any font.
    int guideWidth = units.x(248);
    for (const QString& line : m_guide->text().split(QLatin1Char('\n')))
        guideWidth = qMax(guideWidth, m_guide->fontMetrics().horizontalAdvance(line) + 2);
    m_guide->setGeometry(units.x(7), units.y(85), guideWidth, m_guide->heightForWidth(guideWidth));
    // The geometry's right() and bottom() are the last pixel inside the guide, hence the +1,
    // followed by a 7-unit margin. The guide, starting at y 85 under all the choices, decides both
    // the width and the height.
    setFixedSize(m_guide->geometry().right() + 1 + units.x(7), m_guide->geometry().bottom() + 1 + units.y(7));
    // OK and Cancel keep to the right edge, as in the About box.
    const int buttonsLeft = width() - units.x(7 + 50);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("optionsOk"));
    ok->setGeometry(buttonsLeft, units.y(7), units.x(50), units.y(14));
    ok->setDefault(true);
    // Goes to this class's accept(), so OK runs the folder check.
    connect(ok, &QPushButton::clicked, this, &COptionsDlg::accept);

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("optionsCancel"));
    cancel->setGeometry(buttonsLeft, units.y(24), units.x(50), units.y(14));
    connect(cancel, &QPushButton::clicked, this, &COptionsDlg::reject);

    connect(m_redirectBox, &QCheckBox::toggled, this, &COptionsDlg::updateEnabled);
    // Sets the starting state from options.redirectPages, since toggled fires only on a change.
    updateEnabled();
    m_shortLinksBox->setFocus();
}

LinkOptions COptionsDlg::options() const
{
    LinkOptions options;
    options.shortLinks = m_shortLinksBox->isChecked();
    options.sponsored = m_sponsoredBox->isChecked();
    options.redirectPages = m_redirectBox->isChecked();
    // Surrounding spaces are dropped, so " go " becomes "go" before it is checked and stored.
    options.redirectFolder = m_redirectFolderEdit->text().trimmed();
    options.redirectRules = m_redirectRulesBox->isChecked();
    options.maxItems = m_maxItemsBox->value();
    return options;
}

void COptionsDlg::accept()
{
    LinkOptions chosen = options();
    const QString problem = RedirectFolderProblem(chosen.redirectFolder);
    // The name is checked only while redirect pages are on. In that case the error keeps the
    // dialog open with the name selected for correction.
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
    // All six values are stored, including an unchanged folder, and then the dialog closes as
    // accepted.
    WriteLinkOptions(chosen);
    QDialog::accept();
}

void COptionsDlg::updateEnabled()
{
    // The folder and its rules mean something only with redirect pages.
    const bool redirect = m_redirectBox->isChecked();
    // Disabled controls keep their values, so turning redirect pages back on shows the earlier
    // folder and rules.
    m_redirectFolderEdit->setEnabled(redirect);
    m_redirectRulesBox->setEnabled(redirect);
}

} // namespace linkveil
