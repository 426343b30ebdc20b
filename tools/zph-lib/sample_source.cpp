#include "tools/zph-lib/sample_source.h"

std::filesystem::path SampleLibrarySource() {
    return ZEPHRA_SAMPLE_SOURCE;
}
