// Test support for the service dialogs: runs an action once a modal dialog's window is up, clicks
// elements at their laid-out centres, and saves a picture of the page when ZEPHRA_TEST_PNG_DIR names
// a folder.
#pragma once

#include <QImage>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <string>

#include "htmlui/htm_dialog.h"
#include "testing/qt_test_scope.h"

// Runs `action` from the event loop as soon as the dialog has its window and page. The wait ends
// with the test; a dialog that has not shown by then fails the test.
inline void WhenShown(CHTMDialog& dialog, std::function<void()> action) {
    auto* timer = new QTimer(&test_scope::Owner());
    test_scope::MustFinish(timer, "dialog window");
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, &dialog, action = std::move(action)] {
        if (dialog.IsWindow() && dialog.Page() != nullptr) {
            timer->stop();
            timer->deleteLater();
            action();
        }
    });
    timer->start();
}

// The element of the dialog's page with that id.
inline CHTMElement PageElement(CHTMDialog& dialog, const std::string& id) {
    return CHTMElement::GetRootElement(dialog.Page()).FindChildById(id);
}

// A click at the centre of the element's box; false when it is not laid out.
inline bool ClickElement(CHTMDialog& dialog, const CHTMElement& element) {
    htmlengine::HtmlPage* page = dialog.Page();
    if (page == nullptr || element.IsEmpty()) {
        return false;
    }
    std::optional<QRect> box = page->BorderBox(*element.Element());
    if (!box || box->isEmpty()) {
        return false;
    }
    page->Click(box->center().x(), box->center().y());
    return true;
}

inline void SavePagePicture(CHTMDialog& dialog, const std::string& name) {
    const char* folder = std::getenv("ZEPHRA_TEST_PNG_DIR");
    if (folder != nullptr && dialog.m_hwnd) {
        dialog.m_hwnd->grab().save(QString::fromLocal8Bit(folder) + "/" + QString::fromStdString(name) +
                                   ".png");
    }
}
