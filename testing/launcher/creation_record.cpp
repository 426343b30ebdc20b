#include "testing/launcher/creation_record.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <system_error>

#include "testing/launcher/caller.h"
#include "testing/launcher/creation_calls.h"
#include "testing/process_file.h"

namespace fs = std::filesystem;

namespace run_test {
namespace {

// The system's folders for sockets in /tmp, which X servers and other desktop programs make where they
// are missing and leave: made by a test, they are not its leftovers, but what it makes in them is.
constexpr const char* kSocketsFolders[] = {"/tmp/.X11-unix", "/tmp/.ICE-unix"};

// Entries noted at most for what a test moves into a shared folder with a folder of its own.
constexpr std::size_t kMostMovedIn = 100000;

// Where the notes keep what the test made at one place of an exchange while the other moves: a path
// no entry has.
const std::string kBetween = "\t";

// SIGUSR1 ends the answering thread's wait for a call, so that it looks whether to stop.
void Woken(int) {}

std::string Canonical(const fs::path& folder) {
    std::error_code failed;
    const fs::path canonical = fs::weakly_canonical(folder, failed);
    return (failed ? folder : canonical).lexically_normal().string();
}

bool Inside(const std::string& path, const std::string& folder) {
    return path == folder ||
           (path.starts_with(folder) && path.size() > folder.size() && path[folder.size()] == '/');
}

std::string WithoutTrailingSlashes(std::string name) {
    while (name.size() > 1 && name.ends_with('/')) {
        name.pop_back();
    }
    return name;
}

// The path of the entry at `place`.
std::string EntryPath(const SPlace& place) {
    const std::string name = WithoutTrailingSlashes(place.name);
    return place.folderPath == "/" ? "/" + name : place.folderPath + "/" + name;
}

// "mkdir by 1234 sh -c ...": a call the launcher could not follow, for a message.
std::string Described(EMaking making, const CCaller& caller) {
    static constexpr const char* kNames[] = {"open", "mkdir", "mknod", "symlink", "link", "rename", "bind"};
    std::string command =
        test_process::ReadProcessFile("/proc/" + std::to_string(caller.Thread()) + "/cmdline").substr(0, 200);
    std::replace(command.begin(), command.end(), '\0', ' ');
    while (command.ends_with(' ')) {
        command.pop_back();
    }
    return std::string(kNames[static_cast<int>(making)]) + " by " + std::to_string(caller.Thread()) + " " +
           command;
}

// Opens `name` in `folder` as an open with `flags` (O_CREAT among them) and `mode` opens it, with this
// thread's umask: the descriptor, or -errno. `made`: it made the file; `itself`: the entry there is not
// a file (a pipe, which could hold this thread until a writer comes), for the call to open itself.
int OpenAsTheCall(int folder, const std::string& name, int flags, mode_t mode, bool& made, bool& itself) {
    made = false;
    itself = false;
    const int ours = flags | O_CLOEXEC;  // this process's descriptor only
    if ((flags & O_EXCL) != 0) {
        const int fd = ::openat(folder, name.c_str(), ours, mode);
        made = fd >= 0;
        return fd >= 0 ? fd : -errno;
    }
    // Made only where nothing was there: whether it made the file is known so.
    for (int tries = 0; tries < 8; ++tries) {
        int fd = ::openat(folder, name.c_str(), ours | O_EXCL, mode);
        if (fd >= 0) {
            made = true;
            return fd;
        }
        if (errno != EEXIST) {
            return -errno;
        }
        struct stat info {};
        if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                continue;  // gone meanwhile
            }
            return -errno;
        }
        if (!S_ISREG(info.st_mode)) {
            break;
        }
        fd = ::openat(folder, name.c_str(), ours & ~O_CREAT, 0);
        if (fd >= 0 || errno != ENOENT) {
            return fd >= 0 ? fd : -errno;
        }
    }
    itself = true;
    return -1;
}

}  // namespace

