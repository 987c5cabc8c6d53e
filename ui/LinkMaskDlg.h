#pragma once
// The program's one window: banners, Help, Select File, the whole-site box and Update.

#include <QDialog>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <functional>
#include <string>

class QAction;
class QCheckBox;

namespace linkveil {

class CBannerLabel;
class CBitmapButton;
class CPathLabel;
class Reporter;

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

public slots:
    void SelectPageFile();
    void RunUpdate();
    // The Help button; the partner feature writes and opens the help page here.
    void ShowHelpPage();
    // Both banners; the partner feature opens the partner link here.
    void OnBannerClicked();

protected:
    // The cancel path: Escape, the close box, Alt+F4. The partner feature adds its clean-up.
    virtual void OnCancel();
    // The OK path: Enter while no button has the focus. No clean-up here.
    void OnOK();

    void reject() override;
    void keyPressEvent(QKeyEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void createControls();
    // Partner link set-up; the partner feature completes it.
    void initPartnerLinkHook();
    void addAboutEntry();
    void ShowTermsPrompt();
    // Moves values between the controls and m_fileName/m_wholeSite.
    void UpdateData(bool saveAndValidate);

    QPixmap m_helpFace;
    QPixmap m_selectFileFace;
    QPixmap m_updateFace;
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
};

} // namespace linkveil
