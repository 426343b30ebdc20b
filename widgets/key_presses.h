// CKeyPresses: tells the presses of one key from the repeats of the key held down, for a command
// that a press runs once (F1 opens the help once, however long it is held).
//
// Qt marks a repeat (QKeyEvent::isAutoRepeat) only when the X server's press is already waiting
// behind the release that comes with it; on a busy machine the press is read later and the repeat
// looks like a new press. The server stamps the release and the press of a repeat with one time,
// and a server that repeats without releases (detectable auto-repeat) sends presses of a key that
// is still down: both are repeats here. Events without a time (synthetic ones) count by Qt's flag.
#pragma once

#include <QKeyEvent>
#include <cstdint>
#include <optional>

class CKeyPresses {
public:
    explicit CKeyPresses(int key) : m_key(key) {}

    // Takes a key event of any key and kind: a press (also as the shortcut override that comes
    // before a shortcut) or a release. True for a new press of the tracked key; false for its
    // repeats, its releases and every other key. One press may come as a shortcut override and as a
    // key press: the second gives the first one's answer.
    bool Take(const QKeyEvent& event);
    // Whether the tracked key's last press was a new one (true before any press was seen).
    bool LastPressWasNew() const { return m_lastPressNew; }

private:
    int m_key;
    bool m_down = false;                        // pressed and not released since
    bool m_lastPressNew = true;                 // the answer for the last press taken
    std::optional<std::uint64_t> m_pressedAt;   // the server's time of the last press taken
    std::optional<std::uint64_t> m_releasedAt;  // ... of the last release that was no repeat
};
