// Where the X library connects for a display name: the forms it reads as the same display, the forms
// by which it reaches none, and which addresses are this machine's.
#include "services/x_display.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(XDisplay, ANameIsReadAsTheXLibraryReadsIt) {
    const struct {
        const char* display;
        bool readable;
        const char* socket;   // "" for none
        const char* tcpHost;  // "" for none
        unsigned tcpPort;
    } cases[] = {
        // A local display: its socket, then (without a protocol) TCP to localhost.
        {":141", true, "/tmp/.X11-unix/X141", "localhost", 6141},
        {":141.0", true, "/tmp/.X11-unix/X141", "localhost", 6141},
        // The library's number: leading zeros, a sign and blanks read as the same display; it wraps as
        // an int.
        {":0141", true, "/tmp/.X11-unix/X141", "localhost", 6141},
        {":0141.0", true, "/tmp/.X11-unix/X141", "localhost", 6141},
        {":+141", true, "/tmp/.X11-unix/X141", "localhost", 6141},
        {": 141", true, "/tmp/.X11-unix/X141", "localhost", 6141},
        {":4294967437", true, "/tmp/.X11-unix/X141", "localhost", 6141},
        {":-1", true, "/tmp/.X11-unix/X-1", "localhost", 5999},
        // By the socket alone.
        {"unix:0141", true, "/tmp/.X11-unix/X141", "", 0},
        {"unix/:141", true, "/tmp/.X11-unix/X141", "", 0},
        {"unix/unix:141.1", true, "/tmp/.X11-unix/X141", "", 0},
        // Over TCP.
        {"localhost:35301", true, "", "localhost", 41301},
        {"127.0.0.1:10.0", true, "", "127.0.0.1", 6010},
        {"vm:35301", true, "", "vm", 41301},
        {"tcp/localhost:10", true, "", "localhost", 6010},
        {"inet6/[::1]:3", true, "", "[::1]", 6003},
        {"203.0.113.5:0", true, "", "203.0.113.5", 6000},
        // No display the library reaches: a protocol it does not know for the host, or none for TCP
        // without a host; names it does not read.
        {"localhost/unix:141", false, "", "", 0},
        {"tcp/:5", false, "", "", 0},
        {"local/:5", false, "", "", 0},
        {"/tmp/x:0", false, "", "", 0},
        {":1.x", false, "", "", 0},
        {":0x10", false, "", "", 0},
        {"host:", false, "", "", 0},
        {":", false, "", "", 0},
        {"", false, "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("DISPLAY=") + c.display);
        const x_display::SRoute route = x_display::RouteOf(c.display);
        EXPECT_EQ(route.readable, c.readable);
        EXPECT_EQ(route.socket, c.socket);
        EXPECT_EQ(route.tcpHost, c.tcpHost);
        EXPECT_EQ(route.tcpPort, c.tcpPort);
    }
}

TEST(XDisplay, TheLoopbackAndEveryAddressAreThisMachines) {
    const struct {
        const char* host;
        bool thisMachines;
    } cases[] = {
        {"127.0.0.1", true}, {"127.0.0.2", true}, {"0.0.0.0", true},      {"[::1]", true},
        {"::1", true},       {"localhost", true}, {"203.0.113.5", false}, {"[2001:db8::5]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        const std::vector<sockaddr_storage> addresses = x_display::AddressesOf(c.host, 6010);
        ASSERT_FALSE(addresses.empty());
        for (const sockaddr_storage& address : addresses) {
            EXPECT_EQ(x_display::IsThisMachines(address), c.thisMachines);
            const in_port_t port = address.ss_family == AF_INET
                                       ? reinterpret_cast<const sockaddr_in&>(address).sin_port
                                       : reinterpret_cast<const sockaddr_in6&>(address).sin6_port;
            EXPECT_EQ(ntohs(port), 6010);
        }
    }
    EXPECT_TRUE(x_display::AddressesOf("[localhost]", 6010).empty()) << "brackets hold an address";
}

}  // namespace
