// Test support for widget tests: one application object for the whole test program (headless unless
// the environment names another platform), and a way to act on a modal window that a call under test
// opens and runs, which ends with the test that set it.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <functional>
#include <ostream>

#include "testing/qt_test_application.h"
#include "testing/qt_test_scope.h"
#include "testing/temp_folder.h"
#include "testing/test_waits.h"
#include "widgets/qt_settings_folder.h"

// Test failures print texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace widget_test {

inline QApplication& TestApplication() {
    QApplication& app = test_scope::TestApplication<QApplication>("zephra_widget_tests");
    // Qt's own dialogs keep their state in a folder of the test program's, never in the home.
    static const CTempFolder qtSettingsParent(CTempFolder::ProgramParent());
    static const CQtSettingsFolder qtSettings(qtSettingsParent.Path().string());
    return app;
}

class WidgetTest : public ::testing::Test {
protected:
    WidgetTest() { TestApplication(); }
};

// Calls `act` with the first window `find` gives once it gives one, asked every 5 ms, up to a minute;
// after that the test fails with "no <what> showed". The wait belongs to the test that set it: when
// the test ends first, it ends too, and that test fails with "no <what> showed before the test
// ended".
template <class TWindow>
void OnNextWindow(std::function<TWindow*()> find, std::function<void(TWindow*)> act, const char* what) {
    auto* timer = new QTimer(&test_scope::Owner());
    test_scope::MustFinish(timer, what);
    const auto start = std::chrono::steady_clock::now();
    QObject::connect(timer, &QTimer::timeout,
                     [timer, find = std::move(find), act = std::move(act), what, start] {
                         TWindow* window = find();
                         const bool late = std::chrono::steady_clock::now() - start > test_waits::kWait;
                         if (window != nullptr || late) {
                             timer->stop();
                             timer->deleteLater();
                             if (late) {
                                 ADD_FAILURE() << "no " << what << " showed";
                                 return;
                             }
                             act(window);
                         }
                     });
    timer->start(5);
}

// Calls `act` with the next modal window once it shows (looked for every 5 ms, up to a minute). `act`
// must not block: to answer a window that `act` opens in turn, call OnNextModal again first.
inline void OnNextModal(std::function<void(QWidget*)> act) {
    OnNextWindow<QWidget>(
        [] {
            QWidget* modal = QApplication::activeModalWidget();
            return modal != nullptr && modal->isVisible() ? modal : nullptr;
        },
        std::move(act), "modal window");
}

// The visible button of the window whose text (without "&") is `text`; null when there is none.
inline QAbstractButton* ButtonWithText(QWidget* window, const QString& text) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isHidden() && button->text().remove(QLatin1Char('&')) == text) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace widget_test
