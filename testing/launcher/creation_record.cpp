#include "testing/launcher/creation_record.h"

#include <fcntl.h>
#include <limits.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/openat2.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <system_error>

#include "testing/process_file.h"

namespace fs = std::filesystem;
using test_process::ReadProcessFile;

namespace run_test {
namespace {

#if defined(__x86_64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t kArchitecture = AUDIT_ARCH_AARCH64;
#else
#error "the calls that make entries are listed for x86-64 and AArch64"
#endif

constexpr int kWorkingFolder = -1;  // a path relative to the process's working folder

// A call that makes an entry where its path argument names: its number, the argument that holds the
// folder a relative path starts from (kWorkingFolder: the working folder) and the path's argument.
// bind() names the socket's path in its address.
struct SMaking {
    long number;
    int folder;
    std::size_t path;
};

constexpr SMaking kMaking[] = {
#ifdef __NR_creat
    {__NR_creat, kWorkingFolder, 0},
#endif
#ifdef __NR_mkdir
    {__NR_mkdir, kWorkingFolder, 0},
#endif
#ifdef __NR_mknod
    {__NR_mknod, kWorkingFolder, 0},
#endif
#ifdef __NR_symlink
    {__NR_symlink, kWorkingFolder, 1},
#endif
#ifdef __NR_link
    {__NR_link, kWorkingFolder, 1},
#endif
#ifdef __NR_rename
    {__NR_rename, kWorkingFolder, 1},
#endif
    {__NR_mkdirat, 0, 1},
    {__NR_mknodat, 0, 1},
    {__NR_symlinkat, 1, 2},
    {__NR_linkat, 2, 3},
#ifdef __NR_renameat
    {__NR_renameat, 2, 3},
#endif
    {__NR_renameat2, 2, 3},
    {__NR_openat2, 0, 1},            // its flags are in memory: those without O_CREAT are let go unnoted
    {__NR_bind, kWorkingFolder, 1},  // the address
};

// The calls that open, and make only with O_CREAT in their flags argument: handed over only then.
struct SOpening {
    long number;
    int folder;
    std::size_t path;
    std::size_t flags;
};

constexpr SOpening kOpening[] = {
#ifdef __NR_open
    {__NR_open, kWorkingFolder, 0, 1},
#endif
    {__NR_openat, 0, 1, 2},
};

// The filter: the calls above handed to the listener, every other call let run.
std::vector<sock_filter> Filter() {
    std::vector<sock_filter> filter;
    const auto add = [&filter](sock_filter instruction) { filter.push_back(instruction); };
    // Jumps to the two returns at the end are written once their place is known.
    std::vector<std::pair<std::size_t, bool>> toAllow;   // (instruction, on true)
    std::vector<std::pair<std::size_t, bool>> toNotify;  // (instruction, on true)
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    toAllow.emplace_back(filter.size(), false);
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArchitecture, 0, 0));
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    for (const SMaking& making : kMaking) {
        toNotify.emplace_back(filter.size(), true);
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(making.number), 0, 0));
    }
    for (const SOpening& opening : kOpening) {
        // Not this call: past the flags' test. The low half of the flags argument.
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(opening.number), 0, 2));
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS,
                     static_cast<std::uint32_t>(offsetof(seccomp_data, args) + 8 * opening.flags)));
        toNotify.emplace_back(filter.size(), true);
        toAllow.emplace_back(filter.size(), false);
        add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, O_CREAT, 0, 0));
    }
    const std::size_t allow = filter.size();
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    const std::size_t notify = filter.size();
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
    const auto aim = [&filter](const std::vector<std::pair<std::size_t, bool>>& jumps, std::size_t target) {
        for (const auto& [at, onTrue] : jumps) {
            (onTrue ? filter[at].jt : filter[at].jf) = static_cast<std::uint8_t>(target - at - 1);
        }
    };
    aim(toAllow, allow);
    aim(toNotify, notify);
    return filter;
}

// Where a read of a process's memory may end early: a path ends at its NUL; a structure (an address,
// open_how) is read whole, its zero bytes included.
enum class EReadTo { kNul, kSize };

// Up to `size` bytes of the process's memory at `address`, as far as they can be read.
std::string ReadMemory(pid_t process, std::uint64_t address, std::size_t size, EReadTo to) {
    std::string bytes;
    while (bytes.size() < size) {
        // Within one page at a time: the next may not be mapped.
        const std::uint64_t at = address + bytes.size();
        const std::size_t inPage = 4096 - static_cast<std::size_t>(at % 4096);
        char chunk[4096];
        const std::size_t wanted = std::min(inPage, size - bytes.size());
        iovec local{chunk, wanted};
        iovec remote{reinterpret_cast<void*>(at), wanted};
        const ssize_t got = ::process_vm_readv(process, &local, 1, &remote, 1, 0);
        if (got <= 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(got));
        if (to == EReadTo::kNul && std::memchr(chunk, '\0', static_cast<std::size_t>(got)) != nullptr) {
            break;
        }
    }
    return bytes;
}

