// Test support for test programs that make a Qt application object: Qt wants the user's runtime
// folder ($XDG_RUNTIME_DIR); without one it makes "runtime-<user>" in the temporary folder and leaves
// it there. Called before the application object is made, this names a private folder of the test
// program's own when XDG_RUNTIME_DIR is not set, and the folder is removed when the program ends.
// Shared by the tests of every module with Qt.
#pragma once

#include <stdlib.h>

#include "testing/temp_folder.h"

namespace test_scope {

inline void ProvideRuntimeFolder() {
    if (::getenv("XDG_RUNTIME_DIR") != nullptr) {
        return;
    }
    // Mode 0700, as Qt asks of a runtime folder.
    static const CTempFolder folder(CTempFolder::ProgramParent());
    if (folder.Ok()) {
        ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
    }
}

}  // namespace test_scope
