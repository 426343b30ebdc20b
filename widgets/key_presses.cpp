/*
 * Tracks one key's press and release times and whether it is down, so that each press event of
 * that key is judged either a new press or a repeat.
 */
#include "widgets/key_presses.h"

bool CKeyPresses::Take(const QKeyEvent& event) {
    if (event.key() != m_key) {
        return false;
    }
    const std::uint64_t time = event.timestamp();
    const bool timed = time != 0;
    if (event.type() == QEvent::KeyRelease) {
        if (!event.isAutoRepeat()) {
            m_down = false;
            m_releasedAt = timed ? std::optional<std::uint64_t>(time) : std::nullopt;
        }
        return false;
    }
    if (event.type() != QEvent::KeyPress && event.type() != QEvent::ShortcutOverride) {
        return false;
    }
    // A shortcut override and its key press carry one timestamp, so the second gets the stored
    // answer and changes no state.
    if (timed && m_pressedAt == time) {
        return m_lastPressNew;  // the same press, seen again
    }
    const bool repeat = event.isAutoRepeat() || (timed && (m_down || m_releasedAt == time));
    m_down = true;
    m_pressedAt = timed ? std::optional<std::uint64_t>(time) : std::nullopt;
    m_lastPressNew = !repeat;
    return m_lastPressNew;
}
