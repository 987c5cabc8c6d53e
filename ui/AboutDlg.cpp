/*
 * Builds the About box as a fixed-size dialog with title, system menu and close button but no
 * minimize button. It places the icon, version line, two credit lines and a default OK button in
 * dialog units taken from the dialog font, so the layout grows with a wider font.
 */
#include "ui/AboutDlg.h"

#include "ui/DialogUnits.h"
#include "ui/Pictures.h"
#include "ui/Texts.h"

#include <QLabel>
#include <QPushButton>

namespace linkveil {

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("aboutDialog"));
    setWindowTitle(QStringLiteral("About Linkveil"));
    setFont(DialogFont());
    // The units are measured from the font set just above, so setFont must come first: at the
    // classic 6 x 13 base, 258 x 65 units give 387 x 106 pixels.
    const DialogUnits units(font());
    setFixedSize(units.x(258), units.y(65));

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    // The icon is taken at the dialog's pixel ratio so that it stays sharp on a scaling screen.
    icon->setPixmap(ProgramIcon().pixmap(QSize(32, 32), devicePixelRatioF()));
    icon->setGeometry(units.rect(11, 17, 21, 20));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* version = new QLabel(QString::fromUtf8(texts::kVersionLine), this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    version->setTextFormat(Qt::PlainText);
    version->setGeometry(units.rect(40, 12, 102, 8));

    auto* makerLine = new QLabel(QString::fromUtf8(texts::kMakerCredit), this);
    makerLine->setObjectName(QStringLiteral("aboutMaker"));
    makerLine->setGeometry(units.rect(40, 44, 192, 8));

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("aboutOk"));
    ok->setGeometry(units.rect(201, 7, 50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* partnerLine = new QLabel(QString::fromUtf8(texts::kPartnerCredit), this);
    partnerLine->setObjectName(QStringLiteral("aboutPartner"));
    partnerLine->setGeometry(units.rect(40, 28, 206, 8));

    // OK takes the focus and is the default button, so Enter closes the box.
    ok->setFocus();
}

} // namespace linkveil
