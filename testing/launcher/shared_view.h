// A view of the shared temporary folders (/tmp, /var/tmp, /dev/shm and the temporary folder the run was
// given) that is the program's own: what it writes there goes to a layer of its own over each, so that
// what it leaves is known to be its own and goes with the run. Everything already there stays visible; the
// run's own folders are the real ones. Made with a mount namespace of the program's own, where this
// user may have one (CAP_SYS_ADMIN: root). Not through a user namespace, in which the files of root and
// of other users would show as nobody's, which the program's checks of who owns a file would read.
//
// What stays shared: the X servers a test starts take the display numbers no other server listens on
// (their sockets' abstract names are not in the view), and tests that act as another user share the view
// with the processes of that user they start.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace run_test {

class CSharedView {
public:
    CSharedView() = default;
    CSharedView(const CSharedView&) = delete;
    CSharedView& operator=(const CSharedView&) = delete;
    ~CSharedView();

    // Gives this process, and what it starts from now on, its own view of the shared temporary folders
    // (those of `given`, /tmp, /var/tmp and /dev/shm), its layers held in `holder` (a fresh folder), with
    // each of `own` (the run's folders and the build folder) the real folder wherever it lies in a
    // shared one.
    // False, with `why`, where this user may not have one: nothing is changed then.
    bool Make(const std::filesystem::path& given, const std::filesystem::path& holder,
              const std::vector<std::filesystem::path>& own, std::string& why);

    // What the program left in the shared folders: entries made there that are not in the real folder,
    // as full paths; the system's folders for sockets (/tmp/.X11-unix) are looked into.
    std::vector<std::string> Left() const;

    // Takes this process back to the mount namespace it had (to remove the run's folders, whose
    // layers this view holds, once everything else of the run ended).
    void Leave();

    // Whether this user may have such a view (tried in a process of its own).
    static bool Possible();

private:
    struct SLayer {
        std::filesystem::path folder;  // the shared folder
        int lower = -1;                // the real folder
        int upper = -1;                // what was written in the view
    };

    void LeftIn(const SLayer& layer, int upper, const std::filesystem::path& relative,
                std::vector<std::string>& left) const;

    int m_original = -1;  // the mount namespace this process had
    std::vector<SLayer> m_layers;
    std::vector<std::filesystem::path> m_own;  // the run's own folders, real in the view
};

}  // namespace run_test
