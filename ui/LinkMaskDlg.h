#pragma once
// The program's one window: banners, Help, Select File, the whole-site box and Update.

#include <QDialog>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QCheckBox;

namespace linkveil {

class CBannerLabel;
class CBitmapButton;
class CPathLabel;
class Reporter;
class UrlOpener;

class CLinkMaskDlg : public QDialog
{
    Q_OBJECT

public:
    // The system-menu command of the About entry; its low four bits are the system's.
    static constexpr unsigned int IDM_ABOUTBOX = 16;

    using UpdateRunner = std::function<void(const std::string& fileName, bool wholeSite, Reporter& reporter)>;

    explicit CLinkMaskDlg(QWidget* parent = nullptr);
    ~CLinkMaskDlg() override;

    // Initialises and runs the dialog modally: QDialog::Accepted, QDialog::Rejected, or -1
    // when the terms were refused and the dialog never took any input.
    int DoModal();
    // Initialisation; the terms prompt runs here while they are not accepted.
    void OnInitDialog();
    bool termsRefused() const { return m_termsRefused; }

    // Handles a system-menu command; true when it was ours.
    bool OnSysCommand(unsigned int commandId);

    // Tests replace the Update core to watch the run from inside.
    void setUpdateRunner(UpdateRunner runner);
    // Tests replace the platform's "open" with a recorder; the dialog does not own it.
    void setUrlOpener(UrlOpener* opener);

    // Where the Help command wrote its files; empty before the first Help.
    const std::string& helpPagePath() const { return m_helpPagePath; }
    const std::string& helpPicturePath() const { return m_helpPicturePath; }

public slots:
    void SelectPageFile();
    void RunUpdate();
    // The Help button: writes the help page and its picture, and opens the page.
    void ShowHelpPage();
    // Both banners: open the partner link, with a message when no browser takes it.
    void OnBannerClicked();

protected:
    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    // The cancel path: Escape, the close box, Alt+F4. Deletes the help files first.
    void OnCancel();
    // The OK path: Enter while no button has the focus. No clean-up here.
    void OnOK();

    void createControls();
    void addAboutEntry();
    void ShowTermsPrompt();
    // Moves values between the controls and m_fileName/m_wholeSite.
    void UpdateData(bool saveAndValidate);

    CBitmapButton* m_updateButton = nullptr;
    CBitmapButton* m_helpButton = nullptr;
    CBitmapButton* m_selectFileButton = nullptr;
    QCheckBox* m_wholeSiteBox = nullptr;
    CPathLabel* m_fileNameLabel = nullptr;
    CBannerLabel* m_topBanner = nullptr;
    CBannerLabel* m_bottomBanner = nullptr;
    QAction* m_aboutAction = nullptr;
    QString m_fileName;
    int m_wholeSite = 1;
    QIcon m_hIcon;
    bool m_termsRefused = false;
    UpdateRunner m_updateRunner;
    std::unique_ptr<UrlOpener> m_desktopOpener;
    UrlOpener* m_urlOpener = nullptr;
    // Native 8-bit paths, chosen by the first Help command and kept for the clean-up.
    std::string m_helpPagePath;
    std::string m_helpPicturePath;
};

} // namespace linkveil
