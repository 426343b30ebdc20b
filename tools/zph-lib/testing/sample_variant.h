// The sample's sources with a change of a test's own, built as `zph-lib build` builds them: for the
// tests that need a library the tool made from definitions the bundled sample does not hold.
#pragma once

#include <json/value.h>
#include <json/writer.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

#include "tools/zph-lib/json_field.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/testing/sample_library_open.h"
#include "tools/zph-lib/testing/sample_source.h"

namespace sample_testing {

// A change of the type files: called with the JSON of each, which it may edit (it tells them apart
// by their "id").
using TypeChange = std::function<void(Json::Value&)>;

// Copies the sample's source folder into `sources`, lets `change` edit every type file, writes
// them back and builds the library into `library`, unencrypted. False with the reason in `error`.
inline bool BuildSampleVariant(const std::filesystem::path& sources, const std::filesystem::path& library,
                               const TypeChange& change, std::string& error) {
    std::error_code failure;
    std::filesystem::copy(SampleLibrarySource(), sources, std::filesystem::copy_options::recursive, failure);
    if (failure) {
        error = "cannot copy the sample's sources: " + failure.message();
        return false;
    }
    for (const std::filesystem::directory_entry& file :
         std::filesystem::directory_iterator(sources / "types")) {
        Json::Value root;
        if (!ReadOrTell(error, [&] { root = LoadJsonFile(file.path()); })) {
            return false;
        }
        change(root);
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "  ";
        std::ofstream(file.path(), std::ios::binary | std::ios::trunc)
            << Json::writeString(writer, root) << "\n";
    }
    SBuildSummary summary;
    return BuildLibrary({sources, library, false, ""}, summary, error);
}

// The changed sample, built in a temporary folder of its own and open as the process's library while
// the object lives; closed, and its folder removed, with it.
class COpenSampleVariant : public COpenSampleLibrary {
public:
    explicit COpenSampleVariant(const TypeChange& change)
        : COpenSampleLibrary([&change](const std::filesystem::path& library, std::string& error) {
              return BuildSampleVariant(library.parent_path() / "sources", library, change, error);
          }) {}
};

}  // namespace sample_testing
