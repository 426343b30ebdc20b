/*
 * Reads an X display name the way the xcb library parses it and turns it into the Unix socket
 * path, TCP host and port the library would try. It also resolves a TCP host into socket
 * addresses, with the resolver's environment variables removed for the lookup, and tells whether
 * an address belongs to this machine. RouteOf's tcpHost and tcpPort have the form AddressesOf
 * takes, and AddressesOf's results the form IsThisMachines takes.
 */
#include "services/x_display.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>

namespace x_display {

namespace {

// The X library's first TCP port, of display 0.
constexpr unsigned kFirstTcpPort = 6000;
// Where the sockets of the local displays are, by number.
constexpr std::string_view kSocketFolder = "/tmp/.X11-unix/X";
// The protocols by which the X library reaches a display on a host.
constexpr std::string_view kTcpProtocols[] = {"tcp", "inet", "inet6"};
// The variables that point the resolver at files and settings of their own.
constexpr const char* kResolverVariables[] = {"HOSTALIASES", "LOCALDOMAIN", "RES_OPTIONS"};

// Leaves the resolver's variables out of the environment while it lives.
class CWithoutResolverVariables {
public:
    // Each variable that is set is saved in the slot of the same index before it is unset, so that
    // the destructor restores exactly those.
    CWithoutResolverVariables() {
        for (std::size_t i = 0; i < std::size(kResolverVariables); ++i) {
            if (const char* value = std::getenv(kResolverVariables[i])) {
                m_values[i] = value;
                ::unsetenv(kResolverVariables[i]);
            }
        }
    }
    // Only variables that were set at construction are written back, overwriting any current
    // value; one that was unset then is left as it is now.
    ~CWithoutResolverVariables() {
        for (std::size_t i = 0; i < std::size(kResolverVariables); ++i) {
            if (m_values[i]) {
                ::setenv(kResolverVariables[i], m_values[i]->c_str(), 1);
            }
        }
    }
    CWithoutResolverVariables(const CWithoutResolverVariables&) = delete;
    CWithoutResolverVariables& operator=(const CWithoutResolverVariables&) = delete;

private:
    // One slot per entry of kResolverVariables, by index; nullopt for a variable that was not set.
    std::array<std::optional<std::string>, std::size(kResolverVariables)> m_values;
};

bool IsLoopbackOrAny(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) {
        const std::uint32_t ip = ntohl(reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr);
        return (ip >> 24) == 127 || ip == 0;  // a connection to 0.0.0.0 reaches this machine too
    }
    if (address.ss_family == AF_INET6) {
        const in6_addr& ip = reinterpret_cast<const sockaddr_in6&>(address).sin6_addr;
        // Bytes 12 to 15 of a mapped address hold its IPv4 address, so they are checked as in the
        // IPv4 case.
        if (IN6_IS_ADDR_V4MAPPED(&ip)) {
            return ip.s6_addr[12] == 127 ||
                   (ip.s6_addr[12] | ip.s6_addr[13] | ip.s6_addr[14] | ip.s6_addr[15]) == 0;
        }
        return IN6_IS_ADDR_LOOPBACK(&ip) || IN6_IS_ADDR_UNSPECIFIED(&ip);
    }
    return false;
}

bool SameHost(const sockaddr_storage& address, const sockaddr& other) {
    if (address.ss_family != other.sa_family) {
        return false;
    }
    if (other.sa_family == AF_INET) {
        return reinterpret_cast<const sockaddr_in&>(address).sin_addr.s_addr ==
               reinterpret_cast<const sockaddr_in&>(other).sin_addr.s_addr;
    }
    return other.sa_family == AF_INET6 &&
           std::memcmp(&reinterpret_cast<const sockaddr_in6&>(address).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(other).sin6_addr, sizeof(in6_addr)) == 0;
}

}  // namespace

