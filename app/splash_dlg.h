// The start-up splash: a borderless top-most page showing the product picture and the version text.
// It hides itself after the shown number of seconds or at the first click on it.
#pragma once

#include <string>

#include "htmlui/htm_dialog.h"

class CHTMSplashDlg : public CHTMDialog {
public:
    explicit CHTMSplashDlg(QWidget* parent = nullptr);
    // visible: creates and shows the splash and starts its countdown of `seconds` (2 ticks a
    // second); Show(true, 0) hides it on the first tick. !visible hides it.
    void Show(bool visible, int seconds);
    // Waits about a second with the events processed (the splash paints and counts meanwhile);
    // quit requests arriving during the wait are dropped.
    void WaitAndPump();
    virtual std::string GetVersionText() = 0;
    virtual std::string GetPictureName() = 0;
    // Ticks left until the splash hides itself; -1 once it stopped.
    int Countdown() const { return m_countdown; }

    using CHTMDialog::OnTimer;
    std::string GetTemplateValue(const std::string& key) override;
    void OnTimer(unsigned id) override;
    void OnMainClick() override;

protected:
    int m_countdown = -1;
};

class CHTMZPHSplash : public CHTMSplashDlg {
public:
    explicit CHTMZPHSplash(std::string versionText, QWidget* parent = nullptr);
    std::string GetVersionText() override { return m_versionText; }
    std::string GetPictureName() override { return "IMG_LOADZPH"; }

private:
    std::string m_versionText;
};
