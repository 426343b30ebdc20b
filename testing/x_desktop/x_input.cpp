/*
 * Drives and inspects an X display through one Xlib connection kept in SConnection. XTest fakes
 * key presses, pointer moves and clicks, and each call ends with XSync so the server has handled
 * them before it returns. Window-manager properties on the root and on client windows are read
 * through Items, and client messages sent through the root ask the window manager to change a
 * window's state or to pass on pings. The constructor keeps the connection only when the server
 * has XTest, so the other methods expect IsOpen. Top-level tracking starts with KeepTopLevelSizes,
 * and TopLevelSizes or ShownTopLevelPlaces then drain the queued events into SConnection's
 * records.
 */
#include "testing/x_desktop/x_input.h"

#include <poll.h>

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <functional>
#include <map>

// After Qt: X's headers define names Qt's use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace {

// A window may go between the question and the answer (a dialog that closes): the request then
// fails with an error the X library would end the process for; here it fails quietly.
int IgnoreXError(Display* /*display*/, XErrorEvent* /*error*/) {
    // The handler is set with XSetErrorHandler, which holds for every Xlib connection in the
    // process, not only this one.
    return 0;
}

using Clock = std::chrono::steady_clock;

// Reads the connection's events until one `matches`, up to the deadline; the others are dropped.
// Whether it came.
bool WaitForEvent(Display* display, Clock::time_point deadline,
                  const std::function<bool(const XEvent&)>& matches) {
    // Events already queued are checked before any wait. After that, poll sleeps until the socket
    // is readable or the deadline passes, and the loop checks the queue again.
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (matches(event)) {
                return true;
            }
        }
        // If the deadline is, say, 30 ms away, poll waits at most 30 ms; once less than 1 ms is
        // left, the loop gives up.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // The result of poll is ignored: readiness and timeout both lead back to the queue check
        // and the deadline check.
        pollfd readable{ConnectionNumber(display), POLLIN, 0};
        (void)::poll(&readable, 1, static_cast<int>(left.count()));
    }
}

}  // namespace

// Holds the display and the state kept between calls; its destructor closes the display.
struct CXInput::SConnection {
    Display* display = nullptr;
    long pings = 0;        // pings sent: each carries its number, which its answer carries back
    Window framedOne = 0;  // a window of ours the window manager is asked to give frame extents
    // Every width and height reported for a root child by a create or configure event, in order
    // and with repeats. It is never cleared.
    std::vector<QSize> topLevelSizes;
    // The windows on the root as KeepTopLevelSizes follows them: where each stands and whether it is
    // mapped; and every place one took while mapped.
    struct STopLevel {
        // From the latest create, configure or reparent event for the window.
        QRect place;
        bool mapped = false;
    };
    // Windows reparented away from the root or destroyed are erased. Any other window seen in an
    // event gets an entry, which starts unmapped with an empty place.
    std::map<Window, STopLevel> topLevels;
    // Gets a new place each time a mapped window is configured and each time a window is mapped.
    // It is never cleared.
    std::vector<QRect> shownPlaces;

