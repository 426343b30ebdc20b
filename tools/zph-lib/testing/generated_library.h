// A maker's large library for the tests and benchmarks that need one: the sample's airplanes copied
// under new ids, makers and series until there are `airplanes` of them, beside the sample's
// helicopters and ground vehicles, built as `zph-lib build` builds (the tool's builder and the
// library writer).
#pragma once

#include <filesystem>
#include <string>

#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/testing/sample_source.h"

namespace sample_testing {

// Ids of the copies start here, clear of the sample's own ids and below the tow-bars' range.
inline constexpr int kFirstGeneratedId = 20000;
// The copies are spread over this many makers, each with series of its own.
inline constexpr int kGeneratedMakers = 100;

// Writes the library into `folder` (encrypted with `key`, or plain when it is empty). The copy n
// (from 0) of a sample airplane is "<name> #n" of the series "<series>-n" by "Maker <n mod 100>".
// False with the reason in `error`.
inline bool BuildGeneratedLibrary(const std::filesystem::path& folder, int airplanes, const std::string& key,
                                  std::string& error) {
    SLibrarySources sources;
    if (!ReadLibrarySources(SampleLibrarySource(), sources, error)) {
        return false;
    }
    const std::vector<SAirplaneSource> samples = sources.airplanes;
    const std::vector<std::string> files = sources.airplaneFiles;
    sources.airplanes.clear();
    sources.airplaneFiles.clear();
    for (int n = 0; n < airplanes && !samples.empty(); ++n) {
        const std::size_t sample = static_cast<std::size_t>(n) % samples.size();
        const int round = n / static_cast<int>(samples.size());
        SAirplaneSource copy = samples[sample];
        copy.id = kFirstGeneratedId + n;
        copy.maker = "Maker " + std::to_string(round % kGeneratedMakers);
        copy.series = samples[sample].series + "-" + std::to_string(round);
        copy.name = samples[sample].name + " #" + std::to_string(round);
        sources.airplanes.push_back(std::move(copy));
        sources.airplaneFiles.push_back(files[sample]);
    }
    SBuildSummary summary;
    return BuildLibraryFromSources(sources, {{}, folder, !key.empty(), key}, summary, error);
}

}  // namespace sample_testing
