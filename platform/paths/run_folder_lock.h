// The lock by which a folder of one run of the program (its runtime folder made fresh, its own folder)
// tells whether that run still runs: the file "lock" in the folder, held (flock) by the run from the
// moment the file has that name until the run ends, however it ends (the kernel lets it go). A later
// start that can take the lock knows the run ended and removes what it left.
#pragma once

#include <string>

namespace paths {

// Makes the folder's lock and holds it: its descriptor (close-on-exec), or -1 with errno. The lock
// file gets its name only once it is held, so no start takes it meanwhile.
int HoldRunFolderLock(const std::string& folder);
// True when `folder` has a lock that no run holds: the run that made it ended. A folder without one is
// another program's, or one still being made.
bool RunOfFolderEnded(const std::string& folder);

}  // namespace paths
