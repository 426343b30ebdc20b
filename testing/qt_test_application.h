// Test support: the one Qt application object of a test program or benchmark, made on first use on
// the offscreen platform (unless the environment names another) with a runtime folder of the
// program's own. It is never destroyed: an application object torn down among static destructors
// can crash on exit.
#pragma once

#include <QtGlobal>
#include <string>

#include "testing/qt_runtime_folder.h"

namespace test_scope {

template <class TApplication>
TApplication& TestApplication(const char* programName) {
    static TApplication* const app = [programName] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        ProvideRuntimeFolder();
        static int argc = 1;
        static std::string name = programName;
        static char* argv[] = {name.data(), nullptr};
        return new TApplication(argc, argv);
    }();
    return *app;
}

}  // namespace test_scope
