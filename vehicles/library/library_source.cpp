#include "vehicles/library/library_source.h"

#include "vehicles/library/object_repository.h"

namespace {
ISODefLibrarySource* g_librarySource = nullptr;
}

ISODefLibrarySource* GetLibrarySource() {
    return g_librarySource;
}

void SetLibrarySource(ISODefLibrarySource* source) {
    if (source == g_librarySource) {
        return;
    }
    // Objects and headers read from one source are never served for another.
    ClearObjectRepository();
    g_librarySource = source;
}
