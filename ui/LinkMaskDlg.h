#pragma once
// The program's one window: banners, Help, Select File, the whole-site box and Update.

#include "ui/LinkOptions.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;

namespace linkveil {

class CBannerLabel;
class CBitmapButton;
class CPathLabel;
class Reporter;
class UrlOpener;
struct UpdateOptions;

// Why a page given at start cannot be selected, in the system's words; "" for a readable file.
QString StartPageProblem(const QString& page);

class CLinkMaskDlg : public QDialog
{
    Q_OBJECT

public:
    // System-menu commands. The system keeps the low four bits of a command for itself and
    // the dialog compares commands with them cleared (AND 0xFFF0), so every entry needs a
    // multiple of 16 of its own, below the system's range from 0xF000: the next ones after
    // the About entry's 16.
    static constexpr unsigned int IDM_ABOUTBOX = 0x0010;
    static constexpr unsigned int IDM_OPTIONS = 0x0020;
    static constexpr unsigned int IDM_UNDO = 0x0030;

    // One entry the dialog adds to its menus; a command of 0 is a separator.
    struct MenuEntry
    {
        unsigned int commandId;
        const char* text;
    };
    // Appended to the system menu, in this order; the context menu shows them from the second on.
    static const std::vector<MenuEntry>& menuEntries();

    // The Update core; tests replace it to watch the run from inside.
    using UpdateRunner = std::function<void(const std::string& fileName, bool wholeSite,
                                            const UpdateOptions& options, Reporter& reporter)>;

    explicit CLinkMaskDlg(QWidget* parent = nullptr);
    ~CLinkMaskDlg() override;

    // A page to start with in place of the stored FileName (linkveil PAGE); set before
    // initialisation. One that is not a readable file leaves none selected, with a box.
    void setStartPage(const QString& page);

    // Initialises and runs the dialog modally: QDialog::Accepted, QDialog::Rejected, or -1
    // when the terms were refused and the dialog never took any input.
    int DoModal();
    // Initialisation; the terms prompt runs here while they are not accepted.
    void OnInitDialog();
    bool termsRefused() const { return m_termsRefused; }
    // The link options Update uses, as read at initialisation and set with Options.
    const LinkOptions& linkOptions() const { return m_linkOptions; }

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
    // "Options...": the link options dialog; OK stores them for this and later runs.
    void OnOptions();
    // "Undo changes...": asks, naming the page or its site, then runs RunUndo.
    void OnUndoChanges();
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
    void addMenuEntries();
    void ShowTermsPrompt();
    // The start page's full path, or "" after a box that says why it cannot be used.
    QString CheckStartPage();
    // The context menu, opened from the keyboard at the focused control.
    void OpenContextMenuAtFocus();
    // Removes what Linkveil inserted into the page or its site; the run reports its summary.
    void RunUndo(const std::string& fileName, bool wholeSite, Reporter& reporter);
    // Runs the core with the wait cursor; a failure it did not report itself ends the run
    // here with a message that starts with failedText.
    void runCore(const std::string& fileName, bool wholeSite, const UpdateOptions& options,
                 Reporter& reporter, const char* outOfMemoryText, const char* failedText);
    // Moves values between the controls and m_fileName/m_wholeSite.
    void UpdateData(bool saveAndValidate);

    CBitmapButton* m_updateButton = nullptr;
    CBitmapButton* m_helpButton = nullptr;
    CBitmapButton* m_selectFileButton = nullptr;
    QCheckBox* m_wholeSiteBox = nullptr;
    CPathLabel* m_fileNameLabel = nullptr;
    CBannerLabel* m_topBanner = nullptr;
    CBannerLabel* m_bottomBanner = nullptr;
    // The context menu: Options..., Undo changes..., a separator and About.
    QList<QAction*> m_menuActions;
    LinkOptions m_linkOptions;
    QString m_fileName;
    int m_wholeSite = 1;
    QString m_startPage; // empty: none given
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
