// Test support: a value of shared state (a cached library object's figures, say) that a test changes
// and that is put back as it was when the test's scope ends, however it ends: a failed assertion
// returns from the test at once, and the next test of the program would meet the changed value.
//
//   const test_scope::CRestoredAtEnd flags(data->m_objectInfo.Flags);
//   data->m_objectInfo.Flags = 0;
//
// Shared by the tests of every module.
#pragma once

namespace test_scope {

template <class T>
class CRestoredAtEnd {
public:
    explicit CRestoredAtEnd(T& value) : m_value(value), m_saved(value) {}
    ~CRestoredAtEnd() { m_value = m_saved; }
    CRestoredAtEnd(const CRestoredAtEnd&) = delete;
    CRestoredAtEnd& operator=(const CRestoredAtEnd&) = delete;

    // The value as it was when the scope began.
    const T& Saved() const { return m_saved; }

private:
    T& m_value;
    const T m_saved;
};

}  // namespace test_scope
