// For tests and benchmarks that read real definitions: the sample library placed in a folder and
// opened as the process's library.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "testing/temp_folder.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/testing/sample_source.h"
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

// What puts a library into the folder it is given (PlaceSampleLibrary, or a library of a test's own);
// false with the reason in `error`.
using LibraryPlacer = std::function<bool(const std::filesystem::path& library, std::string& error)>;

// Places the sample library (or what `place` puts there) into `folder`/SOD and opens it as the
// process's library. False with the reason in `error` when either step fails.
inline bool BuildAndOpenSampleLibrary(const std::filesystem::path& folder, std::string& error,
                                      const LibraryPlacer& place = PlaceSampleLibrary) {
    const std::filesystem::path library = folder / "SOD";
    if (place(library, error) && CSODefDBReader::Instance().OpenLibrary(library.string(), "")) {
        return true;
    }
    if (error.empty()) {
        error = CSODefDBReader::Instance().GetErrorText();
    }
    return false;
}

// The sample library (or what `place` puts in its place) in a temporary folder of its own, open as the
// process's library while the object lives; closed, and its folder removed, with it.
class COpenSampleLibrary {
public:
    explicit COpenSampleLibrary(const LibraryPlacer& place = PlaceSampleLibrary) {
        m_open = BuildAndOpenSampleLibrary(m_folder.Path(), m_error, place);
    }
    ~COpenSampleLibrary() { CSODefDBReader::Instance().Close(); }
    COpenSampleLibrary(const COpenSampleLibrary&) = delete;
    COpenSampleLibrary& operator=(const COpenSampleLibrary&) = delete;

    // False when it did not open; Error() says why.
    bool Open() const { return m_open; }
    const std::string& Error() const { return m_error; }
    // The library's folder (the library in its SOD), where a test may put files of its own.
    const std::filesystem::path& Folder() const { return m_folder.Path(); }

private:
    CTempFolder m_folder;
    bool m_open = false;
    std::string m_error;
};

}  // namespace sample_testing
