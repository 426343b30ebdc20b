// Test support: one QGuiApplication for the whole test program, on the offscreen platform unless
// the environment names another, so fonts and painting work without a display.
#pragma once

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "testing/qt_test_application.h"

class QtTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { test_scope::TestApplication<QGuiApplication>("zephra-test"); }
};

// Registers the environment once per test program (include from one test file per program).
#define ZEPHRA_QT_TEST_ENVIRONMENT()                           \
    static ::testing::Environment* const zephraQtEnvironment = \
        ::testing::AddGlobalTestEnvironment(new QtTestEnvironment)
