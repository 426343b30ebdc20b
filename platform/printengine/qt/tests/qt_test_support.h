// Test support for the Qt outputs: one application object for the whole test program (headless
// unless the environment names another platform) and the engine's fonts as both libraries see them.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>

#include <memory>
#include <string>

#include "platform/printengine/qt/qt_fonts.h"
#include "platform/printengine/testing/sample_pages.h"
#include "testing/qt_test_application.h"

namespace printengine::testing {

inline QApplication& TestApplication() {
    return test_scope::TestApplication<QApplication>("zephra_printengine_qt_tests");
}

// Null (with a test failure) when the fonts cannot be loaded.
inline const QtFontFaces* TestQtFonts() {
    TestApplication();
    static std::string error;
    static const std::unique_ptr<QtFontFaces> faces = [] {
        const FontSet* fonts = SharedFonts(&error);
        return fonts == nullptr ? nullptr : QtFontFaces::Load(*fonts, &error);
    }();
    if (!faces) {
        ADD_FAILURE() << error;
    }
    return faces.get();
}

}  // namespace printengine::testing
