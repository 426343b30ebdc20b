#include "platform/printengine/qt/print_worker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace printengine {

namespace {

// Longer than a step of a connection's making (print_connection.cpp): a question asked to stop has
// ended by then.
constexpr auto kStopStep = std::chrono::milliseconds(250);

}  // namespace

// What a question's thread shares with the worker. A thread left to end alone keeps it.
struct CPrintSystemWorker::SShared {
    std::mutex mutex;
    std::condition_variable ended;
    QObject* context = nullptr;  // null once the worker is stopped: answers are dropped
    CQuestionStop stop;
    bool questionEnded = true;
    bool asking = false;  // on the context's thread only
};

CPrintSystemWorker::CPrintSystemWorker(QObject* context) : m_shared(std::make_shared<SShared>()) {
    m_shared->context = context;
}

CPrintSystemWorker::~CPrintSystemWorker() {
    Stop();
    EndThread();
}

void CPrintSystemWorker::Stop() {
    m_shared->stop.Set();
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    m_shared->context = nullptr;
}

void CPrintSystemWorker::EndThread() {
    if (!m_thread.joinable()) {
        return;
    }
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(m_shared->mutex);
        ended = m_shared->ended.wait_for(lock, kStopStep, [this] { return m_shared->questionEnded; });
    }
    if (ended) {
        m_thread.join();
    } else {
        m_thread.detach();  // still in a step of its waits: it ends alone, its answer dropped
    }
}

bool CPrintSystemWorker::Asking() const {
    return m_shared->asking;
}

bool CPrintSystemWorker::QuestionEnded() const {
    const std::lock_guard<std::mutex> lock(m_shared->mutex);
    return m_shared->questionEnded;
}

bool CPrintSystemWorker::Start(std::function<std::function<void()>(CQuestionStop& stop)> work) {
    if (m_shared->asking || m_shared->stop.IsSet()) {
        return false;
    }
    // The thread of the question before has handed its answer on: it ends at once.
    EndThread();
    m_shared->asking = true;
    {
        const std::lock_guard<std::mutex> lock(m_shared->mutex);
        m_shared->questionEnded = false;
    }
    m_thread = std::thread([shared = m_shared, work = std::move(work)]() mutable {
        std::function<void()> answer = work(shared->stop);
        const std::lock_guard<std::mutex> lock(shared->mutex);
        if (shared->context != nullptr) {
            // Taken on the context's thread, unless the worker has been stopped before.
            QMetaObject::invokeMethod(
                shared->context,
                [shared, answer = std::move(answer)] {
                    if (shared->context == nullptr) {
                        return;
                    }
                    shared->asking = false;
                    answer();
                },
                Qt::QueuedConnection);
        }
        shared->questionEnded = true;
        shared->ended.notify_all();
    });
    return true;
}

}  // namespace printengine
