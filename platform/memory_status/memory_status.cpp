#include "platform/memory_status/memory_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kKibibyte = 1024;
constexpr std::size_t kMaxMemInfoBytes = 64 * 1024;  // the file is a few kB; never read more

enum class EField { eFound, eMissing, eMalformed };

// The value of the "name:" line in kB, converted to bytes.
EField FindKibibytes(std::string_view text, std::string_view name, std::uint64_t& bytes) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':') {
            continue;
        }
        std::size_t digits = name.size() + 1;
        while (digits < line.size() && line[digits] == ' ') {
            ++digits;
        }
        std::uint64_t value = 0;
        const char* first = line.data() + digits;
        const char* last = line.data() + line.size();
        const auto [next, error] = std::from_chars(first, last, value);
        if (error != std::errc() || next == first ||
            value > std::numeric_limits<std::uint64_t>::max() / kKibibyte) {
            return EField::eMalformed;
        }
        bytes = value * kKibibyte;
        return EField::eFound;
    }
    return EField::eMissing;
}

// Keeps /proc/meminfo open and its buffer between readings: the envelope drawing asks many times
// a second, and opening the file and allocating the buffer cost more than the kernel's own text.
// The text is read again from offset 0 each time (procfs builds it anew for every read).
class CProcMemInfoProbe final : public IMemoryStatusProbe {
public:
    CProcMemInfoProbe() = default;
    CProcMemInfoProbe(const CProcMemInfoProbe&) = delete;
    CProcMemInfoProbe& operator=(const CProcMemInfoProbe&) = delete;
    ~CProcMemInfoProbe() override {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    bool Read(SMemoryStatus& status) override {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_fd < 0) {
            m_fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
            if (m_fd < 0) {
                return false;
            }
            m_buffer.resize(kMaxMemInfoBytes);
        }
        std::size_t size = 0;
        while (size < m_buffer.size()) {
            const ssize_t got =
                ::pread(m_fd, m_buffer.data() + size, m_buffer.size() - size, static_cast<off_t>(size));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                // Opened afresh at the next reading.
                ::close(m_fd);
                m_fd = -1;
                return false;
            }
            if (got == 0) {
                break;
            }
            size += static_cast<std::size_t>(got);
        }
        return ParseMemInfo(std::string_view(m_buffer.data(), size), status);
    }

private:
    std::mutex m_mutex;          // one process-wide probe; the buffer is shared
    int m_fd = -1;               // /proc/meminfo, or -1 before the first reading and after a failure
    std::vector<char> m_buffer;  // kMaxMemInfoBytes once the file is open
};

}  // namespace

bool ParseMemInfo(std::string_view text, SMemoryStatus& status) {
    std::uint64_t available = 0;
    if (FindKibibytes(text, "MemAvailable", available) != EField::eFound) {
        return false;
    }
    std::uint64_t swapFree = 0;
    if (FindKibibytes(text, "SwapFree", swapFree) == EField::eMalformed) {
        return false;
    }
    status.availablePhysical = available;
    status.availableVirtual = swapFree > std::numeric_limits<std::uint64_t>::max() - available
                                  ? std::numeric_limits<std::uint64_t>::max()
                                  : available + swapFree;
    return true;
}

IMemoryStatusProbe& SystemMemoryStatus() {
    static CProcMemInfoProbe probe;
    return probe;
}
