// The user's runtime folder, where the program keeps the files that live only while it runs (the
// single-instance lock and socket, and Qt's own runtime files). What is kept there is trusted, so the
// folder must be the user's alone: a real folder (no link), owned by the user who runs the program,
// that no other user may write in.
//
// No name that another user could make first decides whether there is one. The folder is, in this
// order:
//  1. the preferred folder ($XDG_RUNTIME_DIR) when it is such a folder and short enough for a socket;
//  2. "zephra/runtime-<host>[-<display>]" in the user's own cache folder ($XDG_CACHE_HOME, else
//     $HOME/.cache, else, where HOME is not the user's own, .cache in the home the user database
//     names), where only this user can make names: found again by every start of the user on this
//     machine and display, so a later
//     start finds the instance there; the host keeps machines that share a home apart, the display
//     keeps sessions apart (a super-user's on another user's display);
//  3. a fresh folder of this run alone ("zephra-XXXXXX" in $TMPDIR or /tmp), removed when the run
//     ends: no later start finds the instance there. Its lock (run_folder_lock.h) is held while the
//     run runs, so that a later start removes the folder of a run that ended without removing it
//     (kill -9, a crash).
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace paths {

class CRuntimeFolder {
public:
    enum class EKind {
        kNone,     // no folder could be had: Why() says why
        kSession,  // the preferred folder
        kHome,     // a folder in the user's own cache folder
        kFresh,    // a fresh folder of this run alone
    };

    // Chooses the folder, making it where it is missing. `roomBelow` is the length of the longest
    // socket path the caller keeps below the folder ("/zephra/instance"): a folder whose path leaves
    // no room for it within the 107 bytes of a socket address is passed over.
    CRuntimeFolder(const std::string& preferred, std::size_t roomBelow);
    // Removes a fresh folder with everything in it; the others stay.
    ~CRuntimeFolder();
    // Removes the fresh folders of this user's runs that ended (in $TMPDIR and /tmp), each once
    // `beforeRemoving` has had it (for what the runs left in it that must go first); never `inUse`, the
    // folder this run uses (a run started by one that ended, such as the crash reporter, is given the
    // ended run's folder and has no lock of its own there).
    static void RemoveFreshFoldersOfEndedRuns(const std::string& inUse,
                                              const std::function<void(const std::string&)>& beforeRemoving);
    CRuntimeFolder(const CRuntimeFolder&) = delete;
    CRuntimeFolder& operator=(const CRuntimeFolder&) = delete;

    EKind Kind() const { return m_kind; }
    // The folder; "" for kNone.
    const std::string& Path() const { return m_path; }
    // Why the preferred folder was not taken ("" when it was), and then why each folder tried after
    // it was not, joined by ", and ", each naming its folder.
    const std::string& Why() const { return m_why; }

private:
    EKind m_kind = EKind::kNone;
    std::string m_path;
    int m_freshLock = -1;  // the lock of a fresh folder, held while the run runs
    std::string m_why;
};

}  // namespace paths