CCreationRecord::CCreationRecord(const std::vector<fs::path>& shared, const std::vector<fs::path>& fresh,
                                 const std::vector<fs::path>& own, const fs::path& notes)
    : m_notes(notes) {
    for (const fs::path& folder : shared) {
        m_shared.push_back(Canonical(folder));
    }
    for (const fs::path& folder : fresh) {
        m_fresh.push_back(folder.lexically_normal().string());
        m_fresh.push_back(Canonical(folder));
        m_own.push_back(Canonical(folder));
    }
    for (const fs::path& folder : own) {
        m_own.push_back(Canonical(folder));
    }
}

CCreationRecord::~CCreationRecord() {
    Stop();
    if (m_listener >= 0) {
        ::close(m_listener);
    }
}

std::vector<fs::path> CCreationRecord::SharedFolders(const fs::path& given) {
    return {given, "/tmp", "/var/tmp", "/dev/shm"};
}

void CCreationRecord::Install(int socket) {
    const std::vector<sock_filter> filter = CreationFilter();
    const sock_fprog program{static_cast<unsigned short>(filter.size()),
                             const_cast<sock_filter*>(filter.data())};
    int listener = -1;
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0) {
        // A call the launcher has taken waits for its answer; only SIGKILL ends the wait. Not on kernels
        // before 5.19, which then interrupt it as any wait.
        listener = static_cast<int>(
            ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER,
                      SECCOMP_FILTER_FLAG_NEW_LISTENER | SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV, &program));
        if (listener < 0 && errno == EINVAL) {
            listener = static_cast<int>(
                ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
        }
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
    if (header == nullptr || header->cmsg_type != SCM_RIGHTS) {
        why = std::string("no seccomp listener for the program's calls: ") +
              (got == 1 ? std::strerror(error) : "the process that runs it ended");
        return false;
    }
    std::memcpy(&m_listener, CMSG_DATA(header), sizeof m_listener);
    // The answering thread alone takes SIGUSR1 (Stop).
    struct sigaction woken {};
    woken.sa_handler = Woken;
    ::sigaction(SIGUSR1, &woken, nullptr);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, nullptr);
    m_answering = ::pthread_create(
                      &m_thread, nullptr,
                      [](void* record) -> void* {
                          static_cast<CCreationRecord*>(record)->Answer();
                          return nullptr;
                      },
                      this) == 0;
    if (!m_answering) {
        why = "no thread to answer the program's calls";
    }
    return m_answering;
}

void CCreationRecord::Stop() {
    if (!m_answering) {
        return;
    }
    m_stop = true;
    while (!m_stopped) {
        ::pthread_kill(m_thread, SIGUSR1);
        ::usleep(1000);
    }
    ::pthread_join(m_thread, nullptr);
    m_answering = false;
}

void CCreationRecord::Answer() {
    // A working folder and a umask of this thread's own, set for each call it makes for a caller.
    ::unshare(CLONE_FS);
    sigset_t woken;
    sigemptyset(&woken);
    sigaddset(&woken, SIGUSR1);
    ::pthread_sigmask(SIG_UNBLOCK, &woken, nullptr);
    seccomp_notif_sizes sizes{};
    ::syscall(__NR_seccomp, SECCOMP_GET_NOTIF_SIZES, 0, &sizes);
    std::vector<char> buffer(std::max<std::size_t>(sizes.seccomp_notif, sizeof(seccomp_notif)));
    auto* request = reinterpret_cast<seccomp_notif*>(buffer.data());
    while (!m_stop) {
        std::fill(buffer.begin(), buffer.end(), 0);
        if (::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_RECV, request) == 0) {
            Take(*request);
        } else if (errno != EINTR && errno != ENOENT) {
            break;
        }
    }
    m_stopped = true;
}

bool CCreationRecord::Continue(std::uint64_t id) {
    seccomp_notif_resp answer{};
    answer.id = id;
    answer.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
    return ::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_SEND, &answer) == 0;
}

