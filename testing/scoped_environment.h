// Test support: one environment variable of this process set (or, for std::nullopt, removed) while
// the object lives, and put back as it was when the object ends, however the test ended. Shared by
// the tests of every module.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>

class CScopedEnvironment {
public:
    CScopedEnvironment(std::string name, const std::optional<std::string>& value) : m_name(std::move(name)) {
        if (const char* old = ::getenv(m_name.c_str())) {
            m_old = old;
        }
        Apply(value);
    }
    ~CScopedEnvironment() { Apply(m_old); }
    CScopedEnvironment(const CScopedEnvironment&) = delete;
    CScopedEnvironment& operator=(const CScopedEnvironment&) = delete;

private:
    void Apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(m_name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(m_name.c_str());
        }
    }

    std::string m_name;
    std::optional<std::string> m_old;  // the value before; none when the variable was not set
};
