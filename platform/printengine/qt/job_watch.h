// Following a job handed to the print system (CUPS): a CJobWatch asks about it in the background
// until it has printed, failed or been held, cancelled or stopped, and tells the user of a job that
// does not print. Its questions wait on the print system (print_connection.h) on the watch's own
// thread, never on the user-interface thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/printengine/qt/print_queue.h"
#include "platform/printengine/qt/question_stop.h"

namespace printengine {

// What a watch tells about a job that does not print.
struct SJobTrouble {
    std::string text;    // a sentence for the user, naming the job and the printer
    bool waits = false;  // the job stays in the queue (held, stopped): it can be cancelled
    SHandedJob job;      // the job it is about
};

// Follows a handed job on a thread of its own, asking the print system every `poll` for at most
// `limit`, and tells a job that does not print once: cancelled, aborted, held, stopped, waiting on a
// queue that stopped (unless the user accepted that), or gone with its queue. A job that prints, or
// still waits when the limit has passed, is told nothing. Ending the object ends the watch at once.
class CJobWatch {
public:
    // Called on the watch's thread, at most once.
    using Teller = std::function<void(const SJobTrouble& trouble)>;
    // Called on the watch's thread with a line for the log.
    using Logger = std::function<void(const std::string& line)>;

    CJobWatch(SHandedJob job, std::chrono::milliseconds poll, std::chrono::milliseconds limit, Teller tell,
              Logger log);
    ~CJobWatch();
    CJobWatch(const CJobWatch&) = delete;
    CJobWatch& operator=(const CJobWatch&) = delete;

    // True once the watch has ended: told, printed, or given up.
    bool Ended() const { return m_ended; }
    // Ends the watch at once, telling nothing more, without waiting for its thread (the object's end
    // does).
    void Stop();

private:
    void Run();
    // Waits `time` or until the watch is stopped; false when stopped.
    bool Sleep(std::chrono::milliseconds time);

    const SHandedJob m_job;
    const std::chrono::milliseconds m_poll;
    const std::chrono::milliseconds m_limit;
    const Teller m_tell;
    const Logger m_log;
    CQuestionStop m_stop;
    std::atomic<bool> m_ended{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;  // last: starts once everything it uses is there
};

}  // namespace printengine
