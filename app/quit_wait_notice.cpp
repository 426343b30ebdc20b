#include "app/quit_wait_notice.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The watch pointer of the X server's cursor font.
constexpr std::uint16_t kWatchGlyph = 150;
// The most windows of the program's the list is read for, and the longest title kept.
constexpr std::uint32_t kMaxWindows = 1024;
constexpr std::uint32_t kMaxTitleBytes = 4096;

struct SReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using Reply = std::unique_ptr<T, SReplyFree>;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

Reply<xcb_get_property_reply_t> Property(xcb_connection_t* connection, xcb_window_t window,
                                         xcb_atom_t property, xcb_atom_t type, std::uint32_t longs) {
    return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, longs), nullptr));
}

}  // namespace

void ShowTheQuitWaitsOnTheWindows() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t clientList = Atom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = Atom(connection, "_NET_WM_PID");
    const xcb_atom_t nameAtom = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    std::vector<xcb_window_t> ours;
    if (screen != nullptr && clientList != XCB_ATOM_NONE && pidAtom != XCB_ATOM_NONE) {
        if (const auto list = Property(connection, screen->root, clientList, XCB_ATOM_WINDOW, kMaxWindows);
            list && list->format == 32) {
            const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
            const int count = xcb_get_property_value_length(list.get()) / 4;
            for (int i = 0; i < count; ++i) {
                const auto pid = Property(connection, windows[i], pidAtom, XCB_ATOM_CARDINAL, 1);
                if (pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) == 4 &&
                    *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())) ==
                        static_cast<std::uint32_t>(::getpid())) {
                    ours.push_back(windows[i]);
                }
            }
        }
    }
    xcb_cursor_t busy = XCB_NONE;
    if (!ours.empty()) {
        const xcb_font_t font = xcb_generate_id(connection);
        xcb_open_font(connection, font, 6, "cursor");
        busy = xcb_generate_id(connection);
        xcb_create_glyph_cursor(connection, busy, font, font, kWatchGlyph, kWatchGlyph + 1, 0, 0, 0, 0xFFFF,
                                0xFFFF, 0xFFFF);
        xcb_close_font(connection, font);
    }
    for (const xcb_window_t window : ours) {
        std::string title;
        if (const auto name = Property(connection, window, nameAtom, utf8, kMaxTitleBytes / 4); name) {
            title.assign(static_cast<const char*>(xcb_get_property_value(name.get())),
                         static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
        }
        title += kQuitWaitTitleSuffix;
        const auto length = static_cast<std::uint32_t>(title.size());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, nameAtom, utf8, 8, length,
                            title.data());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, utf8, 8, length,
                            title.data());
        xcb_change_window_attributes(connection, window, XCB_CW_CURSOR, &busy);
    }
    // Done once the server has taken them all.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
}
