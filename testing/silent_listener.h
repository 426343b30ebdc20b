// Test support: a TCP listener on 127.0.0.1 that takes connections and never reads or answers them
// (the system completes a connection to a listening socket on its own): a service that hangs after
// the connection. Closed when the object ends.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

class CSilentListener {
public:
    CSilentListener() {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            ::listen(m_socket, 4) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~CSilentListener() {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }
    CSilentListener(const CSilentListener&) = delete;
    CSilentListener& operator=(const CSilentListener&) = delete;

    // The port it listens on; 0 when it could not be set up.
    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};
