// One connection to an X server (a CXDesktop's), for tests and benchmarks that act as a user on it.
// Input as a user's keyboard and mouse give it, through the server's test extension (XTest): the
// server delivers it to the window under the pointer or with the keyboard, where the window manager
// and Qt route it as they route a user's. Beside it, what the window manager records of the windows
// (which one is active, their titles and states, where their client areas and frames are), the
// requests a window menu sends it, its ping, and the pointer's picture. Each input call returns once
// the server has the input. The X library stays inside x_input.cpp, whose macros would clash with
// Qt's names.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CXInput {
public:
    using WindowId = unsigned long;  // 0: none

    // A key of the server's keyboard map: its key code and the name of the symbol it types alone.
    struct SKey {
        unsigned code;
        std::string name;
    };

    // Connects to `display` (":N"), with `cookie` (MIT-MAGIC-COOKIE-1) where the server lets in only
    // clients that have it; IsOpen tells whether it did (and the server has XTest).
    explicit CXInput(const QString& display, const std::string& cookie = {});
    ~CXInput();
    CXInput(const CXInput&) = delete;
    CXInput& operator=(const CXInput&) = delete;

    bool IsOpen() const;

    // --- Keyboard ---
    // Every key of the keyboard map, in key-code order.
    std::vector<SKey> Keys() const;
    // The key that types the symbol (an X key-symbol name such as "Control_L"); 0 when none does.
    unsigned CodeOf(const char* symbol) const;
    // Presses and releases the key while the modifier keys are held (pressed in order, released in
    // reverse).
    void Key(unsigned code, const std::vector<unsigned>& modifiers = {});
    // A key with its modifiers as people write them: "alt+F4", "ctrl+shift+Tab", "Next" (ctrl, shift
    // and alt, then an X key-symbol name). False, and nothing pressed, when a name is unknown.
    bool KeyCombination(const std::string& keys);
    void PressKey(unsigned code);
    void ReleaseKey(unsigned code);
    // Whether the server repeats a key that is held down, as a keyboard does. The desktop starts with
    // it off (a benchmark holds Ctrl through a sweep of wheel notches); a test of a held key turns it on.
    void SetKeyRepeat(bool on);

    // --- Pointer ---
    // Moves the pointer to the point of the screen.
    void MoveTo(QPoint point);
    // Presses and releases a mouse button: 1 left, 2 middle, 3 right, 4 and 5 a wheel notch up and
    // down (away from the user and towards).
    void Click(unsigned button);
    // The picture of the pointer as the server shows it now: its size, hot spot and pixels (ARGB,
    // row by row); empty when the server does not tell.
    struct SCursorImage {
        int width = 0;
        int height = 0;
        int hotX = 0;
        int hotY = 0;
        std::vector<std::uint32_t> pixels;
        bool operator==(const SCursorImage&) const = default;
    };
    SCursorImage CursorImage() const;

    // --- The window manager's records ---
    // Whether a window manager runs on the server (it has announced itself on the root window).
    bool WindowManagerRuns() const;
    // The window the window manager has made active; 0 when none is.
    WindowId ActiveWindow() const;
    // Whether `window` is the active one and the server gives it the keys: its input focus is the
    // window or inside it. Keys go to a window only once both hold; the window manager may name the
    // window it activates before the server's focus has moved there, and a key sent in between goes
    // to the window that still has the focus.
    bool HasKeyboard(WindowId window) const;
    // The managed windows, bottom of the stack first.
    std::vector<WindowId> Windows() const;
    // The top-most managed window with this title; 0 when there is none.
    WindowId WindowTitled(const std::string& title) const;
    std::string Title(WindowId window) const;
    // Its _NET_WM_STATE atoms, such as "_NET_WM_STATE_MODAL".
    std::vector<std::string> States(WindowId window) const;
    // What the window asks of the window manager's frame (_MOTIF_WM_HINTS): which fields it gives
    // (bit 0 functions, bit 1 decorations), the functions the frame may offer (bit 0 all, bit 2 move,
    // bit 5 close) and its decorations; empty when it asks nothing.
    std::vector<unsigned long> FrameHints(WindowId window) const;
    // Whether the window is mapped and all its ancestors are (it can be seen).
    bool IsOnScreen(WindowId window) const;
    // The client area on the screen; empty when the window is gone.
    QRect ClientRect(WindowId window) const;
    // The frame the window manager draws around the window (_NET_FRAME_EXTENTS); none before it has
    // framed it.
    std::optional<QMargins> FrameExtents(WindowId window) const;

    // Waits up to `timeoutMs` until the window manager has handled everything the server gave it
    // before the call, and what that made it do in turn (a window that was shown is framed and made
    // active): it answers two requests in a row for the frame of a window of this connection
    // (_NET_REQUEST_FRAME_EXTENTS), each after the events that came before it. False when it did not
    // answer in time.
    bool WindowManagerHasCaughtUp(int timeoutMs);

    // --- Every size and place the screen's windows take (a connection kept for it alone: the calls
    // above read and drop the connection's events) ---
    // From now on keeps the size each window on the root takes (a frame, or a window before the window
    // manager has framed it), and where it stands.
    void KeepTopLevelSizes();
    // The sizes kept so far, in the order the server gave them.
    std::vector<QSize> TopLevelSizes();
    // Every place a window on the root took while it was mapped (as it could be seen), in order.
    std::vector<QRect> ShownTopLevelPlaces();

    // --- Asking the window manager, as a window menu or a task bar does (_NET_WM_STATE) ---
    void Maximise(WindowId window);
    void ShowFullScreen(WindowId window);

    // --- The program behind a window ---
    // Sends the window the window manager's ping (_NET_WM_PING) and waits up to `timeoutMs` for the
    // answer, which a program sends from its event loop; true when it came.
    bool AnswersPing(WindowId window, int timeoutMs);
    // Waits up to `timeoutMs` until the program of the window has taken everything the server gave it
    // before the call (input, what the window manager told it): a Qt program answers the ping as it
    // reads the server's events and delivers what it read with it right after, so a second ping
    // comes back once that has been delivered (a window the input opens is shown by then). False
    // when the program did not answer in time.
    bool HasTakenInput(WindowId window, int timeoutMs);

private:
    // Reads the events the server sent for the windows on the root since the last call.
    void TakeTopLevelEvents();

    struct SConnection;
    std::unique_ptr<SConnection> m_x;
};
