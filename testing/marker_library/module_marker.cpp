// A library with nothing in it but the telling that it was loaded (marker_library.h): any loader's
// module, an OpenSSL provider module among them.
#include "testing/marker_library/marker_library.h"

namespace {

__attribute__((constructor)) void TellModuleMarkerLoaded() {
    marker_library::TellLoaded(reinterpret_cast<const void*>(&TellModuleMarkerLoaded));
}

}  // namespace
