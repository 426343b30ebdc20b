// Test support: one QGuiApplication for the whole test program, on the offscreen platform unless
// the environment names another, so fonts and painting work without a display.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cstdlib>
#include <memory>

#include "platform/testing/qt_runtime_folder.h"

class QtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        test_scope::ProvideRuntimeFolder();
        static int argc = 1;
        static char name[] = "zephra-test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};

// Registers the environment once per test program (include from one test file per program).
#define ZEPHRA_QT_TEST_ENVIRONMENT()                           \
    static ::testing::Environment* const zephraQtEnvironment = \
        ::testing::AddGlobalTestEnvironment(new QtTestEnvironment)
