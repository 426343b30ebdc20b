// For tests that read real definitions: the sample library built into a folder and opened.
#pragma once

#include <filesystem>
#include <string>

#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/sample_source.h"
#include "vehicles/library/db_reader.h"

namespace sample_testing {

// Builds the sample library (no key) into `folder`/SOD and opens it as the process's library. False
// with the builder's or the reader's reason in `error` when either step fails.
inline bool BuildAndOpenSampleLibrary(const std::filesystem::path& folder, std::string& error) {
    const std::filesystem::path library = folder / "SOD";
    SBuildSummary summary;
    if (BuildLibrary({SampleLibrarySource(), library, false, ""}, summary, error) &&
        CSODefDBReader::Instance().OpenLibrary(library.string(), "")) {
        return true;
    }
    if (error.empty()) {
        error = CSODefDBReader::Instance().GetErrorText();
    }
    return false;
}

}  // namespace sample_testing
