#include "HvsEnvelope/env_memory_guard.h"

#include <cstring>
#include <string>

void CEnvMemoryGuard::Start() {
    SMemoryStatus status;
    m_watchVirtual = false;
    m_threshold = 0;
    m_latestAvailable = false;
    m_unreadQuestions = 0;
    if (!m_probe.Read(status)) {
        return;
    }
    if (status.availablePhysical < kLowStartBytes) {
        m_watchVirtual = true;
        m_threshold = kLowStartBytes;
    } else {
        m_threshold = status.availablePhysical / 2;
    }
}

bool CEnvMemoryGuard::EnvMemoryAvailable() {
    if (m_latestAvailable && m_unreadQuestions + 1 < m_questionsPerReading) {
        ++m_unreadQuestions;
        return true;
    }
    m_unreadQuestions = 0;
    SMemoryStatus status;
    if (!m_probe.Read(status)) {
        m_latestAvailable = true;
        return true;
    }
    const std::uint64_t watched = m_watchVirtual ? status.availableVirtual : status.availablePhysical;
    m_latestAvailable = watched > m_threshold;
    return m_latestAvailable;
}

bool CEnvMemoryGuard::EnvMemoryFallback() {
    if (m_watchVirtual) {
        return false;
    }
    m_watchVirtual = true;
    m_threshold = kFallbackThreshold;
    m_latestAvailable = false;  // the new threshold is asked about at once
    return true;
}

bool CEnvException::GetErrorMessage(char* buffer, std::size_t size) const {
    const std::string text =
        std::string("Memory exception in '") + m_sourceName + "' line:" + std::to_string(m_line);
    if (buffer == nullptr || text.size() >= size) {
        return false;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}
