#include "ui/LinkMaskDlg.h"

#include "partner/DesktopOpener.h"
#include "partner/Partner.h"
#include "settings/Settings.h"
#include "site/Messages.h"
#include "site/Paths.h"
#include "site/Update.h"
#include "ui/AboutDlg.h"
#include "ui/DialogUnits.h"
#include "ui/FileChooser.h"
#include "ui/GuiReporter.h"
#include "ui/MessageBox.h"
#include "ui/OptionsDlg.h"
#include "ui/Pictures.h"
#include "ui/Widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <exception>
#include <new>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace linkveil {

namespace {

const char kTermsText[]
    = "Thank you for using Linkveil\n"
      "\n"
      "The terms of use of this program include your acceptance of the standard software liability "
      "disclaimer beneath: \n"
      "\n"
      "This software is provided \"as is\", without warranties of any kind, express or implied, including "
      "without limitation any warranty of merchantability or of fitness for a particular purpose. You assume "
      "the entire risk of using this software and of relying on its results. In no event shall Quorvane "
      "Software be liable for any damages whatsoever relating to the use, misuse or inability to use this "
      "software, including damages for loss of profits, business interruption, loss of information or any "
      "other loss, even if Quorvane Software has been advised of the possibility of such damages. This "
      "agreement is governed by the laws of the country of Quorvane Software, whose courts have exclusive "
      "jurisdiction over all matters relating to it, and you consent to that jurisdiction.";

const char kTermsQuestion[]
    = "\n\n\nDo you accept these terms of use ?  (If you click Yes this message will not appear again)";

// The one hint that the context menu exists, on the window's background.
const char kMenuHint[] = "Right-click (or press Shift+F10) for Options, Undo changes and About";

const char kNoFileSelected[] = "Please use \"Select File\" before clicking \"Update\"";
const char kNoFileToUndo[] = "Please use \"Select File\" before choosing \"Undo changes...\"";

// The wait cursor for the length of a scope, however the scope is left.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

CLinkMaskDlg::CLinkMaskDlg(QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                  | Qt::WindowCloseButtonHint)
    , m_hIcon(ProgramIcon())
    , m_updateRunner([](const std::string& fileName, bool wholeSite, const UpdateOptions& options,
                        Reporter& reporter) { RunUpdateCore(fileName, wholeSite, reporter, options); })
    , m_desktopOpener(std::make_unique<DesktopOpener>())
    , m_urlOpener(m_desktopOpener.get())
{
    setObjectName(QStringLiteral("mainDialog"));
    setWindowTitle(QStringLiteral("Linkveil"));
    // Controls without a tip of their own show the window's.
    setToolTip(QString::fromUtf8(kMenuHint));
    setAccessibleDescription(QString::fromUtf8(kMenuHint));
    setFont(DialogFont());
    createControls();
}

CLinkMaskDlg::~CLinkMaskDlg() = default;

void CLinkMaskDlg::createControls()
{
    const DialogUnits units(font());
    setFixedSize(units.x(282), units.y(215));

    // Created in tab order; the static items take no focus.
    m_helpButton = new CBitmapButton(QStringLiteral("Help"), this);
    m_helpButton->setObjectName(QStringLiteral("helpButton"));
    m_helpButton->setGeometry(units.rect(227, 102, 40, 12));
    connect(m_helpButton, &QAbstractButton::clicked, this, &CLinkMaskDlg::ShowHelpPage);

    m_selectFileButton = new CBitmapButton(QStringLiteral("Select File"), this);
    m_selectFileButton->setObjectName(QStringLiteral("selectFileButton"));
    m_selectFileButton->setGeometry(units.rect(15, 124, 47, 12));
    connect(m_selectFileButton, &QAbstractButton::clicked, this, &CLinkMaskDlg::SelectPageFile);

    auto* hint = new CLeaderLabel(
        QStringLiteral("Please read the help before using this software     ..................."), this);
    hint->setObjectName(QStringLiteral("helpHint"));
    // Up to the Help button, which its dots lead to.
    hint->setGeometry(units.rect(15, 103, 227 - 15, 8));

    m_topBanner = new CBannerLabel(this);
    m_topBanner->setObjectName(QStringLiteral("topBanner"));
    m_topBanner->move(units.x(8), units.y(3));
    m_topBanner->setAccessibleName(QStringLiteral("Partner offer"));
    connect(m_topBanner, &CBannerLabel::clicked, this, &CLinkMaskDlg::OnBannerClicked);

    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("groupBox"));
    group->setGeometry(units.rect(7, 88, 268, 79));
    // A plain etched line on white, with no tinted panel behind the controls.
    group->setStyleSheet(QStringLiteral("QGroupBox { background-color: white; border: 1px solid #b9c3d6;"
                                        " border-radius: 3px; margin: 0px; }"));
    group->lower();

