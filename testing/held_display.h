// Test support: an X display number held for a test, by a listener at the abstract name of its socket
// made as a given user. A display the test names is then served by whom the test says, whatever else
// runs on the machine: an X server started with -displayfd, and another test's held number, pass over
// a name that is listened at already.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>
#include <utility>

#include "testing/listening_socket.h"

class CHeldDisplay {
public:
    // The first number from `from` on (and before `to`) whose abstract name nobody listens at.
    CHeldDisplay(int from, int to, uid_t as = ::geteuid()) {
        for (int number = from; number < to; ++number) {
            const std::string abstractName =
                std::string(1, '\0') + "/tmp/.X11-unix/X" + std::to_string(number);
            auto listener = std::make_unique<CListeningSocket>(abstractName, as);
            if (listener->Ok()) {
                m_number = std::to_string(number);
                m_listener = std::move(listener);
                return;
            }
        }
    }
    bool Ok() const { return m_listener != nullptr; }
    // The number, as a DISPLAY value has it after its ':'.
    const std::string& Number() const { return m_number; }
    CListeningSocket& Listener() { return *m_listener; }

private:
    std::string m_number;
    std::unique_ptr<CListeningSocket> m_listener;
};
