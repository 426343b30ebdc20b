// Who listens on a local socket address: the user a listening socket of this machine (of this
// network namespace) belongs to, found by asking the kernel for its list of local sockets (sock_diag),
// without connecting to any of them. A socket in the file system has a file whose owner can be looked
// at; a socket under an abstract name ("unix:abstract=", and the abstract twin of an X display's or a
// session manager's socket, which the X libraries try first) has none, and anybody may take a name
// that is free: only its listener tells whose it is. So has a TCP port of this machine: anybody may
// listen on one above 1023 that is free.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace paths {

// The listening local sockets by their address: an abstract name with its leading NUL byte, a path as
// bound; each with the user it belongs to. Nothing when the kernel cannot be asked.
std::optional<std::map<std::string, uid_t>> LocalListeners();

// A listening TCP socket of this machine.
struct STcpListener {
    int family = 0;                           // AF_INET or AF_INET6
    std::array<unsigned char, 16> address{};  // as bound, in network order (4 bytes for AF_INET); all
                                              // zero for every address
    std::uint16_t port = 0;
    uid_t owner = 0;
};

// The listening TCP sockets of this machine, IPv4 and IPv6; nothing when the kernel cannot be asked.
std::optional<std::vector<STcpListener>> LocalTcpListeners();

}  // namespace paths