    m_wholeSiteBox = new QCheckBox(QStringLiteral("Process entire web site"), this);
    m_wholeSiteBox->setObjectName(QStringLiteral("wholeSiteBox"));
    m_wholeSiteBox->setGeometry(units.rect(72, 146, 89, 10));

    m_updateButton = new CBitmapButton(QStringLiteral("Update"), this);
    m_updateButton->setObjectName(QStringLiteral("updateButton"));
    m_updateButton->setGeometry(units.rect(227, 144, 40, 12));
    connect(m_updateButton, &QAbstractButton::clicked, this, &CLinkMaskDlg::RunUpdate);

    m_fileNameLabel = new CPathLabel(this);
    m_fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    m_fileNameLabel->setGeometry(units.rect(72, 126, 195, 8));

    m_bottomBanner = new CBannerLabel(this);
    m_bottomBanner->setObjectName(QStringLiteral("bottomBanner"));
    m_bottomBanner->move(units.x(8), units.y(183));
    m_bottomBanner->setAccessibleName(QStringLiteral("Credits"));
    connect(m_bottomBanner, &CBannerLabel::clicked, this, &CLinkMaskDlg::OnBannerClicked);

    setTabOrder(m_helpButton, m_selectFileButton);
    setTabOrder(m_selectFileButton, m_wholeSiteBox);
    setTabOrder(m_wholeSiteBox, m_updateButton);

    // The context menu's entries, each doing what its system command does.
    for (std::size_t i = 1; i < menuEntries().size(); ++i) {
        const MenuEntry& entry = menuEntries()[i];
        auto* action = new QAction(this);
        if (entry.commandId == 0) {
            action->setSeparator(true);
        } else {
            action->setText(QString::fromUtf8(entry.text));
            const unsigned int command = entry.commandId;
            connect(action, &QAction::triggered, this, [this, command] { OnSysCommand(command); });
        }
        m_menuActions.append(action);
    }

    // Centred on the screen, so the terms prompt centres over it too.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // The constructor's values: no file, whole site.
    UpdateData(false);
}

int CLinkMaskDlg::DoModal()
{
    OnInitDialog();
    if (m_termsRefused) {
        setResult(-1);
        return -1;
    }
    return exec();
}

void CLinkMaskDlg::OnInitDialog()
{
    InitPartnerLink();
    addMenuEntries();

    setWindowIcon(m_hIcon);

    const qreal ratio = devicePixelRatioF();
    m_helpButton->setFace(LoadPicture("help.png", ratio));
    m_selectFileButton->setFace(LoadPicture("selectfile.png", ratio));
    m_updateButton->setFace(LoadPicture("update.png", ratio));
    m_topBanner->setBanner(LoadPicture("banner_top.png", ratio));
    m_bottomBanner->setBanner(LoadPicture("banner_bottom.png", ratio));

    // White behind the dialog and every control.
    QPalette white = palette();
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
        white.setColor(role, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    if (ReadSetting(settings::kTerms) == 0)
        ShowTermsPrompt();

    m_wholeSite = ReadSetting(settings::kWholeSite);
    m_fileName = ReadSetting(settings::kFileName);
    // After a refusal nothing more is shown: the dialog never runs.
    if (!m_startPage.isEmpty() && !m_termsRefused)
        m_fileName = CheckStartPage();
    UpdateData(false);
    m_linkOptions = ReadLinkOptions();

    m_helpButton->setFocus();
}

const std::vector<CLinkMaskDlg::MenuEntry>& CLinkMaskDlg::menuEntries()
{
    static const std::vector<MenuEntry> entries {
        {0, nullptr}, // ours stand apart from the system's own entries
        {IDM_OPTIONS, "Options..."},
        {IDM_UNDO, "Undo changes..."},
        {0, nullptr}, // About keeps its separator and its place at the end
        {IDM_ABOUTBOX, "&About ..."},
    };
    return entries;
}

void CLinkMaskDlg::addMenuEntries()
{
    // Every platform gets the entries as the dialog's context menu; Windows also in its system menu.
    addActions(m_menuActions);
    setContextMenuPolicy(Qt::ActionsContextMenu);
#ifdef Q_OS_WIN
    if (HMENU systemMenu = GetSystemMenu(reinterpret_cast<HWND>(winId()), FALSE)) {
        for (const MenuEntry& entry : menuEntries()) {
            if (entry.commandId == 0) {
                AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
            } else {
                const QString text = QString::fromUtf8(entry.text);
                AppendMenuW(systemMenu, MF_STRING, entry.commandId, reinterpret_cast<LPCWSTR>(text.utf16()));
            }
        }
    }
#endif
}

bool CLinkMaskDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
#ifdef Q_OS_WIN
    const auto* msg = static_cast<const MSG*>(message);
    if (msg->message == WM_SYSCOMMAND && OnSysCommand(static_cast<unsigned int>(msg->wParam))) {
        *result = 0;
        return true;
    }
#endif
    return QDialog::nativeEvent(eventType, message, result);
}