bool CCreationRecord::Reply(std::uint64_t id, long long value, int error) {
    seccomp_notif_resp answer{};
    answer.id = id;
    answer.val = error == 0 ? value : 0;
    answer.error = -error;
    return ::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_SEND, &answer) == 0;
}

bool CCreationRecord::InShared(const std::string& path) const {
    return std::any_of(m_shared.begin(), m_shared.end(),
                       [&path](const std::string& s) { return Inside(path, s); });
}

bool CCreationRecord::SurelyInFresh(const std::string& path) const {
    const std::string ended = path + "/";
    if (!path.starts_with('/') || ended.find("/./") != std::string::npos ||
        ended.find("/../") != std::string::npos) {
        return false;
    }
    for (const std::string& fresh : m_fresh) {
        if (path.size() > fresh.size() && Inside(path, fresh)) {
            const std::string below = path.substr(fresh.size() + 1);
            return std::none_of(m_linksInFresh.begin(), m_linksInFresh.end(),
                                [&below](const std::string& link) { return Inside(below, link); });
        }
    }
    return false;
}

void CCreationRecord::NoteLinkInOwn(const CCaller& caller, const SCall& call, const SPlace& place,
                                    const std::optional<std::string>& existing) {
    bool link = call.making == EMaking::kSymlink;
    if (!link && existing) {
        SPlace from;
        struct stat info {};
        link = caller.Place(call.existing.folder, *existing, false, from) != 0 ||
               ::fstatat(from.folder.Get(), WithoutTrailingSlashes(from.name).c_str(), &info,
                         AT_SYMLINK_NOFOLLOW) != 0 ||
               S_ISLNK(info.st_mode) || S_ISDIR(info.st_mode);
    }
    const std::string entry = EntryPath(place);
    for (const std::string& fresh : m_fresh) {
        if (link && entry.size() > fresh.size() && Inside(entry, fresh)) {
            m_linksInFresh.push_back(entry.substr(fresh.size() + 1));
        }
    }
}

std::string CCreationRecord::Recorded(const SPlace& place) const {
    const std::string entry = EntryPath(place);
    const bool shared = std::any_of(m_shared.begin(), m_shared.end(), [&entry](const std::string& s) {
        return entry != s && Inside(entry, s);
    });
    const bool own =
        std::any_of(m_own.begin(), m_own.end(), [&entry](const std::string& o) { return Inside(entry, o); });
    const bool sockets = std::any_of(std::begin(kSocketsFolders), std::end(kSocketsFolders),
                                     [&entry](const char* folder) { return entry == folder; });
    return shared && !own && !sockets ? entry : std::string();
}

