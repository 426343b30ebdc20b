// Where the sources of the bundled sample library lie in the source tree (data/sample), for the
// tests and the benchmarks that build it.
#pragma once

#include <filesystem>

inline std::filesystem::path SampleLibrarySource() {
    return ZEPHRA_SAMPLE_SOURCE;
}
