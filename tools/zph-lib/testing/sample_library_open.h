// For tests that read real definitions: the sample library placed in a folder and opened.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/sample_source.h"
#include "vehicles/library/db_reader.h"

namespace sample_testing {

// Puts the sample library (no key) into `library`: a copy of the one CTest built for the whole run
// (ZEPHRA_SAMPLE_LIBRARY), or, for a test program started by hand, a library built here. False with
// the reason in `error` when neither works.
inline bool PlaceSampleLibrary(const std::filesystem::path& library, std::string& error) {
    const char* prepared = std::getenv("ZEPHRA_SAMPLE_LIBRARY");
    if (prepared == nullptr || *prepared == '\0') {
        SBuildSummary summary;
        return BuildLibrary({SampleLibrarySource(), library, false, ""}, summary, error);
    }
    std::error_code failure;
    std::filesystem::create_directories(library, failure);
    if (!failure) {
        std::filesystem::copy(
            prepared, library,
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
            failure);
    }
    if (failure) {
        error = "cannot copy the prepared sample library " + std::string(prepared) + ": " + failure.message();
        return false;
    }
    return true;
}

// Places the sample library into `folder`/SOD and opens it as the process's library. False with the
// reason in `error` when either step fails.
inline bool BuildAndOpenSampleLibrary(const std::filesystem::path& folder, std::string& error) {
    const std::filesystem::path library = folder / "SOD";
    if (PlaceSampleLibrary(library, error) && CSODefDBReader::Instance().OpenLibrary(library.string(), "")) {
        return true;
    }
    if (error.empty()) {
        error = CSODefDBReader::Instance().GetErrorText();
    }
    return false;
}

}  // namespace sample_testing
