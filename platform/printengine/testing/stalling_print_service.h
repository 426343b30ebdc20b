// Test support: a print service that stops answering, as one does that stalls or is being restarted.
// It listens on a local socket of its own (Socket(), for CUPS_SERVER) in front of a print service of
// the test's own (CPrintService::Socket()): the first `forwarded` connections it takes go through to
// that service both ways; every later one it takes and never answers (nor reads). With an answer delay,
// each piece the service sends back reaches the client that much later: a slow service that still
// answers every request; or, with ELate::kBody, what follows the head of an answer comes that much
// after the head, as over a network. Everything ends with the object.
//
//   CStallingPrintService stalling(service.Socket(), 3);
//   ASSERT_EQ(stalling.Error(), "");
//   environment.insert("CUPS_SERVER", QString::fromStdString(stalling.Socket()));
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "testing/temp_folder.h"

namespace printengine::testing {

// What of an answer the delay holds back.
enum class ELate {
    kEveryPiece,
    kBody,  // what follows the head of an answer other than "100 Continue", which goes at once
};

class CStallingPrintService {
public:
    CStallingPrintService(std::string upstream, int forwarded,
                          std::chrono::milliseconds answerDelay = std::chrono::milliseconds(0),
                          ELate late = ELate::kEveryPiece)
        : m_folder(CTempFolder::SocketParent(std::string_view("/stalling.sock").size())),
          m_upstream(std::move(upstream)),
          m_forwarded(forwarded),
          m_answerDelay(answerDelay),
          m_late(late) {
        if (!m_folder.Ok() || ::pipe2(m_stop.data(), O_CLOEXEC) != 0) {
            m_error = "no folder or pipe for the stalling print service";
            return;
        }
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = Address(Socket());
        if (m_listener < 0 ||
            ::bind(m_listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 64) != 0) {
            m_error = std::string("the stalling print service cannot listen: ") + std::strerror(errno);
            return;
        }
        m_thread = std::thread([this] { Run(); });
    }
    ~CStallingPrintService() {
        if (m_thread.joinable()) {
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(m_stop[1], &byte, 1);
            m_thread.join();
        }
        for (const int fd : {m_listener, m_stop[0], m_stop[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    CStallingPrintService(const CStallingPrintService&) = delete;
    CStallingPrintService& operator=(const CStallingPrintService&) = delete;

    // Why it does not run; "" once it listens.
    const std::string& Error() const { return m_error; }
    // The value of CUPS_SERVER that reaches it.
    std::string Socket() const { return (m_folder.Path() / "stalling.sock").string(); }

private:
    struct SRelay {
        int client;
        int service;
    };

    static sockaddr_un Address(const std::string& path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        return address;
    }

    static bool Send(int to, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t wrote = ::send(to, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (wrote <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(wrote));
        }
        return true;
    }

    // Where the body of the piece's first answer other than "100 Continue" begins; npos without one.
    static std::size_t BodyStart(std::string_view piece) {
        for (std::size_t head = 0; head < piece.size();) {
            const std::size_t end = piece.find("\r\n\r\n", head);
            if (end == std::string_view::npos) {
                break;
            }
            if (piece.substr(head, 13) != "HTTP/1.1 100 ") {
                return end + 4;
            }
            head = end + 4;
        }
        return std::string_view::npos;
    }

    // Everything `from` has to give, to `to`; of an answer (from the service), what the delay holds
    // back that much later. False once either side has ended.
    bool Pass(int from, int to, bool answer) const {
        const bool late = answer && m_answerDelay.count() > 0;
        if (late && m_late == ELate::kEveryPiece) {
            std::this_thread::sleep_for(m_answerDelay);
        }
        std::array<char, 64 * 1024> buffer{};
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got <= 0) {
            return false;
        }
        std::string_view piece(buffer.data(), static_cast<std::size_t>(got));
        if (late && m_late == ELate::kBody) {
            const std::size_t body = BodyStart(piece);
            if (body != std::string_view::npos && !Send(to, piece.substr(0, body))) {
                return false;
            }
            piece.remove_prefix(body != std::string_view::npos ? body : 0);
            std::this_thread::sleep_for(m_answerDelay);
        }
        return Send(to, piece);
    }

    void Run() {
        std::vector<SRelay> relays;
        std::vector<int> silent;
        int taken = 0;
        for (;;) {
            std::vector<pollfd> polled = {{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
            for (const SRelay& relay : relays) {
                polled.push_back({relay.client, POLLIN, 0});
                polled.push_back({relay.service, POLLIN, 0});
            }
            if (::poll(polled.data(), polled.size(), -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (polled[0].revents != 0) {
                break;
            }
            std::vector<SRelay> open;
            for (std::size_t i = 0; i < relays.size(); ++i) {
                const pollfd& client = polled[2 + 2 * i];
                const pollfd& service = polled[3 + 2 * i];
                bool alive = true;
                if (client.revents != 0) {
                    alive = Pass(relays[i].client, relays[i].service, false);
                }
                if (alive && service.revents != 0) {
                    alive = Pass(relays[i].service, relays[i].client, true);
                }
                if (alive) {
                    open.push_back(relays[i]);
                } else {
                    ::close(relays[i].client);
                    ::close(relays[i].service);
                }
            }
            relays = std::move(open);
            if ((polled[1].revents & POLLIN) != 0) {
                const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    if (taken++ >= m_forwarded) {
                        silent.push_back(client);
                    } else {
                        const int service = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                        const sockaddr_un address = Address(m_upstream);
                        if (service >= 0 && ::connect(service, reinterpret_cast<const sockaddr*>(&address),
                                                      sizeof address) == 0) {
                            relays.push_back({client, service});
                        } else {
                            ::close(client);
                            if (service >= 0) {
                                ::close(service);
                            }
                        }
                    }
                }
            }
        }
        for (const SRelay& relay : relays) {
            ::close(relay.client);
            ::close(relay.service);
        }
        for (const int fd : silent) {
            ::close(fd);
        }
    }

    CTempFolder m_folder;
    std::string m_upstream;
    int m_forwarded;
    std::chrono::milliseconds m_answerDelay;
    ELate m_late;
    std::string m_error;
    std::array<int, 2> m_stop{-1, -1};
    int m_listener = -1;
    std::thread m_thread;
};

}  // namespace printengine::testing
