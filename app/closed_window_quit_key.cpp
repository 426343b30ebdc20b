#include "app/closed_window_quit_key.h"

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <utility>

namespace {

// The key symbols of q and Q.
constexpr xcb_keysym_t kLowerQ = 0x71;
constexpr xcb_keysym_t kUpperQ = 0x51;

// Whether one of the program's windows with the X id `window` shows now.
bool Shows(xcb_window_t window) {
    for (QWindow* shown : QGuiApplication::allWindows()) {
        if (shown->handle() != nullptr && shown->winId() == window && shown->isVisible()) {
            return true;
        }
    }
    return false;
}

// Whether `keycode` types q, asked of the X server (only for a key such a window had: rarely).
bool TypesQ(xcb_keycode_t keycode) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr) {
        return false;
    }
    xcb_connection_t* connection = x11->connection();
    xcb_get_keyboard_mapping_reply_t* mapping =
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, keycode, 1), nullptr);
    if (mapping == nullptr) {
        return false;
    }
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping);
    const int count = xcb_get_keyboard_mapping_keysyms_length(mapping);
    bool q = false;
    // The first two are the key without and with Shift.
    for (int i = 0; i < count && i < 2; ++i) {
        q = q || symbols[i] == kLowerQ || symbols[i] == kUpperQ;
    }
    std::free(mapping);
    return q;
}

}  // namespace

CClosedWindowQuitKey::CClosedWindowQuitKey(QObject* context, std::function<void()> quit)
    : m_context(context), m_quit(std::move(quit)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CClosedWindowQuitKey::~CClosedWindowQuitKey() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
}

bool CClosedWindowQuitKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_KEY_PRESS) {
        return false;
    }
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if ((key->state & XCB_MOD_MASK_CONTROL) == 0 || Shows(key->event) || !TypesQ(key->detail)) {
        return false;
    }
    // From the event loop: the quit closes windows, which is not done inside Qt's event handling.
    QTimer::singleShot(0, m_context, m_quit);
    return true;
}
