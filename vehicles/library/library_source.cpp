#include "vehicles/library/library_source.h"

namespace {
ISODefLibrarySource* g_librarySource = nullptr;
}

ISODefLibrarySource* GetLibrarySource() {
    return g_librarySource;
}

void SetLibrarySource(ISODefLibrarySource* source) {
    g_librarySource = source;
}
