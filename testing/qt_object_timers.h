// Test support for Qt tests: which objects hold a timer started while a CObjectTimers lives. Every
// QObject of the process is followed: those made before it are found from the application (the event
// dispatcher among its children), its windows and their children, the rest as Qt tells the hooks it
// keeps for tools that follow a program's objects. The main thread's event dispatcher is then asked
// which of them hold a timer, whatever the timer's interval: a timer of an hour is there as one of a
// millisecond is, where watching for the timers that fire would see only those that fire while it
// watches. The timers held when it began are left out: those of an earlier test of the program
// (a single shot still to come whose receiver went with its test) are not the test's.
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
#include <QWidget>
#include <QWindow>
#include <mutex>
#include <set>
#include <string>
#include <utility>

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
        const std::lock_guard lock(s_mutex);
        s_objects.clear();
        AddWithChildren(qApp);
        for (QWidget* widget : QApplication::allWidgets()) {
            AddWithChildren(widget);
        }
        for (QWindow* window : QGuiApplication::allWindows()) {
            AddWithChildren(window);
        }
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread());
        for (QObject* object : s_objects) {
            if (object->thread() == qApp->thread()) {
                for (const QAbstractEventDispatcher::TimerInfo& timer :
                     dispatcher->registeredTimers(object)) {
                    m_before.emplace(object, timer.timerId);
                }
            }
        }
        m_previous = {qtHookData[kMade], qtHookData[kGone]};
        qtHookData[kMade] = reinterpret_cast<quintptr>(&Made);
        qtHookData[kGone] = reinterpret_cast<quintptr>(&Gone);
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

    // The objects of the main thread that hold a timer started since this began, but for those of the
    // classes `left`, a line each with the timer's interval; "" when none does. Called on the main thread,
    // where none of them goes meanwhile; an object of another thread that goes meanwhile waits in the hook
    // until the look has ended.
    std::string Held(const std::set<std::string>& left = {}) const {
        const std::lock_guard lock(s_mutex);
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(qApp->thread());
        std::string text;
        for (QObject* object : s_objects) {
            if (object->thread() != qApp->thread() || left.contains(object->metaObject()->className())) {
                continue;
            }
            for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(object)) {
                if (m_before.contains({object, timer.timerId})) {
                    continue;
                }
                text += "  " + TimerOwnerName(object) + ": every " + std::to_string(timer.interval) + " ms\n";
            }
        }
        return text;
    }

private:
    static constexpr int kVersion = 0;
    static constexpr int kSize = 1;
    static constexpr int kMade = 3;
    static constexpr int kGone = 4;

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
