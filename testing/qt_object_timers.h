// Test support for Qt tests: which objects hold a timer started while a CObjectTimers lives, in every
// thread of the program. Every QObject of the process is followed: those made before it are found from
// the application (the event dispatcher among its children), its windows and their children, the rest as
// Qt tells the hooks it keeps for tools that follow a program's objects. The event dispatcher of each
// thread is then asked, in its own thread, which of them hold a timer, whatever the timer's interval: a
// timer of an hour is there as one of a millisecond is, where watching for the timers that fire would see
// only those that fire while it watches. A thread that runs no event loop fires no timer and is left out.
// The timers held when it began are left out: those of an earlier test of the program (a single shot
// still to come whose receiver went with its test) are not the test's.
//
//   const test_timers::CObjectTimers timers;   // before the objects to follow are made
//   ...
//   EXPECT_EQ(timers.Held(), "");
//
// Shared by the tests of every module with Qt.
#pragma once

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/test_waits.h"

// Qt's table of hooks for tools that follow a program's objects (its private qhooks_p.h): every
// QObject calls the hook at index 3, when set, as it is made, and the one at index 4 as it goes. The
// table's first entries tell its version and size.
extern quintptr qtHookData[];

namespace test_timers {

// "QTimer \"poll\" in CMainFrame" for an object that holds or gets a timer.
inline std::string TimerOwnerName(const QObject* object) {
    std::string name = object->metaObject()->className();
    if (!object->objectName().isEmpty()) {
        name += " \"" + object->objectName().toStdString() + "\"";
    }
    if (object->parent() != nullptr) {
        name += std::string(" in ") + object->parent()->metaObject()->className();
    }
    return name;
}

class CObjectTimers {
public:
    CObjectTimers() {
        {
            const std::lock_guard lock(s_mutex);
            s_objects.clear();
            AddWithChildren(qApp);
            for (QWidget* widget : QApplication::allWidgets()) {
                AddWithChildren(widget);
            }
            for (QWindow* window : QGuiApplication::allWindows()) {
                AddWithChildren(window);
            }
            m_previous = {qtHookData[kMade], qtHookData[kGone]};
            qtHookData[kMade] = reinterpret_cast<quintptr>(&Made);
            qtHookData[kGone] = reinterpret_cast<quintptr>(&Gone);
        }
        for (const STimer& timer : Timers({})) {
            m_before.emplace(timer.object, timer.id);
        }
    }
    ~CObjectTimers() {
        const std::lock_guard lock(s_mutex);
        qtHookData[kMade] = m_previous.first;
        qtHookData[kGone] = m_previous.second;
        s_objects.clear();
    }
    CObjectTimers(const CObjectTimers&) = delete;
    CObjectTimers& operator=(const CObjectTimers&) = delete;

    // Whether this Qt calls the hooks: a table of a version and size that has them.
    static bool Followed() { return qtHookData[kVersion] >= 1 && qtHookData[kSize] > kGone; }

    // The objects of every thread that hold a timer started since this began, but for those of the
    // classes `left`, a line each with the timer's interval (and the thread, when not the main one); a
    // line for a thread that runs an event loop but did not answer; "" when there is none. Called on
    // the main thread.
    std::string Held(const std::set<std::string>& left = {}) const {
        std::string text;
        for (const STimer& timer : Timers(left)) {
            if (timer.object == nullptr || !m_before.contains({timer.object, timer.id})) {
                text += "  " + timer.text + "\n";
            }
        }
        return text;
    }

private:
    static constexpr int kVersion = 0;
    static constexpr int kSize = 1;
    static constexpr int kMade = 3;
    static constexpr int kGone = 4;

    struct STimer {
        QObject* object;  // null: a thread that did not answer
        int id;
        std::string text;  // "QTimer in CMainFrame: every 500 ms"
    };

    // The timers the objects of `thread` hold, asked in that thread, but for those of the classes
    // `left`. The objects of a thread go only in that thread, which waits in Gone meanwhile.
    static std::vector<STimer> TimersIn(QThread* thread, const std::set<std::string>& left) {
        std::vector<STimer> timers;
        const std::lock_guard lock(s_mutex);
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread);
        for (QObject* object : s_objects) {
            if (dispatcher == nullptr || object->thread() != thread ||
                left.contains(object->metaObject()->className())) {
                continue;
            }
            for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(object)) {
                std::string text =
                    TimerOwnerName(object) + ": every " + std::to_string(timer.interval) + " ms";
                if (thread != qApp->thread()) {
                    text += " (in the thread " + ThreadName(thread) + ")";
                }
                timers.push_back({object, timer.timerId, text});
            }
        }
        return timers;
    }

    // The timers of every thread that runs an event loop, each thread asked in turn; a thread that does
    // not answer within test_waits::kWaitMs is one entry without an object.
    static std::vector<STimer> Timers(const std::set<std::string>& left) {
        std::set<QThread*> threads;
        {
            const std::lock_guard lock(s_mutex);
            for (QObject* object : s_objects) {
                threads.insert(object->thread());
            }
        }
        std::vector<STimer> timers = TimersIn(qApp->thread(), left);
        for (QThread* thread : threads) {
            QAbstractEventDispatcher* dispatcher =
                thread != nullptr ? QAbstractEventDispatcher::instance(thread) : nullptr;
            // A thread's own count of its running event loops, read here: one that runs none fires no timer.
            if (thread == qApp->thread() || dispatcher == nullptr || thread->loopLevel() == 0) {
                continue;
            }
            struct SAnswer {
                QSemaphore given;
                std::vector<STimer> timers;
            };
            const auto answer = std::make_shared<SAnswer>();
            QMetaObject::invokeMethod(
                dispatcher,
                [answer, thread, left] {
                    answer->timers = TimersIn(thread, left);
                    answer->given.release();
                },
                Qt::QueuedConnection);
            if (answer->given.tryAcquire(1, test_waits::kWaitMs)) {
                timers.insert(timers.end(), answer->timers.begin(), answer->timers.end());
            } else {
                timers.push_back(
                    {nullptr, 0,
                     "the thread " + ThreadName(thread) + " runs an event loop but did not answer"});
            }
        }
        return timers;
    }

    static std::string ThreadName(QThread* thread) {
        return thread->objectName().isEmpty() ? thread->metaObject()->className()
                                              : "\"" + thread->objectName().toStdString() + "\"";
    }

    static void AddWithChildren(QObject* object) {
        s_objects.insert(object);
        for (QObject* child : object->findChildren<QObject*>()) {
            s_objects.insert(child);
        }
    }
    static void Made(QObject* object) {
        const std::lock_guard lock(s_mutex);
        s_objects.insert(object);
    }
    static void Gone(QObject* object) {
        const std::lock_guard lock(s_mutex);
        s_objects.erase(object);
    }

    static inline std::mutex s_mutex;
    static inline std::set<QObject*> s_objects;   // the objects that live
    std::set<std::pair<QObject*, int>> m_before;  // the timers held when this began, by object and id
    std::pair<quintptr, quintptr> m_previous;     // the hooks set before
};

}  // namespace test_timers
