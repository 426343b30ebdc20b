// Who listens on a local socket address: the user a listening socket of this machine (of this
// network namespace) belongs to, found by asking the kernel for its list of local sockets (sock_diag),
// without connecting to any of them. A socket in the file system has a file whose owner can be looked
// at; a socket under an abstract name ("unix:abstract=", and the abstract twin of an X display's or a
// session manager's socket, which the X libraries try first) has none, and anybody may take a name
// that is free: only its listener tells whose it is.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

namespace paths {

// The listening local sockets by their address: an abstract name with its leading NUL byte, a path as
// bound; each with the user it belongs to. Nothing when the kernel cannot be asked.
std::optional<std::map<std::string, uid_t>> LocalListeners();

}  // namespace paths
