// How the update check waits for the service in the program: each query runs on a thread of its own
// while the event loop turns, so that the windows keep painting, take input and answer the window
// manager (its ping included) however slowly the service answers.
//
// Meanwhile the mouse pointer shows that work goes on in the background. The start-up check says
// "Checking for updates..." in the main window's status bar; "Check Now" shows it in a small window
// with a Cancel button, after kProgressDelay so that a quick answer shows no window at all.
#pragma once

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <chrono>
#include <functional>

#include "services/update_service.h"

inline constexpr const char* kCheckingForUpdatesText = "Checking for updates...";

class CQtUpdateCheckWait : public Hv::Http::CUpdateCheckWait {
public:
    static constexpr std::chrono::milliseconds kProgressDelay{300};

    // `mainWindow` (may be null) carries the status bar of the start-up check.
    CQtUpdateCheckWait(std::chrono::milliseconds timeLimit, bool manual, QWidget* mainWindow);
    ~CQtUpdateCheckWait() override;

    // Returns once the request has ended, also when the program told every event loop to end.
    void Run(const std::function<void()>& request) override;

private:
    void ShowSign();
    void HideSign();

    bool m_manual;
    QPointer<QWidget> m_mainWindow;
    QPointer<QProgressDialog> m_progress;  // Check Now's window, made at its first query; owned
    bool m_progressShown = false;          // shown during an earlier query of this check
};
