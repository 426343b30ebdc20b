// Whether a folder or file is the running user's own: one the program may make files in for that user,
// and read its settings, configuration and code from.
//
// The program writes its user files (settings, the user data folder, crash and usage reports) only
// where nobody but this user (and the super-user) can change what a name on the way leads to, and
// reads what its environment names only from there. A super-user started with another user's HOME or
// XDG folders (sudo -E) would otherwise leave files of its own in that home, which lock the user out
// of them, could be led through a link the user made into any folder of the system, and would load
// what that user put there.
//
// Another user's is what belongs to one, and what one may change: a folder or regular file every user
// may write, or one a group may write that may hold a user other than this one and the super-user (a
// member or administrator in the group database or its shadow, a user whose own group it is, anybody
// with the group's password; where the shadow cannot be read, as for an ordinary user, any group but
// the user's own personal one), unless that group may already change what the super-user runs (the
// administrators', kSystemPath). No other account is trusted as the super-user is. A sticky folder
// every user may write (as /tmp) is trusted only for what this user or the super-user owns in it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace paths {

// "" when every folder on the way to `folder` (links followed, each checked where it lies) belongs
// to this user or to the super-user and no other user may write it, but for a sticky one (as /tmp)
// whose entry on the way is this user's or the super-user's, and `folder` exists as such a folder or
// is missing: then the folders that would be made on the way to it are made in one of them. Otherwise
// a clause that says why, naming the folder in the way ("/home/ann belongs to another user (uid
// 1000)", "/srv/qt may be changed by the other members of the group staff (gid 50)"). For a folder the
// program makes its own files in.
std::string WhyNotOwnFolder(const std::string& folder);
// As WhyNotOwnFolder, but for what is read, listed, loaded, connected to or run through `path`: what
// it names at its end may be any kind of file (a file, a socket, a pipe, a device), which must belong
// to this user or the super-user, and a regular file or a folder no other user may write (a sticky
// one such as /tmp included: what anybody put in it would be read); a name that is not there must not
// be in a folder another user may make names in. A path behind a folder this user may not pass
// through names nothing it could use ("").
std::string WhyNotOwnPath(const std::string& path);

// What WhyNotOwnPath (with `folderToMakeFilesIn`, WhyNotOwnFolder) finds in the way of `path`, told
// apart: nothing; what belongs to another user (a folder, file or socket of theirs on the way or at the
// end); or what another user may change but does not own, or what cannot be looked at. `why` (where
// given) gets the clause.
enum class EInTheWay { kNothing, kAnotherUsers, kChangeable };
EInTheWay WhatIsInTheWay(const std::string& path, std::string* why = nullptr,
                         bool folderToMakeFilesIn = false);

// The folders of the programs the super-user runs by name, as the system sets its PATH. A group that
// may write one of them may already change what the super-user runs: it is the administrators', and
// what it may change is trusted as the super-user's own (Debian's staff, whose members write
// /usr/local as the distribution installs it).
inline constexpr const char* kSystemPath = "/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin";

// A real folder: its device and inode.
using FolderId = std::pair<dev_t, ino_t>;

// At most this many entries are listed below folders by one CFolderChecks: the plugin, module,
// application and MIME folders of a desktop hold a few thousand.
inline constexpr std::size_t kMaxEntriesListed = 20000;

// The checks of one start (or of one question), each paid once: what they learn of the file system
// and of the groups is kept while they live, so that each way to a path is looked at once, each
// group's members are looked up once, each real folder (by device and inode) below the folders asked
// about is listed at most once, however many spellings, links and loops lead to it, and no more than
// `maxEntries` entries are listed in all. Not for more than one thread at a time.
class CFolderChecks {
public:
    explicit CFolderChecks(std::size_t maxEntries = kMaxEntriesListed);
    ~CFolderChecks();
    CFolderChecks(const CFolderChecks&) = delete;
    CFolderChecks& operator=(const CFolderChecks&) = delete;

    // paths::WhatIsInTheWay.
    EInTheWay WhatIsInTheWay(const std::string& path, std::string* why = nullptr,
                             bool folderToMakeFilesIn = false);

    // The real folder `path` leads to (looked at with its way): its device and inode; nothing when it
    // leads to no folder.
    std::optional<FolderId> FolderAt(const std::string& path);

    // What is in the way of what is loaded from below the folder `folder` (plugins by their kind in
    // sub-folders, the desktop's applications), told apart as WhatIsInTheWay tells it: every folder and
    // file below it (links followed and checked where they lead, the folders they lead to listed too)
    // must belong to this user or the super-user and be no other user's to change. `folder` itself is
    // WhatIsInTheWay's; one that is not a folder has nothing below it. The kernel's own file systems
    // (/proc, /sys and those below it) hold no code to load and are not listed. Past the bound of
    // entries nothing more is listed, and what is not listed decides nothing: every folder it lies in
    // was found to be this user's or the super-user's and no other user's to change, so only they can
    // have put it there.
    EInTheWay WhatIsInTheWayBelow(const std::string& folder, std::string* why = nullptr);

private:
    struct SState;
    std::unique_ptr<SState> m_state;
};

}  // namespace paths
