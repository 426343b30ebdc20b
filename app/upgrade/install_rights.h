// Whether the user who runs the program may install a library package: the installer stages, saves
// and replaces files in the library folder, so it asks only a user who may do all of that there.
#pragma once

#include <string>
#include <vector>

// Why this user cannot install a package with the entries `names` into `libraryFolder`: a clause that
// names the folder or file in the way and the system's reason ("this user may not write in the library
// folder /opt/zephra/SOD/ (Permission denied)"); "" when nothing is in the way. The super-user may
// write anywhere but on a read-only file system.
std::string WhyCannotInstallInto(const std::string& libraryFolder, const std::vector<std::string>& names);
