// What the processes of one test make in the shared temporary folders, where the launcher cannot give
// the test a view of its own of them (CSharedView: a user that may not have a mount namespace). Every
// process the program starts hands the calls that make a file, folder, link or socket to the launcher
// before they run (a seccomp filter with the launcher as its listener); the launcher notes the entry of
// a shared folder that the call is to make, where there is none yet, lets the call go on and, a moment
// later, takes the entry that came as the test's own: that file, by its inode and birth time. What the
// test left there is so known to be its own: what the user or another run makes there meanwhile, also
// under a name the test used and gave up (an X server's socket), is never named nor touched.
//
// A launcher inside a test that such a launcher runs gets no filter of its own (one listener to a
// process's calls): the calls of what it runs go to the launcher above it.
//
// The filter needs no privilege, but its processes may gain none (no set-user-id programs); the
// program is given it just before it starts, the launcher is not.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <filesystem>
#include <string>
#include <vector>

namespace run_test {

class CCreationRecord {
public:
    // `shared`: the shared temporary folders (those of the run, /tmp, /var/tmp, /dev/shm) and the
    // system's folders for sockets in /tmp; `own`: the run's own folders and the build folder, where
    // what the test makes is its own to make.
    CCreationRecord(std::vector<std::filesystem::path> shared, std::vector<std::filesystem::path> own);
    CCreationRecord(const CCreationRecord&) = delete;
    CCreationRecord& operator=(const CCreationRecord&) = delete;
    ~CCreationRecord();

    // The shared folders as the launcher gives them: the temporary folder the run was given, /tmp,
    // /var/tmp, /dev/shm, and /tmp's folders for sockets, each where it is.
    static std::vector<std::filesystem::path> SharedFolders(const std::filesystem::path& given);

    // In the process that is to run the program, just before it does: gives it the filter and sends
    // its listener through `socket`, or why there is none. Only calls that may be made after fork().
    static void Install(int socket);

    // In the launcher: takes the listener the process sent through `socket`; false with `why` when it
    // could have none (a kernel without the filter's listener).
    bool Receive(int socket, std::string& why);

    // The listener, to wait on (readable when a call waits); -1 before Receive.
    int Descriptor() const { return m_listener; }

    // Notes what each call waiting is to make and lets it go on.
    void Answer();

    // Takes the entries that came since they were noted as the test's own; whether some are still to
    // come (then look again within kLookAgainMs).
    bool TakeMade();
    static constexpr int kLookAgainMs = 20;

    // The entries the test made that are there now, the same files: what the test left in the shared
    // folders, as full paths.
    std::vector<std::string> Left();

private:
    // An entry of a shared folder that a call of the test was to make.
    struct SMade {
        std::string path;    // the entry, in its shared folder
        timespec noted{};    // when the call was let go
        pid_t caller = 0;    // the thread that made the call
        long call = 0;       // the call's number
        bool taken = false;  // the entry came, and is the one below
        dev_t device = 0;    // the file that came: its file system, inode and birth
        ino_t inode = 0;
        timespec born{};
    };

    void Note(const std::filesystem::path& path, pid_t caller, long call);

    std::vector<std::filesystem::path> m_shared;
    std::vector<std::filesystem::path> m_own;
    std::vector<SMade> m_made;  // entries noted, each once while it is still to come
    int m_listener = -1;
};

}  // namespace run_test
