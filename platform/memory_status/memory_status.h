// Free memory of the machine, for code that must stop growing before the machine runs short.
//
// Available physical memory is the kernel's MemAvailable estimate (what can be handed out without
// swapping); available virtual memory is MemAvailable plus SwapFree. Both in bytes.
//
// Callers hold an IMemoryStatusProbe, so a test can hand in a probe that answers whatever it needs
// (for instance "short" on the Nth question). SystemMemoryStatus() is the probe of the running
// machine.
#pragma once

#include <cstdint>
#include <string_view>

struct SMemoryStatus {
    std::uint64_t availablePhysical = 0;  // bytes: MemAvailable
    std::uint64_t availableVirtual = 0;   // bytes: MemAvailable + SwapFree
};

class IMemoryStatusProbe {
public:
    virtual ~IMemoryStatusProbe() = default;
    // False when the status cannot be read; the status is then left as it was.
    virtual bool Read(SMemoryStatus& status) = 0;
};

// Parses the text of /proc/meminfo ("Name:   <number> kB" lines). False when MemAvailable is
// missing or a needed number is malformed; a missing SwapFree counts as 0.
bool ParseMemInfo(std::string_view text, SMemoryStatus& status);

// The probe reading /proc/meminfo of this machine; one object for the whole process, which keeps the
// file open and its buffer between readings. Safe to call from several threads.
IMemoryStatusProbe& SystemMemoryStatus();
