// The start-up splash: a borderless top-most page showing the product picture and the version text.
// It hides itself after the shown number of seconds (counted in 500 ms ticks of its window timer) or
// at the first click on it; a click also closes its window. Ticks are only handled while events are
// processed: during the start-up's waits and pumps.
#pragma once

#include <QDeadlineTimer>
#include <functional>
#include <string>

#include "htmlui/htm_dialog.h"
#include "htmlui/htm_element.h"

class CHTMSplashDlg : public CHTMDialog {
public:
    static constexpr unsigned kCountdownTimerId = 1;
    static constexpr int kTickMs = 500;
    static constexpr int kWidth = 720;
    static constexpr int kHeight = 392;

    explicit CHTMSplashDlg(QWidget* parent = nullptr);
    // visible: creates the window when needed, shows it and starts the countdown of `seconds`
    // (2 ticks a second; never below -1, which counts nothing); Show(true, 0) hides it on the first
    // tick. !visible hides it and stops the countdown.
    void Show(bool visible, int seconds);
    // Waits about a second (rounds of 20 ms) with the events processed, so that the splash paints and
    // counts meanwhile. A quit event of the application arriving meanwhile is dropped; a quit of the
    // program (the stop query answers true) ends the wait at the end of the round.
    void WaitAndPump();
    // The length of WaitAndPump's wait (1000 ms unless changed; at least one round).
    void SetWaitMilliseconds(int milliseconds) { m_waitMs = milliseconds; }
    // Asked after every round of the wait; true ends it. Null: the wait takes its full time.
    void SetStopQuery(std::function<bool()> stop) { m_stop = std::move(stop); }
    // Work the wait does in slices instead of sleeping, events processed between them: each call
    // works until the deadline and answers true once there is no more. The wait keeps its length.
    void SetIdleWork(std::function<bool(const QDeadlineTimer& until)> work) { m_idleWork = std::move(work); }
    virtual std::string GetVersionText() = 0;
    virtual std::string GetPictureName() = 0;

    using CHTMDialog::OnTimer;
    bool OnInitDialog() override;
    void OnTimer(unsigned id) override;
    void OnMainClick() override;

protected:
    CHTMElement m_versionType;
    CHTMElement m_versionInfo;
    CHTMElement m_clickArea;
    int m_countdown = -1;
    int m_textOffset = 116;  // left of the version text in dip; negative keeps the page's own

private:
    friend struct SSplashPeer;  // the tests' view (app/testing/peers.h)
    // Creates the window (hidden) when there is none; false when it cannot be made.
    bool EnsureWindow();
    // The picture's size, or on a work area smaller than that (a small screen at 150 %) the largest
    // of its shape that stays on it: the splash shrinks as a whole.
    QSize ShownSize() const;

    int m_waitMs = 1000;
    std::function<bool()> m_stop;
    std::function<bool(const QDeadlineTimer&)> m_idleWork;
};

// The program's splash: shows itself for 4 seconds as soon as it is made.
class CHTMZPHSplash : public CHTMSplashDlg {
public:
    explicit CHTMZPHSplash(std::string versionText, QWidget* parent = nullptr);
    std::string GetVersionText() override { return m_versionText; }
    std::string GetPictureName() override { return m_pictureName; }

private:
    std::string m_versionText;
    std::string m_pictureName = "IMG_LOADZPH.PNG";
};
