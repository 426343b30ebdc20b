// CQuestionStop: the stop flag of questions to the print system. Setting it gives every question
// asked with it up at once: the connection a question waits on is shut (its socket shut down, not
// closed, so that its number is not reused meanwhile), which ends every wait on it, those the print
// system's client makes without asking (for an early answer after a request, for the rest of an
// answer) among them; a connection being made checks the flag at its steps.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

namespace printengine {

class CQuestionStop {
public:
    CQuestionStop() = default;
    CQuestionStop(const CQuestionStop&) = delete;
    CQuestionStop& operator=(const CQuestionStop&) = delete;

    // Stops, from any thread.
    void Set();
    bool IsSet() const { return m_set; }
    // A connection's socket that Set shuts, until Forget (before the socket is closed); one watched
    // after Set is shut at once.
    void Watch(int socket);
    void Forget(int socket);

private:
    std::atomic<bool> m_set{false};
    std::mutex m_mutex;
    std::vector<int> m_sockets;  // of the questions asking now
};

}  // namespace printengine
