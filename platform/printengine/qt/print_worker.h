// CPrintSystemWorker: the print system asked off the user-interface thread. A question runs on a
// thread of its own, one at a time, and its answer is handed to the thread of a context object (the
// user-interface thread) through that thread's event loop, so that the window goes on painting and
// taking input while the print system is asked.
//
// Stop() gives the question up at once: the questions of print_queue.h and printer_offer.h end at
// their stop flag (their connection is shut, or one being made gives up within a step of its making),
// and an answer that comes after Stop() is dropped. The end of the worker does not wait for a question
// longer than such a step.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <thread>

#include "platform/printengine/qt/question_stop.h"

namespace printengine {

class CPrintSystemWorker {
public:
    // Answers go to the thread of `context`, which must outlive the worker.
    explicit CPrintSystemWorker(QObject* context);
    ~CPrintSystemWorker();
    CPrintSystemWorker(const CPrintSystemWorker&) = delete;
    CPrintSystemWorker& operator=(const CPrintSystemWorker&) = delete;

    // Asks `question` on a thread of its own and hands its result to `answer` on the context's thread,
    // unless the worker has been stopped meanwhile. False, and nothing asked, while another question
    // is out (until its answer has been handed on) or once the worker is stopped.
    template <class TResult>
    bool Ask(std::function<TResult(CQuestionStop& stop)> question, std::function<void(TResult)> answer) {
        return Start([question = std::move(question),
                      answer = std::move(answer)](CQuestionStop& stop) -> std::function<void()> {
            auto result = std::make_shared<TResult>(question(stop));
            return [answer, result] { answer(std::move(*result)); };
        });
    }
    // A question is out: asked and its answer not yet handed on.
    bool Asking() const;
    // The thread of the last question has ended (also one given up by Stop): the worker's end waits
    // for nothing.
    bool QuestionEnded() const;
    // Gives the question up and asks none after it.
    void Stop();

private:
    struct SShared;
    // Runs `work` on a thread; what it returns runs on the context's thread.
    bool Start(std::function<std::function<void()>(CQuestionStop& stop)> work);
    // Joins the thread once its question has ended; one still asking after a step is left to end
    // alone.
    void EndThread();

    std::shared_ptr<SShared> m_shared;
    std::thread m_thread;
};

}  // namespace printengine
