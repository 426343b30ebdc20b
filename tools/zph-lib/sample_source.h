// Where the sources of the bundled sample library lie in the source tree (data/sample), for the
// tests and the benchmark that build it.
#pragma once

#include <filesystem>

std::filesystem::path SampleLibrarySource();
