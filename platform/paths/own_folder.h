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
// the user's own personal one). No other account is trusted as the super-user is. A sticky folder
// every user may write (as /tmp) is trusted only for what this user or the super-user owns in it.
#pragma once

#include <cstddef>
#include <string>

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

// What is in the way of what is loaded from below the folder `folder` (plugins by their kind in
// sub-folders, fonts, icons), told apart as WhatIsInTheWay tells it: every folder and file below it
// (links followed and checked where they lead, the folders they lead to walked too) must belong to
// this user or the super-user and be no other user's to change. `folder` itself is WhatIsInTheWay's;
// one that is not a folder has nothing below it. At most `maxEntries` entries are looked at: below a
// larger tree what is loaded cannot be told (kChangeable).
EInTheWay WhatIsInTheWayBelow(const std::string& folder, std::size_t maxEntries, std::string* why = nullptr);

}  // namespace paths