SRoute RouteOf(std::string_view display) {
    SRoute route;
    // The library reads an empty name as DISPLAY's value: no name of its own.
    if (display.empty()) {
        return route;
    }
    const std::string name(display);
    char* parsedHost = nullptr;
    int number = 0;
    int screen = 0;
    // A return of 0 means the library reads no display here, for example from "host:".
    if (xcb_parse_display(name.c_str(), &parsedHost, &number, &screen) == 0) {
        return route;
    }
    // The host is copied before it is freed, because the library allocates it for the caller.
    const std::string host = parsedHost != nullptr ? parsedHost : "";
    std::free(parsedHost);
    // A later library may take a socket's path for a display: not a form followed here.
    if (!host.empty() && host[0] == '/') {
        return route;
    }
    // The protocol is the text before the last '/': "tcp/host:0" gives "tcp", and a name without a
    // slash has none.
    const std::size_t slash = name.rfind('/');
    const std::optional<std::string> protocol =
        slash == std::string::npos ? std::nullopt : std::optional<std::string>(name.substr(0, slash));
    route.number = number;
    // For ":1" the port is 6001; the cast cuts the sum to 16 bits.
    const auto port = static_cast<std::uint16_t>(kFirstTcpPort + static_cast<unsigned>(number));
    // A nullopt protocol compares unequal to "unix", so "host:0" and "tcp/host:0" both take this
    // TCP branch.
    if (protocol != "unix" && !host.empty() && host != "unix") {
        if (protocol && std::find(std::begin(kTcpProtocols), std::end(kTcpProtocols), *protocol) ==
                            std::end(kTcpProtocols)) {
            return route;
        }
        route.readable = true;
        route.tcpHost = host;
        route.tcpPort = port;
        return route;
    }
    // Here the host is empty or "unix", or the protocol is "unix"; any other protocol, such as
    // "tcp/:0", gives no route.
    if (protocol && protocol != "unix") {
        return route;
    }
    route.readable = true;
    route.socket = std::string(kSocketFolder) + std::to_string(number);
    // Only the bare ":<n>" form also gets the TCP fallback to localhost; "unix:3" and "unix/:3" do
    // not.
    if (!protocol && host.empty()) {
        route.tcpHost = "localhost";
        route.tcpPort = port;
    }
    return route;
}

std::vector<sockaddr_storage> AddressesOf(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICSERV;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    std::string name = host;
    // "[::1]" becomes "::1" and is accepted only as a numeric IPv6 address, so a bracketed host
    // name fails the lookup.
    if (name.size() > 1 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
        hints.ai_flags |= AI_NUMERICHOST;
        hints.ai_family = AF_INET6;
    }
    addrinfo* found = nullptr;
    {
        // The variables are removed only for the duration of this block, and they are restored on
        // the failing return too.
        const CWithoutResolverVariables resolver;
        if (::getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
            return {};
        }
    }
    // Frees the result list on every return that follows a successful lookup.
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> results(found, ::freeaddrinfo);
    std::vector<sockaddr_storage> addresses;
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
        // Keeps only the IPv4 and IPv6 entries that fit in sockaddr_storage, in the resolver's
        // order.
        if (at->ai_addrlen <= sizeof(sockaddr_storage) &&
            (at->ai_family == AF_INET || at->ai_family == AF_INET6)) {
            sockaddr_storage address{};
            std::memcpy(&address, at->ai_addr, at->ai_addrlen);
            addresses.push_back(address);
        }
    }
    return addresses;
}

bool IsThisMachines(const sockaddr_storage& address) {
    // Loopback and wildcard addresses need no interface lookup; if getifaddrs fails, the result is
    // false.
    if (IsLoopbackOrAny(address)) {
        return true;
    }
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) {
        return false;
    }
    bool ours = false;
    // Stops at the first interface whose address matches; interfaces without an address are
    // skipped.
    for (const ifaddrs* at = interfaces; at != nullptr && !ours; at = at->ifa_next) {
        ours = at->ifa_addr != nullptr && SameHost(address, *at->ifa_addr);
    }
    ::freeifaddrs(interfaces);
    return ours;
}

}  // namespace x_display
