#include "platform/paths/listener_owner.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>

namespace paths {

namespace {

// A machine has some thousand local sockets; an answer beyond this is no answer to trust.
constexpr std::size_t kMaxAnswerBytes = std::size_t{64} << 20;
constexpr int kDumpAttempts = 3;

// Closes the descriptor when the scope ends.
class CDescriptor {
public:
    explicit CDescriptor(int fd) : m_fd(fd) {}
    ~CDescriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Adds the listener one answer message describes; false when the message is no such description.
bool AddListener(const nlmsghdr& header, std::map<std::string, uid_t>& listeners) {
    if (header.nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) {
        return false;
    }
    const auto* message = static_cast<const unix_diag_msg*>(NLMSG_DATA(&header));
    std::optional<std::string> name;
    std::optional<uid_t> owner;
    // The attributes follow the message, each aligned as RTA_ALIGN says.
    const auto* bytes = reinterpret_cast<const unsigned char*>(message + 1);
    std::size_t left = header.nlmsg_len - NLMSG_LENGTH(sizeof(unix_diag_msg));
    while (left >= sizeof(rtattr)) {
        rtattr attribute{};
        std::memcpy(&attribute, bytes, sizeof attribute);
        if (attribute.rta_len < sizeof(rtattr) || attribute.rta_len > left) {
            break;
        }
        const unsigned char* data = bytes + RTA_LENGTH(0);
        const std::size_t size = attribute.rta_len - RTA_LENGTH(0);
        if (attribute.rta_type == UNIX_DIAG_NAME) {
            name.emplace(reinterpret_cast<const char*>(data), size);
            // A path is given with its terminating NUL; an abstract name begins with one.
            while (name->size() > 1 && (*name)[0] != '\0' && name->back() == '\0') {
                name->pop_back();
            }
        } else if (attribute.rta_type == UNIX_DIAG_UID && size == sizeof(uid_t)) {
            uid_t uid = 0;
            std::memcpy(&uid, data, sizeof uid);
            owner = uid;
        }
        const std::size_t step = std::min<std::size_t>(RTA_ALIGN(attribute.rta_len), left);
        bytes += step;
        left -= step;
    }
    if (name && !name->empty() && owner) {
        listeners[*name] = *owner;
    }
    return true;
}

// Adds the TCP listener one answer message describes; false when the message is no such description.
bool AddTcpListener(const nlmsghdr& header, std::vector<STcpListener>& listeners) {
    if (header.nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
        return false;
    }
    inet_diag_msg message{};
    std::memcpy(&message, NLMSG_DATA(&header), sizeof message);
    STcpListener listener;
    listener.family = message.idiag_family;
    // An IPv4 address is the first of the four words.
    std::memcpy(listener.address.data(), message.id.idiag_src,
                listener.family == AF_INET ? 4 : listener.address.size());
    listener.port = ntohs(message.id.idiag_sport);
    listener.owner = message.idiag_uid;
    listeners.push_back(listener);
    return true;
}

// One dump of the kernel's list that `question` asks for, each answer message given to `add` (false
// for a message that is no answer to it); false when the dump failed.
template <typename Question>
bool AskTheKernel(const Question& question, const std::function<bool(const nlmsghdr&)>& add) {
    const CDescriptor diag(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (diag.Get() < 0) {
        return false;
    }
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(diag.Get(), &question, sizeof question, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(sizeof question)) {
        return false;
    }
    std::vector<char> buffer(std::size_t{1} << 16);
    std::size_t answered = 0;
    for (;;) {
        const ssize_t got = ::recv(diag.Get(), buffer.data(), buffer.size(), 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || (answered += static_cast<std::size_t>(got)) > kMaxAnswerBytes) {
            return false;
        }
        const char* at = buffer.data();
        std::size_t left = static_cast<std::size_t>(got);
        while (left >= sizeof(nlmsghdr)) {
            nlmsghdr header{};
            std::memcpy(&header, at, sizeof header);
            if (header.nlmsg_len < sizeof(nlmsghdr) || header.nlmsg_len > left) {
                return false;
            }
            if (header.nlmsg_type == NLMSG_DONE) {
                return true;
            }
            // An error (no such family in the kernel), or an answer that is no list of sockets.
            if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY || !add(*reinterpret_cast<const nlmsghdr*>(at))) {
                return false;
            }
            const std::size_t step = std::min<std::size_t>(NLMSG_ALIGN(header.nlmsg_len), left);
            at += step;
            left -= step;
        }
    }
}

}  // namespace

std::optional<std::map<std::string, uid_t>> LocalListeners() {
    struct {
        nlmsghdr header;
        unix_diag_req request;
    } question{};
    question.header.nlmsg_len = static_cast<__u32>(sizeof question);
    question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    question.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    question.request.sdiag_family = AF_UNIX;
    question.request.udiag_states = 1U << TCP_LISTEN;
    question.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    // A dump the kernel breaks off while sockets come and go is asked again, a few times.
    for (int attempt = 0; attempt < kDumpAttempts; ++attempt) {
        std::map<std::string, uid_t> listeners;
        if (AskTheKernel(question,
                         [&listeners](const nlmsghdr& header) { return AddListener(header, listeners); })) {
            return listeners;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<STcpListener>> LocalTcpListeners() {
    std::vector<STcpListener> listeners;
    for (const int family : {AF_INET, AF_INET6}) {
        struct {
            nlmsghdr header;
            inet_diag_req_v2 request;
        } question{};
        question.header.nlmsg_len = static_cast<__u32>(sizeof question);
        question.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
        question.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        question.request.sdiag_family = static_cast<__u8>(family);
        question.request.sdiag_protocol = IPPROTO_TCP;
        question.request.idiag_states = 1U << TCP_LISTEN;
        bool answered = false;
        for (int attempt = 0; attempt < kDumpAttempts && !answered; ++attempt) {
            std::vector<STcpListener> ofFamily;
            answered = AskTheKernel(
                question, [&ofFamily](const nlmsghdr& header) { return AddTcpListener(header, ofFamily); });
            if (answered) {
                listeners.insert(listeners.end(), ofFamily.begin(), ofFamily.end());
            }
        }
        if (!answered) {
            return std::nullopt;
        }
    }
    return listeners;
}

}  // namespace paths
