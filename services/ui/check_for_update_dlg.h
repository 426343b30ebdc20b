// The update notification: an HTML dialog listing the free update, the upgrade or the library
// update the update service offers, each with a "View" button, a box that switches the start-up
// check on or off, "Dismiss Updates" (hide the shown offers for good) and "Close". The update check
// talks to it through ICheckForUpdateView (CCheckForUpdateView).
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "htmlui/htm_button_ctrl.h"
#include "htmlui/htm_check_box_ctrl.h"
#include "htmlui/htm_dialog.h"
#include "services/update_check.h"

class CCheckForUpdateView;

inline constexpr int kUpdateDialogWidthDip = 420;

class CHTMCheckForUpdateDlg : public CHTMDialog {
public:
    CHTMCheckForUpdateDlg(QWidget* parent, CCheckForUpdateView* view);

    bool OnInitDialog() override;
    bool CanClose() override { return true; }

    // The question before "Dismiss Updates" takes effect: true for Yes. Asks with a message box owned
    // by the dialog window unless replaced.
    std::function<bool(QWidget* owner)> m_confirmDismiss;

    CHTMCheckBoxCtrl m_autoCheck{"chkAutoCheckForUpdates", &m_hwnd};
    CHTMButtonCtrl m_dismiss{"btnDismiss", &m_hwnd};
    CHTMButtonCtrl m_close{"btnClose", &m_hwnd};
    CHTMButtonCtrl m_viewUpdate{"btnViewUpdate", &m_hwnd};
    CHTMButtonCtrl m_viewUpgrade{"btnViewUpgrade", &m_hwnd};
    CHTMButtonCtrl m_viewLibraryUpdate{"btnViewLibraryUpdate", &m_hwnd};

    bool m_updateAvailable = false;
    std::string m_updateName;
    bool m_upgradeAvailable = false;
    std::string m_upgradeName;
    // No operation sets these: the library row stays hidden (a library update shows in the update row).
    bool m_libraryUpdateAvailable = false;
    std::string m_libraryUpdateName;
    bool m_checkAtStartup = true;  // shown in, and taken from, the check box
    bool m_manual = false;

private:
    void OnDismiss(CHTMCtrl& sender, SHTMCtrlEventArgs& args);
    void OnClose(CHTMCtrl& sender, SHTMCtrlEventArgs& args);
    void OnViewUpdate(CHTMCtrl& sender, SHTMCtrlEventArgs& args);
    void OnViewUpgrade(CHTMCtrl& sender, SHTMCtrlEventArgs& args);
    void OnAutoCheck(CHTMCtrl& sender, SHTMCtrlEventArgs& args);

    CCheckForUpdateView* m_view;  // back pointer; not owned
};

class CCheckForUpdateView : public ICheckForUpdateView {
public:
    // The dialog's parent is the main window (none when null); the window to hide (may be null) is
    // hidden while the notification shows and not shown again here.
    CCheckForUpdateView(QWidget* mainWindow, QWidget* windowToHide);
    ~CCheckForUpdateView() override;

    void SetPresenter(Hv::Http::CHvCheckForUpdatePresenter* presenter) override { m_presenter = presenter; }
    void FillData(bool updateAvailable, const std::string& updateName, bool upgradeAvailable,
                  const std::string& upgradeName, bool checkAtStartup, bool manual) override;
    bool RunModal() override;
    bool GetStartupCheck() override { return m_dialog->m_checkAtStartup; }

    Hv::Http::CHvCheckForUpdatePresenter* GetPresenter() const { return m_presenter; }
    CHTMCheckForUpdateDlg& Dialog() { return *m_dialog; }

private:
    Hv::Http::CHvCheckForUpdatePresenter* m_presenter = nullptr;  // not owned
    std::unique_ptr<CHTMCheckForUpdateDlg> m_dialog;
    QPointer<QWidget> m_windowToHide;
};

// The check's user interface over Qt: notification views over the main window, and the message
// boxes of a manual check that found nothing or had no service to ask (owned by the active window,
// no icon), or that could not be completed (with a warning icon).
class CCheckForUpdateUi : public ICheckForUpdateUi {
public:
    CCheckForUpdateUi(QWidget* mainWindow, QWidget* windowToHide)
        : m_mainWindow(mainWindow), m_windowToHide(windowToHide) {}
    std::unique_ptr<ICheckForUpdateView> CreateView() override;
    void ShowNoUpdatesFound() override;
    void ShowNoUpdateAddress() override;
    void ShowCheckFailed(const std::string& reason) override;
    // The queries run while the windows keep answering (CQtUpdateCheckWait).
    std::unique_ptr<Hv::Http::CUpdateCheckWait> CreateWait(std::chrono::milliseconds timeLimit,
                                                           bool manual) override;

private:
    static void ShowMessage(const QString& text, bool warning = false);

    QPointer<QWidget> m_mainWindow;
    QPointer<QWidget> m_windowToHide;
};

// The entry of start-up (manual false, the splash window to hide) and of "Check Now" (manual true).
bool CheckForUpdates(bool manual, const std::string& programVersion, const std::string& libraryVersion,
                     QWidget* mainWindow, QWidget* windowToHide,
                     std::chrono::milliseconds timeLimit = Hv::Http::kUpdateCheckTimeLimit);