void CCreationRecord::Take(const seccomp_notif& request) {
    SCall call;
    if (!DecodeCall(request.data, call)) {
        Continue(request.id);
        return;
    }
    const CCaller caller(static_cast<pid_t>(request.pid));
    bool denied = false;
    std::optional<std::string> path;
    std::string text;  // a symlink's text, or a bind's address as the call gives it
    if (call.making == EMaking::kBind) {
        text = caller.Bytes(call.address, std::min<std::uint64_t>(call.addressSize, sizeof(sockaddr_un)));
        constexpr std::size_t kPath = offsetof(sockaddr_un, sun_path);
        sa_family_t family = 0;
        if (text.size() > kPath) {
            std::memcpy(&family, text.data(), sizeof family);
        }
        if (family != AF_UNIX || text.size() <= kPath || text[kPath] == '\0') {
            Continue(request.id);  // no path: an abstract address, one the kernel picks, another family
            return;
        }
        path = text.substr(kPath, text.find('\0', kPath) - kPath);
    } else {
        path = caller.Text(call.made.address, denied);
    }
    if (call.making == EMaking::kOpen && call.how != 0) {
        // openat2: the flags and the mode are in open_how; a resolution of its own is not followed.
        const std::string how =
            caller.Bytes(call.how, std::min<std::uint64_t>(call.howSize, sizeof(open_how)));
        open_how given{};
        std::memcpy(&given, how.data(), std::min(how.size(), sizeof given));
        call.flags = given.flags;
        call.mode = given.mode;
        if (given.resolve != 0 && (given.flags & O_CREAT) != 0) {
            m_notes.Unfollowed(
                path && path->starts_with('/') ? fs::path(*path).lexically_normal().string() : "",
                Described(call.making, caller) + " (openat2 with a resolution of its own)");
            Continue(request.id);
            return;
        }
    }
    if (call.making == EMaking::kOpen && ((call.flags & O_CREAT) == 0 || (call.flags & O_PATH) != 0 ||
                                          (call.flags & O_TMPFILE) == O_TMPFILE)) {
        Continue(request.id);  // makes nothing (O_PATH and O_TMPFILE take no O_CREAT)
        return;
    }
    std::optional<std::string> existing;
    if (path && (call.making == EMaking::kLink || call.making == EMaking::kRename)) {
        existing = caller.Text(call.existing.address, denied);
    }
    if (path && call.making == EMaking::kSymlink) {
        const std::optional<std::string> target = caller.Text(call.target, denied);
        text = target.value_or("");
        path = target ? path : std::nullopt;
    }
    const bool naming =
        call.making == EMaking::kSymlink || call.making == EMaking::kLink || call.making == EMaking::kRename;
    if (path && !naming && SurelyInFresh(*path)) {
        Continue(request.id);
        return;
    }
    if (!path || ((call.making == EMaking::kLink || call.making == EMaking::kRename) && !existing)) {
        // The kernel fails the call as it cannot read it either; a caller whose memory the launcher
        // may not read is named.
        if (denied) {
            m_notes.Unfollowed("", "a call the launcher could not read: " + Described(call.making, caller));
        }
        Continue(request.id);
        return;
    }
    SPlace place;
    const bool followLast = call.making == EMaking::kOpen && (call.flags & (O_EXCL | O_NOFOLLOW)) == 0;
    int error = caller.Place(call.made.folder, *path, followLast, place);
    const std::string entry = error == 0 ? Recorded(place) : std::string();
    mode_t umask = 0;
    if (error == CCaller::kClosed || (!entry.empty() && !caller.MakesAsTheLauncher(umask))) {
        // The launcher cannot make it as the caller would: the call goes on, what it makes is named.
        const std::string named =
            error == 0 ? entry : (path->starts_with('/') ? fs::path(*path).lexically_normal().string() : "");
        if (error == CCaller::kClosed || !named.empty()) {
            m_notes.Unfollowed(named, Described(call.making, caller));
        }
        Continue(request.id);
        return;
    }
    if (error > 0) {
        Reply(request.id, 0, error);  // as the kernel fails it
        return;
    }
    if (entry.empty()) {
        if (naming) {
            NoteLinkInOwn(caller, call, place, existing);
        }
        Continue(request.id);  // not in a shared folder, or in the run's own
        return;
    }
    SPlace from;
    if (existing) {
        if (call.making == EMaking::kLink && (call.flags & AT_EMPTY_PATH) != 0 && existing->empty()) {
            from.folder = caller.Descriptor(call.existing.folder);
            error = from.folder.Valid() ? 0 : EBADF;
        } else {
            const bool follow = call.making == EMaking::kLink && (call.flags & AT_SYMLINK_FOLLOW) != 0;
            error = caller.Place(call.existing.folder, *existing, follow, from);
        }
        if (error != 0) {
            if (error == CCaller::kClosed) {
                m_notes.Unfollowed(entry, Described(call.making, caller));
                Continue(request.id);
            } else {
                Reply(request.id, 0, error);
            }
            return;
        }
    }
    if (::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &request.id) != 0) {
        return;  // the caller is gone: what was read may be another's
    }
    ::umask(umask);
    Make(caller, request.id, call, text, place, existing ? &from : nullptr);
}

