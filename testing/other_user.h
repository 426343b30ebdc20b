// Test support: acting as a user other than the one whose files are at stake. Only root can change
// its user (CI runs the tests as root), so a test forks a child that drops to an unprivileged user for
// good and does the work there, while the parent, still root, looks at the files afterwards. As any
// other user there is nobody to change to: such a test skips with WhyNoOtherUser() as its reason.
// The user must reach the test's folders: a test first makes a CReachableTempFolder, whatever
// TMPDIR it was given.
//
//   if (const std::string why = test_users::WhyNoOtherUser(); !why.empty()) GTEST_SKIP() << why;
//   const test_users::CReachableTempFolder reachable;
//   ASSERT_EQ(reachable.Error(), "");
//   CTempFolder folder;
//   const test_users::SUser nobody = test_users::Unprivileged();
//   ASSERT_TRUE(test_users::GiveTo(folder, nobody));
//   EXPECT_EQ(test_users::RunAs(nobody, [&] { return DoTheWork(folder); }), "");
//
// A program started with QProcess drops the same way from its child-process modifier:
//   process.setChildProcessModifier([nobody] { test_users::DropToOrExit(nobody); });
//
// The forked child of RunAs runs only `work`: it must use nothing that another thread of the test
// process might have held locked at the fork (state of its own, files, the settings store it makes).
// Shared by the tests of every module.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "testing/scoped_environment.h"
#include "testing/temp_folder.h"

namespace test_users {

struct SUser {
    uid_t uid = 65534;
    gid_t gid = 65534;
    std::string name = "nobody";
};

// The unprivileged user to act as: "nobody" as the user database knows it, else uid and gid 65534.
inline SUser Unprivileged() {
    SUser user;
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwnam_r("nobody", &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) {
        user.uid = found->pw_uid;
        user.gid = found->pw_gid;
    }
    return user;
}

// True when `user` may pass through every folder from the root down to `folder`.
inline bool CanPassThrough(const std::filesystem::path& folder, const SUser& user) {
    std::filesystem::path path;
    for (const std::filesystem::path& part : folder) {
        path /= part;
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) {
            return false;
        }
        const mode_t search = info.st_uid == user.uid ? S_IXUSR : info.st_gid == user.gid ? S_IXGRP : S_IXOTH;
        if ((info.st_mode & search) == 0) {
            return false;
        }
    }
    return true;
}

// "" when this process can act as another user; else why it cannot, for a skipped test to say.
inline std::string WhyNoOtherUser() {
    if (::geteuid() != 0) {
        return "acting as another user needs root (the tests run as uid " + std::to_string(::geteuid()) +
               "); CI runs them as root";
    }
    return {};
}

// A folder for the folders a whole test program shares, which every user may pass through: the
// temporary folder the program started with (CTempFolder::ProgramParent) when
// test_users::Unprivileged() may pass through it, else a folder made in /tmp (CTempFolder::TmpFolder)
// at the first call and removed with everything in it when the program ends.
inline const std::filesystem::path& ReachableParent() {
    static std::optional<CTempFolder> own;
    static const std::filesystem::path parent = [] {
        const std::filesystem::path& temporary = CTempFolder::ProgramParent();
        if (CanPassThrough(temporary, Unprivileged())) {
            return temporary;
        }
        own.emplace(CTempFolder::TmpFolder());
        if (!own->Ok() || ::chmod(own->Path().c_str(), 0755) != 0) {
            return temporary;
        }
        return own->Path();
    }();
    return parent;
}

// The temporary folder of a test that acts as `user`, for the object's life: the process's temporary
// folder when `user` may pass through it; else (a private TMPDIR, such as one of mktemp -d) a fresh
// folder in /tmp (CTempFolder::TmpFolder) that every user may pass through, which TMPDIR names until
// the object ends and which is then removed with everything in it. Made before the test's other
// folders, so that they go inside.
class CReachableTempFolder {
public:
    explicit CReachableTempFolder(const SUser& user = Unprivileged()) {
        std::error_code error;
        const std::filesystem::path temporary =
            std::filesystem::absolute(std::filesystem::temp_directory_path(error));
        if (!error && CanPassThrough(temporary, user)) {
            return;
        }
        m_folder.emplace(CTempFolder::TmpFolder());
        if (!m_folder->Ok() || ::chmod(m_folder->Path().c_str(), 0755) != 0 ||
            !CanPassThrough(m_folder->Path(), user)) {
            m_error = "no folder that " + user.name +
                      " may pass through could be made in /tmp for the test (" + temporary.string() +
                      " is closed to that user)";
            return;
        }
        m_environment.emplace("TMPDIR", m_folder->Path().string());
    }
    CReachableTempFolder(const CReachableTempFolder&) = delete;
    CReachableTempFolder& operator=(const CReachableTempFolder&) = delete;

