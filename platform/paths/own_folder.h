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
// may write, or one a group may write that has a member other than this user, the super-user and the
// system's own service accounts (uids 1 to 999), in the group database or by their own group in the
// user database. A group of this user alone (a user's own group, or the super-user's group with
// nobody else) or of the system's accounts (the "mail" group of /var/mail) changes nothing.
#pragma once

#include <string>

namespace paths {

// "" when every folder on the way to `folder` (links followed, each checked where it lies) belongs
// to this user or to the super-user and no other user may write it, but for a sticky one (as /tmp)
// whose entry on the way is this user's or the super-user's, and `folder` exists as such a folder or
// is missing: then the folders that would be made on the way to it are made in one of them. Otherwise
// a clause that says why, naming the folder in the way ("/home/ann belongs to another user (uid
// 1000)", "/srv/qt may be changed by the other members of the group staff (gid 50)").
std::string WhyNotOwnFolder(const std::string& folder);
// As WhyNotOwnFolder, but what `path` names at its end may be any kind of file (a file, a socket, a
// pipe, a device), which must belong to this user or the super-user, and a regular file no other user
// may write; a path behind a folder this user may not pass through names nothing it could use ("").
std::string WhyNotOwnPath(const std::string& path);

}  // namespace paths