// The text up to its first NUL; nullopt where none was read (the path could not be read whole).
std::optional<std::string> UpToNul(const std::string& bytes) {
    const std::size_t end = bytes.find('\0');
    return end == std::string::npos ? std::nullopt : std::optional(bytes.substr(0, end));
}

std::string LinkTarget(const std::string& link) {
    char target[PATH_MAX];
    const ssize_t size = ::readlink(link.c_str(), target, sizeof target);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

// The path a call names, made absolute from the folder it starts from; empty when it cannot be told.
fs::path Absolute(pid_t process, const seccomp_data& call, int folder, const std::string& path) {
    if (path.starts_with('/')) {
        return fs::path(path).lexically_normal();
    }
    const int descriptor =
        folder == kWorkingFolder ? AT_FDCWD : static_cast<int>(call.args[static_cast<std::size_t>(folder)]);
    const std::string start =
        LinkTarget("/proc/" + std::to_string(process) +
                   (descriptor == AT_FDCWD ? std::string("/cwd") : "/fd/" + std::to_string(descriptor)));
    return start.starts_with('/') ? (fs::path(start) / path).lexically_normal() : fs::path();
}

// The path that the call is to make an entry at; empty when it makes none (openat2 without O_CREAT, a
// socket without a path) or it cannot be read.
fs::path MadePath(pid_t process, const seccomp_data& call) {
    for (const SOpening& opening : kOpening) {
        if (call.nr == opening.number) {
            const auto path = UpToNul(ReadMemory(process, call.args[opening.path], PATH_MAX, EReadTo::kNul));
            return path ? Absolute(process, call, opening.folder, *path) : fs::path();
        }
    }
    for (const SMaking& making : kMaking) {
        if (call.nr != making.number) {
            continue;
        }
        if (making.number == __NR_bind) {
            const std::string address =
                ReadMemory(process, call.args[1], std::min<std::uint64_t>(call.args[2], sizeof(sockaddr_un)),
                           EReadTo::kSize);
            sa_family_t family = 0;
            if (address.size() > offsetof(sockaddr_un, sun_path)) {
                std::memcpy(&family, address.data(), sizeof family);
            }
            if (family != AF_UNIX || address[offsetof(sockaddr_un, sun_path)] == '\0') {
                return {};  // not a socket with a path (abstract, or another family)
            }
            const std::string path = address.substr(offsetof(sockaddr_un, sun_path));
            return Absolute(process, call, making.folder, path.substr(0, path.find('\0')));
        }
        if (making.number == __NR_openat2) {
            const std::string how = ReadMemory(process, call.args[2], sizeof(open_how), EReadTo::kSize);
            open_how flags{};
            if (how.size() < sizeof flags.flags) {
                return {};
            }
            std::memcpy(&flags.flags, how.data(), sizeof flags.flags);
            if ((flags.flags & O_CREAT) == 0) {
                return {};
            }
        }
        const auto path = UpToNul(ReadMemory(process, call.args[making.path], PATH_MAX, EReadTo::kNul));
        return path ? Absolute(process, call, making.folder, *path) : fs::path();
    }
    return {};
}

bool Inside(const fs::path& path, const fs::path& folder) {
    return path.string().starts_with(folder.string() + "/");
}

}  // namespace

CCreationRecord::CCreationRecord(std::vector<fs::path> shared, std::vector<fs::path> own)
    : m_shared(std::move(shared)), m_own(std::move(own)) {}

CCreationRecord::~CCreationRecord() {
    if (m_listener >= 0) {
        ::close(m_listener);
    }
}

std::vector<fs::path> CCreationRecord::SharedFolders(const fs::path& given) {
    // As the programs name them (the sockets folders, which an X server makes where they are missing,
    // among them), and the one given also as it really is.
    std::vector<fs::path> shared = {given,      "/tmp",           "/var/tmp",
                                    "/dev/shm", "/tmp/.X11-unix", "/tmp/.ICE-unix"};
    std::error_code failed;
    if (const fs::path real = fs::canonical(given, failed); !failed && real != given) {
        shared.push_back(real);
    }
    return shared;
}

void CCreationRecord::Install(int socket) {
    const std::vector<sock_filter> filter = Filter();
    const sock_fprog program{static_cast<unsigned short>(filter.size()),
                             const_cast<sock_filter*>(filter.data())};
    int listener = -1;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
        listener = static_cast<int>(
            ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
    }
    // One byte, the error where there is no listener, with the listener where there is one.
    const char error = static_cast<char>(listener < 0 ? errno : 0);
    iovec byte{const_cast<char*>(&error), 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &byte;
    message.msg_iovlen = 1;
    if (listener >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &listener, sizeof listener);
    }
    ::sendmsg(socket, &message, MSG_NOSIGNAL);
    if (listener >= 0) {
        ::close(listener);
    }
}

