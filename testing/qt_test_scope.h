// Test support for Qt tests: timers that belong to the test that started them. A test hands waits
// and checks to the event loop (act on a window once it shows, check a window closed a while later);
// when the test ends first, such a timer must not go on into a later test, where it would act on
// that test's windows, use the ended test's locals, or fail the wrong test.
//
//   QTimer::singleShot(2000, &test_scope::Owner(), [...] { ... });   // dropped if the test ends first
//   auto* wait = new QTimer(&test_scope::Owner());
//   test_scope::MustFinish(wait, "message box");   // still running at the end: this test fails
//
// Owner() is a QObject that lives until the running test ends; timers that are its children, and
// single shots with it as their context, end with it. A wait given to MustFinish that is still
// active when the test ends fails that test with "no <what> showed before the test ended". A gtest
// listener, added on first use, ends the scope after each test. Shared by the tests of every
// module with Qt.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace test_scope {

class CScopeListener : public ::testing::EmptyTestEventListener {
public:
    QObject& Owner() {
        if (!m_owner) {
            m_owner = std::make_unique<QObject>();
        }
        return *m_owner;
    }
    void MustFinish(QTimer* wait, std::string what) { m_waits.emplace_back(wait, std::move(what)); }

    // Runs while the ended test is still the current one, before its result is printed, so that
    // the failure counts for the test that started the wait.
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::vector<std::pair<QPointer<QTimer>, std::string>> waits;
        waits.swap(m_waits);
        for (const auto& [wait, what] : waits) {
            if (wait && wait->isActive()) {
                ADD_FAILURE() << "no " << what << " showed before the test ended";
            }
        }
        m_owner.reset();
    }

private:
    std::unique_ptr<QObject> m_owner;
    std::vector<std::pair<QPointer<QTimer>, std::string>> m_waits;
};

inline CScopeListener& Listener() {
    // gtest owns its listeners and deletes them when the program ends.
    static CScopeListener* listener = [] {
        auto* added = new CScopeListener();
        ::testing::UnitTest::GetInstance()->listeners().Append(added);
        return added;
    }();
    return *listener;
}

// The running test's QObject: deleted, with its children, when the test ends.
inline QObject& Owner() {
    return Listener().Owner();
}

// The test fails when `wait` (a child of Owner()) is still active as the test ends.
inline void MustFinish(QTimer* wait, std::string what) {
    Listener().MustFinish(wait, std::move(what));
}

}  // namespace test_scope