    ~SConnection() {
        if (display != nullptr) {
            XCloseDisplay(display);
        }
    }
    // With only_if_exists False, the server creates the atom if it does not exist yet.
    Atom AtomNamed(const char* name) const { return XInternAtom(display, name, False); }
    Window Root() const { return DefaultRootWindow(display); }
    // The property of the window as a list of 32-bit items (windows, atoms, numbers) or of bytes
    // (texts).
    std::vector<unsigned long> Items(Window window, const char* property, Atom type) const {
        std::vector<unsigned long> items;
        Atom actualType = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long left = 0;
        unsigned char* data = nullptr;
        // The length is counted in 32-bit units, so up to 65536 of them are read. A missing
        // property, or one of another type, gives no items.
        if (XGetWindowProperty(display, window, AtomNamed(property), 0, 1 << 16, False, type, &actualType,
                               &format, &count, &left, &data) == Success &&
            data != nullptr) {
            for (unsigned long i = 0; i < count; ++i) {
                if (format == 32) {
                    // Xlib hands back format-32 data as an array of long, which is why it is read
                    // through unsigned long. Format-16 data gives no items.
                    items.push_back(reinterpret_cast<unsigned long*>(data)[i]);
                } else if (format == 8) {
                    items.push_back(data[i]);
                }
            }
        }
        // Freed whenever Xlib handed back data, even when the status was not Success.
        if (data != nullptr) {
            XFree(data);
        }
        return items;
    }
    // A client message to the root window, as a client asks the window manager for something.
    void AskWindowManager(Window window, const char* type, long first, long second, long third) const {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = AtomNamed(type);
        event.xclient.format = 32;
        event.xclient.data.l[0] = first;
        event.xclient.data.l[1] = second;
        event.xclient.data.l[2] = third;
        event.xclient.data.l[3] = 1;  // asked by an application
        // The redirect and notify masks on the root are how a client message reaches the window
        // manager. XSync makes sure the server has it before the method returns.
        XSendEvent(display, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(display, False);
    }
};

CXInput::CXInput(const QString& display, const std::string& cookie) : m_x(std::make_unique<SConnection>()) {
    XSetErrorHandler(IgnoreXError);
    if (!cookie.empty()) {
        // For this connection only: the X library's default, the authority file, comes back after it.
        static char kind[] = "MIT-MAGIC-COOKIE-1";
        std::string data = cookie;
        XSetAuthorization(kind, static_cast<int>(sizeof kind - 1), data.data(),
                          static_cast<int>(data.size()));
    }
    m_x->display = XOpenDisplay(display.toLocal8Bit().constData());
    if (!cookie.empty()) {
        XSetAuthorization(nullptr, 0, nullptr, 0);
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // A server without XTest is treated like no server: the display is closed and IsOpen is false.
    if (m_x->display != nullptr && !XTestQueryExtension(m_x->display, &event, &error, &major, &minor)) {
        XCloseDisplay(m_x->display);
        m_x->display = nullptr;
    }
}

// Defined here, where SConnection is complete, so unique_ptr can delete it.
CXInput::~CXInput() = default;

bool CXInput::IsOpen() const {
    return m_x->display != nullptr;
}

std::vector<CXInput::SKey> CXInput::Keys() const {
    std::vector<SKey> keys;
    int first = 0;
    int last = 0;
    XDisplayKeycodes(m_x->display, &first, &last);
    int perKey = 0;
    // The map has perKey symbols for each code from first to last.
    KeySym* map = XGetKeyboardMapping(m_x->display, static_cast<KeyCode>(first), last - first + 1, &perKey);
    if (map == nullptr) {
        return keys;
    }
    for (int code = first; code <= last; ++code) {
        // Only the first symbol of each code is taken, and codes without one are skipped. With
        // first 8 and perKey 7, code 10 is read at index 14.
        const KeySym symbol = map[static_cast<std::size_t>(code - first) * static_cast<std::size_t>(perKey)];
        const char* name = symbol != NoSymbol ? XKeysymToString(symbol) : nullptr;
        if (name != nullptr) {
            keys.push_back({static_cast<unsigned>(code), name});
        }
    }
    XFree(map);
    return keys;
}

unsigned CXInput::CodeOf(const char* symbol) const {
    const KeySym sym = XStringToKeysym(symbol);
    // Gives 0 for an unknown name and for a symbol that no key produces. KeyCombination relies on
    // 0 meaning not found.
    return sym == NoSymbol ? 0 : XKeysymToKeycode(m_x->display, sym);
}

// The key stays down until ReleaseKey; since the desktop turns repeat off, it sends no repeats
// meanwhile.
void CXInput::PressKey(unsigned code) {
    XTestFakeKeyEvent(m_x->display, code, True, CurrentTime);
    XSync(m_x->display, False);
}

void CXInput::ReleaseKey(unsigned code) {
    XTestFakeKeyEvent(m_x->display, code, False, CurrentTime);
    XSync(m_x->display, False);
}

// Modifiers are pressed in the given order and released in reverse, with the key pressed and
// released between them and one XSync at the end.
void CXInput::Key(unsigned code, const std::vector<unsigned>& modifiers) {
    for (const unsigned modifier : modifiers) {
        XTestFakeKeyEvent(m_x->display, modifier, True, CurrentTime);
    }
    XTestFakeKeyEvent(m_x->display, code, True, CurrentTime);
    XTestFakeKeyEvent(m_x->display, code, False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        XTestFakeKeyEvent(m_x->display, *it, False, CurrentTime);
    }
    XSync(m_x->display, False);
}

bool CXInput::KeyCombination(const std::string& keys) {
    static const std::map<QString, const char*> modifierKeys = {
        {"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"}};
    // "Ctrl+Shift+Tab" gives the key "Tab" and the modifiers Control_L and Shift_L. The last part
    // is the key name, which is case-sensitive; the other parts are modifier names of any case.
    QStringList names = QString::fromStdString(keys).split('+');
    const unsigned code = CodeOf(names.takeLast().toLatin1().constData());
    std::vector<unsigned> modifiers;
    for (const QString& name : names) {
        const auto modifier = modifierKeys.find(name.toLower());
        modifiers.push_back(modifier != modifierKeys.end() ? CodeOf(modifier->second) : 0);
    }
    // An unknown key or modifier sends nothing at all. An empty string gives the name "", which
    // has no code, so the result is false.
    if (code == 0 || std::find(modifiers.begin(), modifiers.end(), 0u) != modifiers.end()) {
        return false;
    }
    Key(code, modifiers);
    return true;
}

// Auto-repeat is a server setting, so it applies to every client of the display.
void CXInput::SetKeyRepeat(bool on) {
    if (on) {
        XAutoRepeatOn(m_x->display);
    } else {
        XAutoRepeatOff(m_x->display);
    }
    XSync(m_x->display, False);
}

void CXInput::MoveTo(QPoint point) {
    // The coordinates are absolute on the default screen.
    XTestFakeMotionEvent(m_x->display, DefaultScreen(m_x->display), point.x(), point.y(), CurrentTime);
    XSync(m_x->display, False);
}

void CXInput::Click(unsigned button) {
    XTestFakeButtonEvent(m_x->display, button, True, CurrentTime);
    XTestFakeButtonEvent(m_x->display, button, False, CurrentTime);
    XSync(m_x->display, False);
}

CXInput::SCursorImage CXInput::CursorImage() const {
    SCursorImage image;
    int event = 0;
    int error = 0;
    if (!XFixesQueryExtension(m_x->display, &event, &error)) {
        // Without XFixes, or without an image, the result keeps its default fields.
        return image;
    }
    XFixesCursorImage* shown = XFixesGetCursorImage(m_x->display);
    if (shown == nullptr) {
        return image;
    }
    image.width = shown->width;
    image.height = shown->height;
    image.hotX = shown->xhot;
    image.hotY = shown->yhot;
    // One pixel a long, in its low 32 bits.
    for (std::size_t i = 0; i < static_cast<std::size_t>(shown->width) * shown->height; ++i) {
        image.pixels.push_back(static_cast<std::uint32_t>(shown->pixels[i]));
    }
    XFree(shown);
    return image;
}

bool CXInput::WindowManagerRuns() const {
    // True once the root carries _NET_SUPPORTING_WM_CHECK, which openbox sets when it has started;
    // CXDesktop::Start polls this.
    return !m_x->Items(m_x->Root(), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
}

CXInput::WindowId CXInput::ActiveWindow() const {
    const std::vector<unsigned long> active = m_x->Items(m_x->Root(), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    // 0 when the root has no active window.
    return active.empty() ? 0 : active.front();
}

bool CXInput::HasKeyboard(WindowId window) const {
    // The window has to be both the active one and the one holding the input focus, or an ancestor
    // of it.
    if (window == 0 || ActiveWindow() != window) {
        return false;
    }
    Window focus = None;
    int revertTo = 0;
    XGetInputFocus(m_x->display, &focus, &revertTo);
    // From the focus up to the root: None and PointerRoot are no window.
    while (focus != None && focus != PointerRoot && focus != window) {
        Window root = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_x->display, focus, &root, &parent, &children, &count) == 0) {
            return false;
        }
        if (children != nullptr) {
            XFree(children);
        }
        // Parents are followed until the window is found or the walk reaches a child of the root,
        // which ends it with None, so focus inside the window counts.
        focus = parent == root ? None : parent;
    }
    return focus == window;
}

std::vector<CXInput::WindowId> CXInput::Windows() const {
    // The windows come in stacking order, bottom to top.
    return m_x->Items(m_x->Root(), "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
}

CXInput::WindowId CXInput::WindowTitled(const std::string& title) const {
    const std::vector<WindowId> windows = Windows();
    // The search runs from the top, so when several windows share a title, the topmost one is
    // returned; 0 when none matches.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if (Title(*it) == title) {
            return *it;
        }
    }
    return 0;
}

std::string CXInput::Title(WindowId window) const {
    std::string title;
    // The UTF-8 bytes are joined unchanged. A window without _NET_WM_NAME gets "".
    for (const unsigned long byte : m_x->Items(window, "_NET_WM_NAME", m_x->AtomNamed("UTF8_STRING"))) {
        title += static_cast<char>(byte);
    }
    return title;
}

std::vector<std::string> CXInput::States(WindowId window) const {
    std::vector<std::string> states;
    for (const unsigned long atom : m_x->Items(window, "_NET_WM_STATE", XA_ATOM)) {
        // Each atom becomes its name, for example "_NET_WM_STATE_FULLSCREEN"; an atom without a
        // name is skipped.
        if (char* name = XGetAtomName(m_x->display, atom)) {
            states.emplace_back(name);
            XFree(name);
        }
    }
    return states;
}

std::vector<unsigned long> CXInput::FrameHints(WindowId window) const {
    // The raw items of the hints; empty when the window has none.
    return m_x->Items(window, "_MOTIF_WM_HINTS", m_x->AtomNamed("_MOTIF_WM_HINTS"));
}

bool CXInput::IsOnScreen(WindowId window) const {
    XWindowAttributes attributes{};
    // IsViewable requires the window and all its ancestors to be mapped. A window that no longer
    // exists fails the request and counts as not shown.
    return XGetWindowAttributes(m_x->display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

QRect CXInput::ClientRect(WindowId window) const {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned width = 0;
    unsigned height = 0;
    unsigned border = 0;
    unsigned depth = 0;
    // The position from XGetGeometry is relative to the parent, which may be a frame, so it is
    // dropped.
    if (!XGetGeometry(m_x->display, window, &root, &x, &y, &width, &height, &border, &depth)) {
        return {};
    }
    Window child = 0;
    int screenX = 0;
    int screenY = 0;
    if (!XTranslateCoordinates(m_x->display, window, root, 0, 0, &screenX, &screenY, &child)) {
        return {};
    }
    // The position comes from translating the window's origin to the root, giving the client
    // area's place on screen without its border.
    return QRect(screenX, screenY, static_cast<int>(width), static_cast<int>(height));
}

std::optional<QMargins> CXInput::FrameExtents(WindowId window) const {
    const std::vector<unsigned long> extents = m_x->Items(window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    // None when the property is unset or does not hold exactly 4 items.
    if (extents.size() != 4) {
        return std::nullopt;
    }
    // Left, right, top, bottom.
    return QMargins(static_cast<int>(extents[0]), static_cast<int>(extents[2]), static_cast<int>(extents[1]),
                    static_cast<int>(extents[3]));
}

void CXInput::KeepTopLevelSizes() {
    // Only events after this point are recorded; windows that already exist enter the records when
    // they next get an event.
    XSelectInput(m_x->display, m_x->Root(), SubstructureNotifyMask);
    XSync(m_x->display, False);
}

void CXInput::TakeTopLevelEvents() {
    Display* display = m_x->display;
    const Window root = m_x->Root();
    auto& windows = m_x->topLevels;
    // Appends the window's place when it is mapped.
    const auto shown = [this](const SConnection::STopLevel& window) {
        if (window.mapped) {
            m_x->shownPlaces.push_back(window.place);
        }
    };
    // After XSync, every event the server produced before this call is in the queue. Events that
    // match no case below are dropped.
    XSync(display, False);  // what the server did before this call has sent its events
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        // With SubstructureNotify on the root, events about its children come with event set to
        // root; a create event names the parent instead.
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            const XCreateWindowEvent& created = event.xcreatewindow;
            m_x->topLevelSizes.emplace_back(created.width, created.height);
            // A new window starts unmapped; its size also goes into the list of sizes.
            windows[created.window] = {QRect(created.x, created.y, created.width, created.height), false};
        } else if (event.type == ConfigureNotify && event.xconfigure.event == root) {
            const XConfigureEvent& configured = event.xconfigure;
            m_x->topLevelSizes.emplace_back(configured.width, configured.height);
            // operator[] adds a window first seen here with an empty place.
            auto& window = windows[configured.window];
            window.place = QRect(configured.x, configured.y, configured.width, configured.height);
            shown(window);
        } else if (event.type == MapNotify && event.xmap.event == root) {
            auto& window = windows[event.xmap.window];
            window.mapped = true;
            shown(window);
        } else if (event.type == UnmapNotify && event.xunmap.event == root) {
            windows[event.xunmap.window].mapped = false;
        } else if (event.type == ReparentNotify && event.xreparent.event == root) {
            // A window the window manager frames leaves the root for its frame.
            if (event.xreparent.parent == root) {
                // A window returned to the root gets its position with a 0x0 size, until a
                // configure event gives it one.
                windows[event.xreparent.window] = {QRect(event.xreparent.x, event.xreparent.y, 0, 0), false};
            } else {
                // A window moved into a frame leaves the records; the frame, a child of the root,
                // is recorded instead.
                windows.erase(event.xreparent.window);
            }
        } else if (event.type == DestroyNotify && event.xdestroywindow.event == root) {
            windows.erase(event.xdestroywindow.window);
        }
    }
}

std::vector<QSize> CXInput::TopLevelSizes() {
    // Drains the queue first, so the list covers everything since KeepTopLevelSizes, in order.
    TakeTopLevelEvents();
    return m_x->topLevelSizes;
}

std::vector<QRect> CXInput::ShownTopLevelPlaces() {
    TakeTopLevelEvents();
    return m_x->shownPlaces;
}

void CXInput::Maximise(WindowId window) {
    // The first item, 1, adds the states; in the standard, 0 removes them and 2 toggles them. The
    // window manager applies this later; WindowManagerHasCaughtUp waits for it.
    m_x->AskWindowManager(window, "_NET_WM_STATE", 1,
                          static_cast<long>(m_x->AtomNamed("_NET_WM_STATE_MAXIMIZED_VERT")),
                          static_cast<long>(m_x->AtomNamed("_NET_WM_STATE_MAXIMIZED_HORZ")));
}

void CXInput::ShowFullScreen(WindowId window) {
    m_x->AskWindowManager(window, "_NET_WM_STATE", 1,
                          static_cast<long>(m_x->AtomNamed("_NET_WM_STATE_FULLSCREEN")), 0);
}

bool CXInput::AnswersPing(WindowId window, int timeoutMs) {
    Display* display = m_x->display;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const Atom protocols = m_x->AtomNamed("WM_PROTOCOLS");
    const Atom ping = m_x->AtomNamed("_NET_WM_PING");
    // The answer's way to the root: the rules name substructure events, Qt sends it as structure ones.
    XSelectInput(display, m_x->Root(), StructureNotifyMask | SubstructureNotifyMask);
    // The counter makes each ping's number unique on this connection, so a late answer to an
    // earlier ping does not match.
    const long number = ++m_x->pings;
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = protocols;
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(ping);
    message.xclient.data.l[1] = number;  // as the time stamp, which the answer carries back
    message.xclient.data.l[2] = static_cast<long>(window);
    // NoEventMask sends the event only to the client that owns the window.
    XSendEvent(display, window, False, NoEventMask, &message);
    XFlush(display);
    // Other events that arrive while waiting, such as top-level events, are dropped.
    const bool answered = WaitForEvent(display, deadline, [&](const XEvent& event) {
        return event.type == ClientMessage && event.xclient.window == m_x->Root() &&
               event.xclient.message_type == protocols &&
               static_cast<Atom>(event.xclient.data.l[0]) == ping && event.xclient.data.l[1] == number &&
               static_cast<WindowId>(event.xclient.data.l[2]) == window;
    });
    XSelectInput(display, m_x->Root(), NoEventMask);
    return answered;
}

bool CXInput::HasTakenInput(WindowId window, int timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto left = [&deadline] {
        return static_cast<int>(std::max<long long>(
            0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
    };
    // Two pings share one deadline: the second gets whatever time the first left. The lambda
    // clamps at 0, so an expired deadline gives a timeout of 0, and WaitForEvent then checks the
    // queue once and returns false.
    return AnswersPing(window, left()) && AnswersPing(window, left());
}

bool CXInput::WindowManagerHasCaughtUp(int timeoutMs) {
    Display* display = m_x->display;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (m_x->framedOne == 0) {
        // A 1x1 window, created on the first call and never mapped, is kept for the rest of the
        // connection.
        m_x->framedOne = XCreateSimpleWindow(display, m_x->Root(), 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(display, m_x->framedOne, PropertyChangeMask);
    }
    const Atom extents = m_x->AtomNamed("_NET_FRAME_EXTENTS");
    // Each of the two rounds has to see a new _NET_FRAME_EXTENTS value on that window before the
    // one deadline passes.
    for (int round = 0; round < 2; ++round) {
        // Discarding the queue also drops any other events not yet taken on this connection,
        // including top-level events.
        XSync(display, True);  // an answer to an earlier request that came too late is not this one's
        m_x->AskWindowManager(m_x->framedOne, "_NET_REQUEST_FRAME_EXTENTS", 0, 0, 0);
        const bool answered = WaitForEvent(display, deadline, [&](const XEvent& event) {
            return event.type == PropertyNotify && event.xproperty.window == m_x->framedOne &&
                   event.xproperty.atom == extents && event.xproperty.state == PropertyNewValue;
        });
        if (!answered) {
            return false;
        }
    }
    return true;
}
