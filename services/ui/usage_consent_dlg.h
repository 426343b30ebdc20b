// The usage consent dialog: an HTML page that asks whether anonymous usage statistics may be
// collected, with "Yes" and "No" choices, "OK" and "Remind Me Later".
//
// Results: 1 later, 2 consent, 3 refusal. The dialog starts with result 1, so an end without one of
// its buttons (closed by the system, or a page that did not load) stores and collects nothing. Neither
// choice is preselected: OK without a choice is a refusal.
#pragma once

#include <QWidget>
#include <string>

#include "htmlui/htm_button_ctrl.h"
#include "htmlui/htm_dialog.h"
#include "services/usage_report_manager.h"

// The help page about usage data that "More Information..." opens.
inline constexpr int kUsageDataHelpTopic = 110;

inline constexpr int kConsentDialogWidthDip = 660;
inline constexpr int kConsentDialogHeightDip = 580;

class CHvsUsageDlgBase : public CHTMDialog {
public:
    CHvsUsageDlgBase(const std::string& pageName, QWidget* parent);

    bool OnInitDialog() override;
    // Called at the end of the initialisation; its result is the initialisation's.
    virtual bool OnInitDone() = 0;
    // The "More Information..." click.
    virtual void OnMoreInfo(CHTMCtrl& sender, SHTMCtrlEventArgs& args) = 0;
    // The "OK" click: 2 with "Yes" chosen, else 3.
    void OnOk(CHTMCtrl& sender, SHTMCtrlEventArgs& args);
    // The "Remind Me Later" click: 1.
    void OnLater(CHTMCtrl& sender, SHTMCtrlEventArgs& args);

    CHTMButtonCtrl m_ok{"btnOk", &m_hwnd};
    CHTMButtonCtrl m_later{"btnLater", &m_hwnd};
    CHTMButtonCtrl m_moreInfo{"btnMoreInfo", &m_hwnd};

private:
    // The page's compact form where the screen is too low for its own with the window's frame.
    void ChooseLayoutForScreen();
};

// The program's question. "More Information..." opens the installed help page about usage data;
// without that page the link is not shown.
class CHvsUsageDialog : public CHvsUsageDlgBase {
public:
    explicit CHvsUsageDialog(QWidget* parent);

    bool OnInitDone() override;
    void OnMoreInfo(CHTMCtrl& sender, SHTMCtrlEventArgs& args) override;
    // "*prod" (any case) is the product name; every other key is empty.
    std::string GetTemplateValue(const std::string& key) override;
};

// Runs the consent dialog modally over the active window; its result.
int RunUsageConsentDialog();
