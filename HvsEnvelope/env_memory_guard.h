// The memory guard of one envelope computation, and the error that ends a computation when memory
// runs out for good.
//
// The guard watches either the available physical memory or the available virtual memory (physical
// plus free swap) against a threshold. It starts by watching physical memory with half of what was
// available at the start as threshold, so drawing may use the other half; when less than
// 5,000,000 bytes are available at the start it watches virtual memory from the outset. Once, it
// may fall back from physical to virtual memory with a threshold of 10,000,000 bytes.
//
// A status that cannot be read counts as enough memory: the grid's own allocation failure remains
// the last line of defence.
//
// The drawing asks after every pose and every strip, far more often than the status changes and
// than reading it is worth (reading /proc/meminfo costs several times what drawing a small pose
// does). The guard reads its probe at the first question, at the first question after a short
// answer or a fallback, and otherwise every questionsPerReading questions; the questions between
// two readings are answered "available" from the last one. A short answer is never kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/memory_status/memory_status.h"

class CEnvMemoryGuard {
public:
    static constexpr std::uint64_t kLowStartBytes = 5000000;
    static constexpr std::uint64_t kFallbackThreshold = 10000000;

    static constexpr unsigned kQuestionsPerReading = 64;

    explicit CEnvMemoryGuard(IMemoryStatusProbe& probe, unsigned questionsPerReading = kQuestionsPerReading)
        : m_probe(probe), m_questionsPerReading(questionsPerReading > 0 ? questionsPerReading : 1) {}

    // Reads the status and chooses what to watch; the next question reads again.
    void Start();
    // Whether the watched amount is above the threshold, by the latest reading.
    bool EnvMemoryAvailable();
    // False when virtual memory is already watched; otherwise switches to it and answers true.
    bool EnvMemoryFallback();
    bool WatchesVirtual() const { return m_watchVirtual; }

private:
    IMemoryStatusProbe& m_probe;
    unsigned m_questionsPerReading;  // 1: every question reads the probe
    unsigned m_unreadQuestions = 0;  // questions answered from the latest reading
    bool m_latestAvailable = false;  // the latest reading's answer; false also before the first
    bool m_watchVirtual = false;     // false: available physical memory; true: available virtual memory
    std::uint64_t m_threshold = 0;   // bytes
};

// Raised inside the envelope computation when drawing cannot go on for lack of memory; never leaves
// the module (ComputeEnvelope turns it into -1 and an error text).
class CEnvException {
public:
    CEnvException(const char* sourceName, int line) : m_sourceName(sourceName), m_line(line) {}

    // Copies "Memory exception in '<source>' line:<line>" into the buffer; false (buffer untouched)
    // unless the text and its terminator fit.
    bool GetErrorMessage(char* buffer, std::size_t size) const;

private:
    const char* m_sourceName;  // static text naming the drawing pass
    int m_line;
};
