#include "app/upgrade/staged_library_check.h"

#include <cstdio>

#include "vehicles/library/db_reader.h"
#include "vehicles/library/library_source.h"

namespace {

// "3." and the version in three digits, as the installer's messages show library versions.
std::string VersionText(int version) {
    char text[32];
    std::snprintf(text, sizeof text, "3.%03d", version);
    return text;
}

}  // namespace

EStagedCheck VerifyStagedLibrary(const std::string& stagingFolder, const std::string& shownName,
                                 std::string_view libraryKey, int expectedVersion,
                                 const std::function<bool()>& stop, std::string& error) {
    ISODefLibrarySource* const liveSource = GetLibrarySource();
    EStagedCheck result = EStagedCheck::kFailed;
    {
        CSODefDBReader staged;
        staged.SetStopCheck(stop);
        if (!staged.OpenLibrary(stagingFolder, libraryKey)) {
            // The staged copy is gone by the time anyone reads this.
            error = staged.GetErrorText();
            const std::string stagedPath = staged.GetLibraryPath();
            for (std::size_t at = error.find(stagedPath); !stagedPath.empty() && at != std::string::npos;
                 at = error.find(stagedPath, at + shownName.size())) {
                error.replace(at, stagedPath.size(), shownName);
            }
            if (staged.GetOpenError() == ELibraryOpenError::kStopped) {
                result = EStagedCheck::kStopped;
            }
        } else if (staged.GetStoredLibraryVersion() != expectedVersion) {
            error = "The library in the package has version " +
                    VersionText(staged.GetStoredLibraryVersion()) + ", while the package's name says " +
                    VersionText(expectedVersion);
        } else {
            result = EStagedCheck::kOk;
        }
        staged.SetStopCheck(nullptr);
        staged.Close();
    }
    // Opening installs a reader as the repository's source; the live one takes its place back.
    SetLibrarySource(liveSource);
    return result;
}