void CCreationRecord::Make(const CCaller& caller, std::uint64_t id, const SCall& call,
                           const std::string& text, SPlace& place, SPlace* existing) {
    const std::string entry = EntryPath(place);
    const std::string name = WithoutTrailingSlashes(place.name);
    const int folder = place.folder.Get();
    if (call.making == EMaking::kOpen) {
        bool made = false;
        bool itself = false;
        const int fd = OpenAsTheCall(folder, place.name, static_cast<int>(call.flags),
                                     static_cast<mode_t>(call.mode), made, itself);
        if (itself) {
            Continue(id);
            return;
        }
        if (fd < 0) {
            Reply(id, 0, -fd);
            return;
        }
        if (const auto identity = IdentityOf(fd, ""); made && identity) {
            m_notes.Made(entry, *identity);
        }
        // The caller gets the file as its descriptor, and that as the call's result, at once.
        seccomp_notif_addfd given{};
        given.id = id;
        given.flags = SECCOMP_ADDFD_FLAG_SEND;
        given.srcfd = static_cast<std::uint32_t>(fd);
        given.newfd_flags = static_cast<std::uint32_t>(call.flags & O_CLOEXEC);
        int result = ::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_ADDFD, &given);
        if (result < 0 && errno == EINVAL) {
            // Before Linux 5.14: the descriptor, then the answer.
            given.flags = 0;
            result = ::ioctl(m_listener, SECCOMP_IOCTL_NOTIF_ADDFD, &given);
            if (result >= 0 && !Reply(id, result, 0)) {
                result = -1;
                errno = ENOENT;
            }
        }
        const int failure = errno;
        ::close(fd);
        if (result < 0) {
            // Not given: what was made for it goes (the caller's open, interrupted, may come again).
            if (made && ::unlinkat(folder, name.c_str(), 0) == 0) {
                m_notes.Unmade(entry);
            }
            if (failure != ENOENT) {
                Reply(id, 0, failure);  // EMFILE: no descriptor left, as the call would have said
            }
        }
        return;
    }
    int result = -1;
    std::optional<SIdentity> replaced;
    std::optional<SIdentity> moved;
    std::string movedFrom;
    switch (call.making) {
        case EMaking::kFolder:
            result = ::mkdirat(folder, place.name.c_str(), static_cast<mode_t>(call.mode));
            break;
        case EMaking::kNode:
            result = ::mknodat(folder, place.name.c_str(), static_cast<mode_t>(call.mode),
                               static_cast<dev_t>(call.device));
            break;
        case EMaking::kSymlink:
            result = ::symlinkat(text.c_str(), folder, place.name.c_str());
            break;
        case EMaking::kLink:
            result = ::linkat(existing->folder.Get(), existing->name.c_str(), folder, place.name.c_str(),
                              static_cast<int>(call.flags));
            break;
        case EMaking::kRename:
            replaced = IdentityOf(folder, name);
            moved = IdentityOf(existing->folder.Get(), WithoutTrailingSlashes(existing->name));
            movedFrom = EntryPath(*existing);
            result =
                static_cast<int>(::syscall(SYS_renameat2, existing->folder.Get(), existing->name.c_str(),
                                           folder, place.name.c_str(), static_cast<unsigned>(call.flags)));
            break;
        case EMaking::kBind: {
            COwnedFd socket = caller.Descriptor(call.socket);
            if (!socket.Valid()) {
                Continue(id);  // not a descriptor of the caller's: the call fails as it comes
                return;
            }
            // The address as the call gives it, which the socket then tells as its own, where the kernel
            // finds the same place from this thread's working folder (no link on the way); else its
            // name from its folder.
            COwnedFd from(place.throughLinks || text[offsetof(sockaddr_un, sun_path)] == '/'
                              ? ::dup(folder)
                              : ::open(("/proc/" + std::to_string(caller.Thread()) + "/cwd").c_str(),
                                       O_PATH | O_DIRECTORY | O_CLOEXEC));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            socklen_t size = static_cast<socklen_t>(text.size());
            if (place.throughLinks) {
                std::memcpy(address.sun_path, place.name.data(),
                            std::min(place.name.size(), sizeof address.sun_path - 1));
                size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + place.name.size() + 1);
            } else {
                std::memcpy(&address, text.data(), text.size());
            }
            result = from.Valid() && ::fchdir(from.Get()) == 0
                         ? ::bind(socket.Get(), reinterpret_cast<const sockaddr*>(&address), size)
                         : -1;
            break;
        }
        case EMaking::kOpen:
            break;
    }
    const int error = result == 0 ? 0 : errno;
    // What undoes the call's notes, should its answer find it gone.
    std::function<void()> undoNotes = [this, &entry] { m_notes.Unmade(entry); };
    const auto identity = IdentityOf(folder, name);
    if (result == 0 && call.making != EMaking::kRename && identity) {
        m_notes.Made(entry, *identity);
    } else if (result == 0 && call.making == EMaking::kRename) {
        const bool fromShared = !Recorded(*existing).empty();
        const bool exchanged = (call.flags & RENAME_EXCHANGE) != 0;
        const bool ownMoved = fromShared && moved && m_notes.IsMade(movedFrom, *moved);
        // What was there, and what moved, where either was another's: named, and left as it is.
        const bool replacedOthers = replaced && replaced != moved && !m_notes.IsMade(entry, *replaced);
        const bool movedOthers = fromShared && !ownMoved;
        if (replacedOthers) {
            m_notes.Changed(std::string(exchanged ? "exchanged " : "replaced ") + entry +
                            ", which the test did not make");
        }
        if (movedOthers) {
            m_notes.Changed("moved " + movedFrom + " to " + entry + ", which the test did not make");
        }
        if (replacedOthers || movedOthers) {
            m_notes.Unmade(entry);
            m_notes.Unmade(movedFrom);
            undoNotes = [] {};
        } else if (exchanged) {
            // Both ways at once: what the test made at either place is now at the other.
            const auto swap = [this, &entry, &movedFrom] {
                m_notes.Moved(entry, kBetween);
                m_notes.Moved(movedFrom, entry);
                m_notes.Moved(kBetween, movedFrom);
            };
            swap();
            undoNotes = swap;
        } else if (ownMoved) {
            m_notes.Moved(movedFrom, entry);
            undoNotes = [this, &entry, &movedFrom] { m_notes.Moved(entry, movedFrom); };
        }
        if (!fromShared && !replacedOthers && identity) {
            // From the test's own folders or from elsewhere: the test's, with all it holds.
            MadeWithAllItHolds(entry, *identity);
        }
    }
    if (!Reply(id, 0, error) && result == 0) {
        // The caller is gone, or (before Linux 5.19) a signal interrupted it, and it may call again:
        // what was made for it goes.
        if (call.making == EMaking::kRename) {
            const bool exchanged = (call.flags & RENAME_EXCHANGE) != 0;
            ::syscall(SYS_renameat2, folder, place.name.c_str(), existing->folder.Get(),
                      existing->name.c_str(),
                      static_cast<unsigned>(exchanged ? RENAME_EXCHANGE : RENAME_NOREPLACE));
            undoNotes();
        } else if (::unlinkat(folder, name.c_str(), call.making == EMaking::kFolder ? AT_REMOVEDIR : 0) ==
                   0) {
            undoNotes();
        }
    }
}

void CCreationRecord::MadeWithAllItHolds(const std::string& entry, const SIdentity& identity) {
    m_notes.Made(entry, identity);
    std::error_code failed;
    std::size_t count = 0;
    for (fs::recursive_directory_iterator it(entry, fs::directory_options::skip_permission_denied, failed),
         end;
         !failed && it != end && ++count < kMostMovedIn; it.increment(failed)) {
        if (const auto inside = IdentityOf(AT_FDCWD, it->path().string())) {
            m_notes.Made(it->path().string(), *inside);
        }
    }
}

}  // namespace run_test
