/*
 * Sizes the splash page to fit the work area and hides it by a countdown on a 500 ms window timer.
 * OnInitDialog finds the page's elements, fits them to ShownSize and fills in the picture and
 * version text. Show starts or stops the countdown, and OnTimer spends it, hiding the window at
 * zero. Ticks arrive only while events are processed, which WaitAndPump provides in 20 ms rounds
 * while dropping the application's quit events.
 */
#include "app/splash_dlg.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <utility>

#include "htmlui/htm_work_area.h"

namespace {

constexpr const char* kSplashPage = "HVSDIALOGS_HTM_SPLASH";
constexpr int kWaitRoundMs = 20;
// The longest the wait's work keeps events waiting.
constexpr int kIdleSliceMs = 8;
constexpr int kZphSplashSeconds = 4;

// Swallows the application's quit events while it is installed.
class QuitEventDropper : public QObject {
public:
    // Answering true for a quit event stops its delivery; every other event passes on.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override { return event->type() == QEvent::Quit; }
};

}  // namespace

CHTMSplashDlg::CHTMSplashDlg(QWidget* parent) : CHTMDialog(kSplashPage, parent) {}

bool CHTMSplashDlg::OnInitDialog() {
    CHTMElement root = CHTMElement::GetRootElement(Page());
    m_versionType = root.FindChildById("versionType");
    m_versionInfo = root.FindChildById("versionInfo");
    m_clickArea = root.FindChildById("clickArea");
    // The body already hands every event of its elements to this dialog, the click area's press
    // included; attaching the dialog to the click area as well would deliver each press twice.
    if (m_textOffset >= 0 && !m_versionInfo.IsEmpty()) {
        m_versionInfo.SetStyleNumber("left", m_textOffset, "dip");
    }
    const QSize size = ShownSize();
    if (IsWindow()) {
        StorePlacement();
        MoveTo(m_x, m_y, size.width(), size.height());
    } else {
        m_width = size.width();
        m_height = size.height();
    }
    if (!m_clickArea.IsEmpty()) {
        m_clickArea.SetStyleNumber("width", size.width(), "dip");
        m_clickArea.SetStyleNumber("height", size.height(), "dip");
    }
    if (!root.IsEmpty()) {
        root.SetStyle("background-image", "url(" + GetPictureName() + ")");
        // Example: a work area 602 px wide and 800 high gives a scale of 600/720, so the size is
        // 600 by 326, and the background, root and body get those pixel sizes; at full size the
        // page keeps its own.
        if (size != QSize(kWidth, kHeight)) {
            // The picture scaled down with the window, the page with it.
            const std::string width = std::to_string(size.width()) + "px";
            const std::string height = std::to_string(size.height()) + "px";
            root.SetStyle("background-size", width + " " + height);
            for (CHTMElement element : {root, m_body}) {
                element.SetStyle("width", width);
                element.SetStyle("height", height);
            }
        }
    }
    if (!m_versionInfo.IsEmpty()) {
        m_versionInfo.SetHtml(GetVersionText());
    }
    CenterWindow();
    if (!root.IsEmpty()) {
        root.Update();
    }
    if (m_hwnd) {
        m_hwnd->repaint();
    }
    return true;
}

QSize CHTMSplashDlg::ShownSize() const {
    const QRect work = CurrentWorkAreaSource().WorkAreaFor(m_hwnd);
    // A pixel kept at each edge, as FitToMonitor keeps it.
    const double scale = std::min({1.0, (work.width() - 2) / static_cast<double>(kWidth),
                                   (work.height() - 2) / static_cast<double>(kHeight)});
    return QSize(static_cast<int>(kWidth * scale), static_cast<int>(kHeight * scale));
}

bool CHTMSplashDlg::EnsureWindow() {
    if (!IsWindow()) {
        m_modal = false;
        CreateHostWindow();
    }
    return IsWindow();
}

void CHTMSplashDlg::Show(bool visible, int seconds) {
    if (!EnsureWindow()) {
        return;
    }
    if (visible) {
        // Worked: 4 seconds give 8 ticks, and the 9th tick finds 0 and hides, about 4.5 s after
        // showing. The product is taken in long long so that a huge count clamps to INT_MAX; any
        // negative count becomes -1, which never reaches zero.
        m_countdown = static_cast<int>(std::clamp<long long>(2LL * seconds, -1, INT_MAX));
        SetTimer(kCountdownTimerId, kTickMs);
        m_hwnd->show();
        m_hwnd->raise();
    } else {
        m_countdown = -1;
        KillTimer(kCountdownTimerId);
        m_hwnd->hide();
    }
}

void CHTMSplashDlg::OnTimer(unsigned id) {
    // A timer still running while the window is hidden is stopped here, whatever its id.
    if (!IsVisible()) {
        KillTimer(id);
        return;
    }
    if (id != kCountdownTimerId) {
        return;
    }
    PumpMessages();
    if (!IsWindow()) {
        return;  // closed while the events were processed
    }
    if (m_countdown == 0) {
        Show(false, 0);
    } else if (m_countdown > 0) {
        --m_countdown;
    }
}

void CHTMSplashDlg::OnMainClick() {
    EnsureWindow();
    m_countdown = -1;
    KillTimer(kCountdownTimerId);
    if (m_hwnd) {
        m_hwnd->hide();
    }
}

void CHTMSplashDlg::WaitAndPump() {
    QuitEventDropper dropper;
    QCoreApplication* app = QCoreApplication::instance();
    if (app) {
        app->installEventFilter(&dropper);
    }
    // The wait is rounded up to whole 20 ms rounds: 1000 ms gives 50, 30 ms gives 2, and zero or a
    // negative wait still gives 1.
    const int rounds = std::max(1, (m_waitMs + kWaitRoundMs - 1) / kWaitRoundMs);
    for (int round = 0; round < rounds && !(m_stop && m_stop()); ++round) {
        QDeadlineTimer end(kWaitRoundMs);
        QTimer wake;  // ends the wait for events at the round's end
        wake.setSingleShot(true);
        wake.start(kWaitRoundMs);
        while (!end.hasExpired()) {
            // Idle work gets a slice of at most 8 ms, and events are then processed without
            // blocking; with no idle work the loop blocks for events, and the wake timer ends that
            // block by the round's end.
            if (m_idleWork) {
                const QDeadlineTimer slice(std::min<qint64>(kIdleSliceMs, end.remainingTime()));
                if (m_idleWork(slice)) {
                    // Clearing the member drops the finished work for later waits too.
                    m_idleWork = nullptr;
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                continue;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
    }
    // The filter comes off before the dropper leaves scope, so quit events reach the application
    // again after the wait.
    if (app) {
        app->removeEventFilter(&dropper);
    }
}

CHTMZPHSplash::CHTMZPHSplash(std::string versionText, QWidget* parent)
    : CHTMSplashDlg(parent), m_versionText(std::move(versionText)) {
    Show(true, kZphSplashSeconds);
    PumpPendingMessages();  // the window paints before the start-up goes on
}