bool CLinkMaskDlg::OnSysCommand(unsigned int commandId)
{
    switch (commandId & 0xFFF0) {
    case IDM_ABOUTBOX: {
        CAboutDlg about(this);
        about.setWindowIcon(m_hIcon);
        about.exec();
        return true;
    }
    case IDM_OPTIONS:
        OnOptions();
        return true;
    case IDM_UNDO:
        OnUndoChanges();
        return true;
    default:
        return false;
    }
}

void CLinkMaskDlg::OnOptions()
{
    COptionsDlg options(m_linkOptions, this);
    options.setWindowIcon(m_hIcon);
    if (options.exec() == QDialog::Accepted)
        m_linkOptions = options.options();
}

void CLinkMaskDlg::ShowTermsPrompt()
{
    const QString text = QString::fromUtf8(kTermsText) + QString::fromUtf8(kTermsQuestion);
    if (MessageBox::show(this, MessageBox::Kind::Question, text) == QMessageBox::Yes) {
        WriteSetting(settings::kTerms, 1);
        return;
    }
    // Refused: DoModal never runs the dialog, and nothing is stored.
    m_termsRefused = true;
}

void CLinkMaskDlg::setStartPage(const QString& page)
{
    m_startPage = page;
}

QString CLinkMaskDlg::CheckStartPage()
{
    const QString path = QDir::toNativeSeparators(QFileInfo(m_startPage).absoluteFilePath());
    const QString reason = StartPageProblem(m_startPage);
    if (reason.isEmpty())
        return path;
    MessageBox::show(this, MessageBox::Kind::Error,
                     QStringLiteral("Linkveil was started with a page it cannot read, so no page is "
                                    "selected:\n\n%1\n\n%2")
                         .arg(path, reason));
    return QString();
}

QString StartPageProblem(const QString& page)
{
    const QFileInfo info(page);
    if (info.exists() && !info.isFile()) {
        // A folder, a device or a FIFO, whose open below would wait for a writer.
        return QString::fromUtf8(messages::kNotRegularFile);
    }
    QFile file(info.absoluteFilePath());
    return file.open(QIODevice::ReadOnly) ? QString() : file.errorString();
}

void CLinkMaskDlg::UpdateData(bool saveAndValidate)
{
    if (saveAndValidate) {
        m_fileName = m_fileNameLabel->path();
        m_wholeSite = m_wholeSiteBox->isChecked() ? 1 : 0;
        return;
    }
    // A check box knows three states, 0 to 2 (2: neither ticked nor clear), so only values
    // outside them are reset: a stored 5 becomes 0 and the next Update stores 0, while a
    // stored 2 is kept and shows ticked, as any value but 0 does here.
    if (m_wholeSite < 0 || m_wholeSite > 2)
        m_wholeSite = 0;
    m_wholeSiteBox->setChecked(m_wholeSite != 0);
    if (m_fileNameLabel->path() != m_fileName)
        m_fileNameLabel->setPath(m_fileName);
}

void CLinkMaskDlg::SelectPageFile()
{
    UpdateData(true);

    OpenFileRequest request;
    request.title = QStringLiteral("Select file to be processed");
    request.filters = {
        {QStringLiteral("HTML Files (*.htm, *.html)"), {QStringLiteral("*.htm"), QStringLiteral("*.html")}},
        {QStringLiteral("Php Files (*.php)"), {QStringLiteral("*.php")}},
        {QStringLiteral("All Files (*.*)"), {QStringLiteral("*")}},
    };
    request.initialFolder = ReadSetting(settings::kInitDir);

    const QString chosen = FileChooser::getOpenFileName(this, request);
    if (chosen.isEmpty())
        return;

    m_fileName = QDir::toNativeSeparators(chosen);
    const std::string folder = FolderOfPathNoSlash(QFile::encodeName(m_fileName).toStdString());
    WriteSetting(settings::kInitDir, QFile::decodeName(QByteArray::fromStdString(folder)));
    UpdateData(false);
}

void CLinkMaskDlg::RunUpdate()
{
    UpdateData(true);
    MessageBoxReporter reporter(this);
    if (m_fileName.isEmpty()) {
        reporter.error(kNoFileSelected);
        return;
    }

    WriteSetting(settings::kWholeSite, m_wholeSite);
    WriteSetting(settings::kFileName, m_fileName);

    runCore(QFile::encodeName(m_fileName).toStdString(), m_wholeSite != 0, UpdateOptionsFor(m_linkOptions),
            reporter, "There is not enough memory to complete the update.", "The update stopped: ");
}