bool CCreationRecord::Receive(int socket, std::string& why) {
    char error = 0;
    iovec byte{&error, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr message{};
    message.msg_iov = &byte;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t got = 0;
    while ((got = ::recvmsg(socket, &message, MSG_CMSG_CLOEXEC)) < 0 && errno == EINTR) {
    }
    const cmsghdr* header = got == 1 ? CMSG_FIRSTHDR(&message) : nullptr;
    if (header != nullptr && header->cmsg_type == SCM_RIGHTS) {
        std::memcpy(&m_listener, CMSG_DATA(header), sizeof m_listener);
        return true;
    }
    why = std::string("no seccomp listener for the program's calls: ") +
          (got == 1 ? std::strerror(error) : "the process that runs it ended");
    return false;
}

void CCreationRecord::Answer() {
    seccomp_notif_sizes sizes{};
    if (m_listener < 0 || ::syscall(__NR_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes) != 0) {
        return;
    }
    std::vector<char> request(std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
    std::vector<char> response(std::max<std::size_t>(sizes.seccomp_notif_resp, sizeof(seccomp_notif_resp)));
    for (pollfd waiting{m_listener, POLLIN, 0};
         ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN) != 0;) {
        std::fill(request.begin(), request.end(), 0);
        auto* call = reinterpret_cast<seccomp_notif*>(request.data());
        if (::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_RECV, call) != 0) {
            continue;  // the caller ended meanwhile (a signal), or another took the call
        }
        const fs::path path = MadePath(static_cast<pid_t>(call->pid), call->data);
        // What was read is the caller's own only while the call still waits.
        if (!path.empty() && ::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &call->id) == 0) {
            Note(path, static_cast<pid_t>(call->pid), call->data.nr);
        }
        std::fill(response.begin(), response.end(), 0);
        auto* answer = reinterpret_cast<seccomp_notif_resp*>(response.data());
        answer->id = call->id;
        answer->flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        ::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_SEND, answer);
    }
}

void CCreationRecord::Note(const fs::path& path, pid_t caller, long call) {
    if (std::find(m_shared.begin(), m_shared.end(), path) != m_shared.end() ||
        std::any_of(m_own.begin(), m_own.end(),
                    [&path](const fs::path& own) { return path == own || Inside(path, own); })) {
        return;
    }
    // The entry of the innermost shared folder that holds the path: /tmp/.X11-unix/X5, /tmp/project.
    const fs::path* holder = nullptr;
    for (const fs::path& shared : m_shared) {
        if (Inside(path, shared) && (holder == nullptr || Inside(shared, *holder))) {
            holder = &shared;
        }
    }
    if (holder == nullptr) {
        return;
    }
    const std::string entry = (*holder / *path.lexically_relative(*holder).begin()).string();
    struct stat info {};
    if (std::none_of(m_made.begin(), m_made.end(),
                     [&entry](const SMade& made) { return !made.taken && made.path == entry; }) &&
        ::lstat(entry.c_str(), &info) != 0 && errno == ENOENT) {
        SMade made;
        made.path = entry;
        ::clock_gettime(CLOCK_REALTIME, &made.noted);
        made.caller = caller;
        made.call = call;
        m_made.push_back(made);
    }
}

bool CCreationRecord::TakeMade() {
    // An entry born well before the call was let go came by a rename (kept as not the test's).
    constexpr time_t kSlack = 1;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bool toCome = false;
    std::erase_if(m_made, [&](SMade& made) {
        if (made.taken) {
            return false;
        }
        // Where the caller's thread is, looked at before the entry: a call that ended before the look
        // at the entry has made it by then, or made nothing.
        const std::string inCall = ReadProcessFile("/proc/" + std::to_string(made.caller) + "/syscall");
        struct statx info {};
        if (::statx(AT_FDCWD, made.path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &info) != 0) {
            // Not there: the call is still to run, or it failed, or what it made is gone already (then a
            // later entry of that name is another's). Still to run while its thread waited in that call,
            // or had not run since it was let go (for a second at most).
            const bool waits = inCall.starts_with(std::to_string(made.call) + " ") ||
                               (inCall.starts_with("running") && now.tv_sec - made.noted.tv_sec <= kSlack);
            toCome = toCome || waits;
            return !waits;
        }
        const time_t born = (info.stx_mask & STATX_BTIME) != 0 ? info.stx_btime.tv_sec : now.tv_sec;
        if (born < made.noted.tv_sec - kSlack || info.stx_uid != ::geteuid()) {
            return true;
        }
        made.taken = true;
        made.device = ::makedev(info.stx_dev_major, info.stx_dev_minor);
        made.inode = info.stx_ino;
        made.born = {static_cast<time_t>(info.stx_btime.tv_sec), static_cast<long>(info.stx_btime.tv_nsec)};
        return false;
    });
    return toCome;
}

std::vector<std::string> CCreationRecord::Left() {
    TakeMade();
    std::vector<std::string> left;
    for (const SMade& made : m_made) {
        struct statx info {};
        if (made.taken &&
            ::statx(AT_FDCWD, made.path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &info) == 0 &&
            ::makedev(info.stx_dev_major, info.stx_dev_minor) == made.device && info.stx_ino == made.inode &&
            info.stx_btime.tv_sec == made.born.tv_sec && info.stx_btime.tv_nsec == made.born.tv_nsec) {
            left.push_back(made.path);
        }
    }
    return left;
}

}  // namespace run_test
