// A file descriptor closed with its owner.
#pragma once

#include <unistd.h>

#include <utility>

namespace run_test {

// Holds one file descriptor, or -1 for none, and closes it when Reset or a move assignment
// replaces it and when the holder is destroyed. A move hands the descriptor over and leaves the
// source at -1, so only one holder closes it.
class COwnedFd {
public:
    COwnedFd() = default;
    explicit COwnedFd(int fd) : m_fd(fd) {}
    COwnedFd(COwnedFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    COwnedFd& operator=(COwnedFd&& other) noexcept {
        if (this != &other) {
            Reset(std::exchange(other.m_fd, -1));
        }
        return *this;
    }
    COwnedFd(const COwnedFd&) = delete;
    COwnedFd& operator=(const COwnedFd&) = delete;
    ~COwnedFd() { Reset(-1); }

    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    void Reset(int fd) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

}  // namespace run_test
