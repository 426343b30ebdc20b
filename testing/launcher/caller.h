// The thread that made a call the launcher was handed, as the launcher sees it through /proc: its
// memory, its descriptors and the identity it makes entries with, and the place a path it names
// comes to, resolved as the kernel resolves it for that thread: from its working folder, a descriptor
// or its root, through links (/proc/self among them, which names the caller, not the launcher).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "testing/launcher/owned_fd.h"

namespace run_test {

// Where a path comes to: the folder that holds its last component, as a descriptor of the launcher's,
// the component as a call hands it on (its trailing slashes kept), and the folder's path.
struct SPlace {
    COwnedFd folder;
    std::string name;
    std::string folderPath;
    bool throughLinks = false;  // a link on the way was followed
};

class CCaller {
public:
    static constexpr int kClosed = -1;

    explicit CCaller(pid_t thread) : m_thread(thread) {}

    pid_t Thread() const { return m_thread; }

    // The text at `address` up to its NUL (a path: at most PATH_MAX bytes with it); nullopt where it
    // could not be read whole, with `denied` where the caller's memory may not be read at all.
    std::optional<std::string> Text(std::uint64_t address, bool& denied) const;
    // Up to `size` bytes at `address` (a structure, its zero bytes included), as far as they can be read.
    std::string Bytes(std::uint64_t address, std::size_t size) const;

    // Where `path`, relative to `folder` (AT_FDCWD: the working folder; else a descriptor of the
    // caller's), comes to; with `followLast`, a link as its last component is followed too, but for a
    // link of /proc to an open file (/proc/<pid>/fd/3), which is left for the call to follow. 0, the
    // error the kernel gives the caller for that path, or kClosed where the caller's process is closed
    // to the launcher (it made itself one that may not be looked into).
    int Place(int folder, const std::string& path, bool followLast, SPlace& place) const;

    // The caller's descriptor `fd`, as a descriptor of the launcher's (the same open file).
    COwnedFd Descriptor(int fd) const;
    // Whether entries the launcher makes for the caller are those the caller would make: the same
    // mount namespace and root, the same user and groups for the file system. `umask` then holds the
    // caller's.
    bool MakesAsTheLauncher(mode_t& umask) const;

private:
    std::string Proc(const std::string& what) const {
        return "/proc/" + std::to_string(m_thread) + "/" + what;
    }
    // The process the thread is of (its thread group); 0 once it ended.
    pid_t Process() const;
    // The value of a line of the thread's status ("Tgid", "Umask", ...).
    std::string Status(const std::string& name) const;
    int Walk(COwnedFd current, const COwnedFd& root, std::deque<std::string> parts, bool trailingSlash,
             bool followLast, SPlace& place) const;

    pid_t m_thread;
};

}  // namespace run_test
