// Where the X library connects for a display name (DISPLAY): the name read as the library reads it
// (its own parser gives the host, the number and the screen; "<protocol>/" before the last "/"), and
// the sockets it then tries, in its order. A local display ("[unix]:<n>", "unix/[unix]:<n>") is tried
// under the abstract name "/tmp/.X11-unix/X<n>" and then as that file; ":<n>" without a protocol then
// also over TCP to localhost. A display on a host ("<host>:<n>", "tcp/<host>:<n>", "inet6/...") is
// reached over TCP at port 6000 + <n>. The number is the library's: "0141", "+141" and " 141" read as
// 141, and it wraps as the library's int does.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace x_display {

// The sockets the X library tries for a display name.
struct SRoute {
    bool readable = false;      // false: the library reads no display there, or reaches none by it
    std::string socket;         // "/tmp/.X11-unix/X<n>": its abstract name, then the file; "" for none
    std::string tcpHost;        // the host reached over TCP ("localhost" after the socket for ":<n>"); ""
                                // for none
    std::uint16_t tcpPort = 0;  // 6000 + <n>
    int number = 0;             // the display's number, as the library reads it
};

// The route for `display`; not readable for a name the library reads no display from (":1.x", "host:"),
// one by which it connects nowhere (a protocol other than unix, tcp, inet and inet6) or one this program
// does not follow (a socket's path).
SRoute RouteOf(std::string_view display);

// The addresses the X library tries for `host` at `port`, in its order (the system's resolver, a host
// in brackets as an IPv6 address); none when the name resolves to nothing. The variables that point
// the resolver at files of their own (HOSTALIASES and the like) are left out of the question.
std::vector<sockaddr_storage> AddressesOf(const std::string& host, std::uint16_t port);

// True for an address of this machine: the loopback's, or one of its interfaces'.
bool IsThisMachines(const sockaddr_storage& address);

}  // namespace x_display
