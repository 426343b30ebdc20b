// Test support: a local socket that listens at a path or under an abstract name (a leading NUL byte),
// or a TCP socket on the loopback, made as a given user (the listener's owner is whoever made the
// socket), and what reached it: the connections, and (local) whether any of them sent a byte. Every
// user may connect to it. Shared by the tests of every module.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <string>

class CListeningSocket {
public:
    // `as`: the uid the socket is made as (needs root unless it is this process's own).
    CListeningSocket(const std::string& address, uid_t as = ::geteuid()) : m_address(address) {
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        if (address.empty() || address.size() >= sizeof name.sun_path) {
            return;
        }
        std::copy(address.begin(), address.end(), name.sun_path);
        // The kernel takes the socket's owner from the file system user of the thread that makes it.
        const int previous = ::setfsuid(as);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::setfsuid(static_cast<uid_t>(previous));
        const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
        if (m_fd < 0 ||
            ::bind(m_fd, reinterpret_cast<sockaddr*>(&name),
                   address[0] == '\0' ? length : static_cast<socklen_t>(sizeof name)) != 0 ||
            ::listen(m_fd, 16) != 0) {
            Close();
            return;
        }
        if (address[0] != '\0') {
            ::chmod(address.c_str(), 0777);
            ::lchown(address.c_str(), as, static_cast<gid_t>(-1));
        }
    }
    ~CListeningSocket() {
        Close();
        if (!m_address.empty() && m_address[0] != '\0') {
            ::unlink(m_address.c_str());
        }
    }
    CListeningSocket(const CListeningSocket&) = delete;
    CListeningSocket& operator=(const CListeningSocket&) = delete;

    bool Ok() const { return m_fd >= 0; }

    // The connections made since the last call (each taken and closed), and how many of them sent
    // anything before they were taken.
    struct SReached {
        int connections = 0;
        int spoken = 0;
    };
    SReached Reached() {
        SReached reached;
        for (;;) {
            const int connection = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (connection < 0) {
                return reached;
            }
            ++reached.connections;
            char byte = 0;
            if (::recv(connection, &byte, 1, MSG_DONTWAIT) == 1) {
                ++reached.spoken;
            }
            ::close(connection);
        }
    }

private:
    void Close() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    std::string m_address;
    int m_fd = -1;
};

// Leaves a socket file at `path` that nobody listens on, as a server that ended leaves it: a socket
// bound there and closed. False where it could not be made.
inline bool LeaveSocketFileNobodyListensOn(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return bound;
}

// A TCP socket that listens on the loopback at a port the system chooses, made as a given user (the
// listener's owner is whoever made the socket). Every local client may connect to it.
class CListeningTcpSocket {
public:
    // `as`: the uid the socket is made as (needs root unless it is this process's own).
    explicit CListeningTcpSocket(uid_t as = ::geteuid()) {
        const int previous = ::setfsuid(as);
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::setfsuid(static_cast<uid_t>(previous));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (m_fd >= 0) {
                ::close(m_fd);
            }
            m_fd = -1;
            return;
        }
        m_port = ntohs(address.sin_port);
    }
    ~CListeningTcpSocket() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CListeningTcpSocket(const CListeningTcpSocket&) = delete;
    CListeningTcpSocket& operator=(const CListeningTcpSocket&) = delete;

    bool Ok() const { return m_fd >= 0; }
    // The port it listens on.
    unsigned short Port() const { return m_port; }
    // The connections made since the last call (each taken and closed).
    int Connections() {
        int connections = 0;
        for (int connection = -1; (connection = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            ++connections;
            ::close(connection);
        }
        return connections;
    }

private:
    int m_fd = -1;
    unsigned short m_port = 0;
};