void CLinkMaskDlg::OnUndoChanges()
{
    UpdateData(true);
    MessageBoxReporter reporter(this);
    if (m_fileName.isEmpty()) {
        reporter.error(kNoFileToUndo);
        return;
    }
    const std::string fileName = QFile::encodeName(m_fileName).toStdString();
    const bool wholeSite = m_wholeSite != 0;
    QString question;
    if (wholeSite) {
        // Named as the "no web pages" message names it: the root keeps its separator.
        std::string folder = FolderOfPathNoSlash(fileName);
        if (folder.empty())
            folder = FolderOfPath(fileName);
        question = QStringLiteral("Undo every change Linkveil made to the web site in the folder\n\n%1\n\n"
                                  "and put the links of all its pages back as they were?")
                       .arg(QFile::decodeName(QByteArray::fromStdString(folder)));
    } else {
        question = QStringLiteral("Undo every change Linkveil made to the web page\n\n%1\n\n"
                                  "and put its links back as they were?")
                       .arg(m_fileName);
    }
    // The selection is not stored: FileName and WholeSite belong to the last Update.
    if (MessageBox::show(this, MessageBox::Kind::Question, question) != QMessageBox::Yes)
        return;
    RunUndo(fileName, wholeSite, reporter);
}

void CLinkMaskDlg::RunUndo(const std::string& fileName, bool wholeSite, Reporter& reporter)
{
    runCore(fileName, wholeSite, UndoOptionsFor(m_linkOptions), reporter,
            "There is not enough memory to undo the changes.", "Undoing the changes stopped: ");
}

void CLinkMaskDlg::runCore(const std::string& fileName, bool wholeSite, const UpdateOptions& options,
                           Reporter& reporter, const char* outOfMemoryText, const char* failedText)
{
    WaitCursor wait;
    // With redirect pages on, the summary names the folder to upload or the one removed.
    RunReporter run(reporter, m_linkOptions.maxItems);
    const UpdateOptions watched = run.watch(options, m_linkOptions.redirectPages);
    // Nothing may unwind through Qt's event loop: a failure the core did not report
    // itself ends the run here, with a message.
    try {
        m_updateRunner(fileName, wholeSite, watched, run);
    } catch (const std::bad_alloc&) {
        reporter.error(outOfMemoryText);
    } catch (const std::exception& failure) {
        reporter.error(failedText + std::string(failure.what()));
    }
}

void CLinkMaskDlg::setUpdateRunner(UpdateRunner runner)
{
    m_updateRunner = std::move(runner);
}

void CLinkMaskDlg::setUrlOpener(UrlOpener* opener)
{
    m_urlOpener = opener ? opener : m_desktopOpener.get();
}

void CLinkMaskDlg::ShowHelpPage()
{
    MessageBoxReporter reporter(this);
    linkveil::ShowHelpPage(m_helpPagePath, m_helpPicturePath, PartnerLink(), *m_urlOpener, reporter);
}

void CLinkMaskDlg::OnBannerClicked()
{
    MessageBoxReporter reporter(this);
    OpenInBrowser(PartnerLink(), true, *m_urlOpener, reporter);
}

void CLinkMaskDlg::OnCancel()
{
    DeleteHelpFiles(m_helpPagePath, m_helpPicturePath);
    QDialog::reject();
}

void CLinkMaskDlg::OnOK()
{
    UpdateData(true);
    QDialog::accept();
}

void CLinkMaskDlg::reject()
{
    OnCancel();
}

void CLinkMaskDlg::OpenContextMenuAtFocus()
{
    const QWidget* focus = focusWidget() ? focusWidget() : this;
    const QPoint global = focus->mapToGlobal(focus->rect().center());
    // The menu key's way: a context menu request, which the dialog answers with its entries.
    QContextMenuEvent request(QContextMenuEvent::Keyboard, mapFromGlobal(global), global);
    QCoreApplication::sendEvent(this, &request);
}

void CLinkMaskDlg::keyPressEvent(QKeyEvent* event)
{
    // Shift+F10 opens the context menu as the Menu key does; Windows turns it into a menu
    // request itself and never delivers the key.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        event->accept();
        OpenContextMenuAtFocus();
        return;
    }
    // Enter reaches the dialog only when the focused control did not take it (buttons do):
    // that is the OK path. There is no default button to click instead.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = event->modifiers() == Qt::NoModifier
        || (event->key() == Qt::Key_Enter && event->modifiers() == Qt::KeypadModifier);
    if (enter && plain) {
        event->accept();
        OnOK();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace linkveil