    // "" when the temporary folder is one the user can reach; else why it is not.
    const std::string& Error() const { return m_error; }

private:
    std::optional<CTempFolder> m_folder;              // the folder made in /tmp, when one was needed
    std::optional<CScopedEnvironment> m_environment;  // TMPDIR naming it; destroyed first
    std::string m_error;
};

// Drops this process to `user` for good: supplementary groups, then the group, then the user, and
// checks that root cannot be taken back. Async-signal-safe calls only, so that it may run between fork
// and exec. False when a step failed (the process may then be half-dropped: end it).
inline bool DropTo(const SUser& user) noexcept {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
        ::setresuid(user.uid, user.uid, user.uid) != 0) {
        return false;
    }
    return user.uid == 0 || ::setresuid(0, 0, 0) != 0;
}

// As DropTo, but a process that could not drop ends at once with status 126, before it does anything
// as the wrong user.
inline void DropToOrExit(const SUser& user) noexcept {
    if (!DropTo(user)) {
        ::_exit(126);
    }
}

// Gives `path` and everything below it to the user (links themselves, never what they point to).
// False when a change failed.
inline bool GiveTo(const std::filesystem::path& path, const SUser& user) {
    if (::lchown(path.c_str(), user.uid, user.gid) != 0) {
        return false;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, error))) {
        return true;
    }
    for (auto it = std::filesystem::recursive_directory_iterator(path, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (::lchown(it->path().c_str(), user.uid, user.gid) != 0) {
            return false;
        }
    }
    return !error;
}

// How long RunAs waits for its child's work.
inline constexpr int kRunAsDeadlineSeconds = 120;

// Runs `work` in a forked child that has dropped to `user` (after `enter`, where given, made the
// child's view of the system: test_mounts::CPrivateMounts::Enter), and returns the text `work`
// returned (tests return "" for success and a description of what they found otherwise). When the
// child could not drop, did not finish, ended otherwise or could not be waited for, the text says so.
inline std::string RunAs(const SUser& user, const std::function<std::string()>& work,
                         const std::function<bool()>& enter = {}) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return "RunAs: no pipe: " + std::generic_category().message(errno);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return "RunAs: cannot fork: " + std::generic_category().message(errno);
    }
    if (child == 0) {
        ::close(ends[0]);
        if ((enter && !enter()) || !DropTo(user)) {
            ::_exit(126);
        }
        const std::string text = work();
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t written = ::write(ends[1], text.data() + done, text.size() - done);
            if (written <= 0 && errno != EINTR) {
                ::_exit(125);
            }
            done += written > 0 ? static_cast<std::size_t>(written) : 0;
        }
        ::_exit(0);  // no destructors, no atexit handlers of the parent's state
    }
    ::close(ends[1]);
    // The child's text until it closes its end, for at most kRunAsDeadlineSeconds: a child that
    // hangs is ended, and the test is told so.
    std::string text;
    char chunk[4096];
    bool hung = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kRunAsDeadlineSeconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd readable{ends[0], POLLIN, 0};
        const int ready = left.count() > 0 ? ::poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready == 0) {
            hung = true;
            ::kill(child, SIGKILL);
            break;
        }
        const ssize_t got = ready < 0 ? -1 : ::read(ends[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(ends[0]);
    int status = 0;
    pid_t waited = -1;
    while ((waited = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (waited != child) {
        // Nothing is known of how the child ended (SIGCHLD ignored, say, reaps it unseen): not a success.
        return "RunAs: cannot wait for the child as " + user.name + ": " +
               std::generic_category().message(errno) + (text.empty() ? std::string() : " after: " + text);
    }
    if (hung) {
        return "RunAs: the child as " + user.name + " did not end within " +
               std::to_string(kRunAsDeadlineSeconds) + " s" +
               (text.empty() ? std::string() : " after: " + text);
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 126) {
        return "RunAs: the child could not become " + user.name;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "RunAs: the child as " + user.name + " ended with status " + std::to_string(status) +
               (text.empty() ? std::string() : " after: " + text);
    }
    return text;
}

// "" when `user` may run `program`; else why not, for a test that starts the program as that user to
// skip with (a checkout inside a folder that only its owner may enter, such as a private home or
// temporary folder, keeps every other user out).
inline std::string WhyCannotRun(const SUser& user, const std::filesystem::path& program) {
    return RunAs(user, [&program] {
        if (::access(program.c_str(), X_OK) == 0) {
            return std::string();
        }
        return "user " + std::to_string(::getuid()) + " cannot run " + program.string() + ": " +
               std::generic_category().message(errno) + " (a folder above it is closed to other users)";
    });
}

}  // namespace test_users
