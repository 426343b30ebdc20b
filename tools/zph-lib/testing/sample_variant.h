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
#include "tools/zph-lib/sample_source.h"

namespace sample_testing {

// Copies the sample's source folder into `sources`, lets `change` edit the JSON of the type file
// whose "id" is `id`, writes that file back and builds the library into `library`, unencrypted.
// False with the reason in `error`.
inline bool BuildSampleVariant(const std::filesystem::path& sources, const std::filesystem::path& library,
                               int id, const std::function<void(Json::Value&)>& change, std::string& error) {
    std::error_code failure;
    std::filesystem::copy(SampleLibrarySource(), sources, std::filesystem::copy_options::recursive, failure);
    if (failure) {
        error = "cannot copy the sample's sources: " + failure.message();
        return false;
    }
    bool changed = false;
    for (const std::filesystem::directory_entry& file :
         std::filesystem::directory_iterator(sources / "types")) {
        Json::Value root;
        if (!ReadOrTell(error, [&] { root = LoadJsonFile(file.path()); })) {
            return false;
        }
        if (root["id"].asInt() != id) {
            continue;
        }
        change(root);
        Json::StreamWriterBuilder writer;
        writer["indentation"] = "  ";
        std::ofstream(file.path(), std::ios::binary | std::ios::trunc)
            << Json::writeString(writer, root) << "\n";
        changed = true;
    }
    if (!changed) {
        error = "the sample has no type of id " + std::to_string(id);
        return false;
    }
    SBuildSummary summary;
    return BuildLibrary({sources, library, false, ""}, summary, error);
}

}  // namespace sample_testing
