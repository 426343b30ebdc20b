// Whether a folder is one the program may make files and folders in for the user who runs it.
//
// The program writes its user files (settings, the user data folder, crash and usage reports) only
// where nobody but this user (and the super-user) can change what a name on the way leads to. A
// super-user started with another user's HOME or XDG folders (sudo -E) would otherwise leave files
// of its own in that home, which lock the user out of them, and could be led through a link the
// user made into any folder of the system.
#pragma once

#include <string>

namespace paths {

// "" when every folder on the way to `folder` (links followed, each checked where it lies) belongs
// to this user or to the super-user, a folder every user may write is a sticky one (as /tmp) whose
// entry on the way is this user's or the super-user's, and `folder` exists as such a folder or is
// missing: then the folders that would be made on the way to it are made in one of them. Otherwise a
// clause that says why, naming the folder in the way ("/home/ann belongs to another user (uid 1000)").
std::string WhyNotOwnFolder(const std::string& folder);
// As WhyNotOwnFolder, but what `path` names at its end may be any kind of file (a file, a socket, a
// pipe, a device), which must belong to this user or the super-user; a path behind a folder this user
// may not pass through names nothing it could use ("").
std::string WhyNotOwnPath(const std::string& path);

}  // namespace paths
