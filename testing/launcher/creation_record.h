// What the processes of one test make in the shared temporary folders, where the launcher cannot give
// the test a view of its own of them (CSharedView: a user that may not have a mount namespace). Every
// process the program starts hands the calls that make an entry (a file, folder, link, node or socket,
// or a new name for one: creation_calls.h) to the launcher before they run (a seccomp filter with the
// launcher as its listener), which looks where the entry would be, as the caller's kernel would
// (caller.h): a call that makes it in a shared folder, outside the run's own folders, the launcher makes
// itself for the caller, as the caller, and answers with what the call gives (the open file, the
// error); any other call goes on as it came. So an entry is noted as the test's only where the launcher
// made it for the test: a call that made nothing notes nothing, and what the user or another run makes
// there, also under a name the test tried or gave up, is never the test's. Where the launcher cannot
// make it as the caller would (another mount namespace, another user, memory it may not read), the call
// goes on and what it may have made is named, never removed. The notes (record_notes.h) live in a file
// of the run's own, and outlive the process that holds the record.
//
// A call waits for the launcher once the launcher has taken it, signals aside (but SIGKILL), where the
// kernel can (SECCOMP_FILTER_FLAG_WAIT_KILLABLE_RECV, Linux 5.19); a signal that comes before, or on a
// kernel without it, interrupts the call as a signal interrupts a call that waits: restarted, or
// EINTR under a handler without SA_RESTART.
//
// A launcher inside a test that such a launcher runs gets no filter of its own (one listener to a
// process's calls): the calls of what it runs go to the launcher above it, unless that one was told to
// note nothing of its program's (run_test.cpp, --no-record).
//
// The filter needs no privilege, but its processes may gain none (no set-user-id programs); the
// program is given it just before it starts, the launcher is not.
#pragma once

#include <linux/seccomp.h>
#include <pthread.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/launcher/record_notes.h"

namespace run_test {

class CCaller;
struct SCall;
struct SPlace;

class CCreationRecord {
public:
    // `shared`: the shared temporary folders (those of the run, /tmp, /var/tmp, /dev/shm); `fresh`: the
    // run's own folders, made for it (no link is in them but what the test makes); `own`: the others
    // where what the test makes is its own to make (the build folder); `notes`: the file the notes are
    // kept in.
    CCreationRecord(const std::vector<std::filesystem::path>& shared,
                    const std::vector<std::filesystem::path>& fresh,
                    const std::vector<std::filesystem::path>& own, const std::filesystem::path& notes);
    CCreationRecord(const CCreationRecord&) = delete;
    CCreationRecord& operator=(const CCreationRecord&) = delete;
    ~CCreationRecord();

    // The shared folders as the launcher gives them: the temporary folder the run was given, /tmp,
    // /var/tmp and /dev/shm.
    static std::vector<std::filesystem::path> SharedFolders(const std::filesystem::path& given);

    // In the process that is to run the program, just before it does: gives it the filter and sends
    // its listener through `socket`, or why there is none. Only calls that may be made after fork().
    static void Install(int socket);

    // In the launcher: takes the listener the process sent through `socket` and answers its calls on a
    // thread of its own from now on; false with `why` when it could have none (a kernel without the
    // filter's listener, or one above).
    bool Receive(int socket, std::string& why);

    // Stops answering, once no process of the test is left to call.
    void Stop();

private:
    void Answer();
    // Answers one call: goes on with it, or makes its entry for it and answers with what that gave.
    void Take(const seccomp_notif& request);
    // Makes the entry `call` asks for at `place` (`existing`: a link's or rename's entry) for `caller`
    // and answers it; notes what it made.
    void Make(const CCaller& caller, std::uint64_t id, const SCall& call, const std::string& text,
              SPlace& place, SPlace* existing);
    // The path of an entry at `place` when it lies in a shared folder outside the run's own, where the
    // record notes what is made; empty elsewhere.
    std::string Recorded(const SPlace& place) const;
    // Notes `entry`, which the test moved into a shared folder, and all it holds as made by the test.
    void MadeWithAllItHolds(const std::string& entry, const SIdentity& identity);
    bool InShared(const std::string& path) const;
    // Whether the call's `path` surely names an entry in the run's fresh folders: no link, "." or ".."
    // on its way there. Most calls do, and go on at once.
    bool SurelyInFresh(const std::string& path) const;
    // Where a call makes an entry in the run's own folders that is a link, or a folder that may hold
    // some (a rename or link of one), paths through it are no longer surely in them.
    void NoteLinkInOwn(const CCaller& caller, const SCall& call, const SPlace& place,
                       const std::optional<std::string>& existing);
    bool Continue(std::uint64_t id);
    bool Reply(std::uint64_t id, long long value, int error);

    std::vector<std::string> m_shared;
    std::vector<std::string> m_fresh;         // as given and as they really are
    std::vector<std::string> m_own;           // the fresh ones and the others, as they really are
    std::vector<std::string> m_linksInFresh;  // below a fresh folder, what may be or hold a link
    CRecordNotes m_notes;
    int m_listener = -1;
    pthread_t m_thread{};
    bool m_answering = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_stopped{false};
};

}  // namespace run_test
