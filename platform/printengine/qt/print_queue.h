// What the print system says about a queue and about the jobs handed to it. Qt hands a print job to
// the print system (CUPS) when the painting ends, on the thread that paints, and keeps its answer to
// itself: the print system keeps its last answer per thread, which is read here; and Qt forgets the
// job, which a CJobWatch then finds and follows in the background until it has printed, failed or
// been held, cancelled or stopped.
//
// Every question to the print system goes over a connection of its own with bounded waits, so that
// a print system that takes the connection and says nothing cannot hold the caller.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/printengine/print_result.h"

namespace printengine {

// How a queue stands, as the print system tells it.
struct SQueueState {
    bool exists = true;       // false: the print system has no queue of this name (any more)
    bool takesJobs = true;    // false once the queue refuses new jobs (cupsreject)
    bool stopped = false;     // the queue holds its jobs instead of printing them (cupsdisable)
    bool userAllowed = true;  // the user the print system knows this process by may print on it
    std::string message;      // the print system's message about the queue; may be empty
};

// Asks the print system about the queue (its name without an instance, "Plotter" of "Plotter/draft"),
// waiting at most a few seconds; none when it cannot be asked. The answer becomes this thread's last
// answer from the print system, so that a job handed over afterwards leaves its own.
std::optional<SQueueState> AskQueue(const std::string& queue);

// The names of every queue the print system has, also those it does not offer this user; empty when
// it has none or cannot be asked.
std::vector<std::string> AllQueues();

// The user the print system knows this process by.
std::string PrintUser();

// The print system's text for its last answer on this thread when that answer refused what was
// asked; none when it was granted.
std::optional<std::string> LastRefusal();

// The highest id of the user's jobs the print system knows of on the queue; 0 when none.
int LastJobId(const std::string& queue);

// Follows a handed job on a thread of its own, asking the print system every `poll` for at most
// `limit`, and tells a job that does not print once: cancelled, aborted, held, stopped, waiting on a
// queue that stopped (unless the user accepted that), or gone with its queue. A job that prints, or
// still waits when the limit has passed, is told nothing. Ending the object ends the watch at once.
class CJobWatch {
public:
    // Called on the watch's thread with a sentence for the user, at most once.
    using Teller = std::function<void(const std::string& failure)>;
    // Called on the watch's thread with a line for the log.
    using Logger = std::function<void(const std::string& line)>;

    CJobWatch(SHandedJob job, std::chrono::milliseconds poll, std::chrono::milliseconds limit, Teller tell,
              Logger log);
    ~CJobWatch();
    CJobWatch(const CJobWatch&) = delete;
    CJobWatch& operator=(const CJobWatch&) = delete;

    // True once the watch has ended: told, printed, or given up.
    bool Ended() const { return m_ended; }

private:
    void Run();
    // Waits `time` or until the watch is stopped; false when stopped.
    bool Sleep(std::chrono::milliseconds time);

    const SHandedJob m_job;
    const std::chrono::milliseconds m_poll;
    const std::chrono::milliseconds m_limit;
    const Teller m_tell;
    const Logger m_log;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;  // last: starts once everything it uses is there
};

}  // namespace printengine
