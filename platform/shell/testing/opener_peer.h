// The tests' view of an opener's log: where its lines go instead of standard error (a test's list
// of them, or nowhere). The program's lines always go to standard error.
#pragma once

#include <mutex>
#include <utility>

#include "platform/shell/shell_open.h"

namespace shell {

struct SShellOpenerPeer {
    // Lines come from the main loop and, without a poster, from the threads that watch the openers.
    static void SetLogSink(ShellOpener& o, ShellOpener::LogSink sink) {
        std::lock_guard lock(o.m_routes->mutex);
        if (sink) {
            o.m_routes->log = std::move(sink);
        }
    }
};

}  // namespace shell
