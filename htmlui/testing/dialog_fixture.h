// Test support for dialogs: one QApplication (offscreen unless the environment names another
// platform), page resources from a map in front of the program's own, a fixed work area and a
// dialog whose hooks a test fills in.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "htmlui/htm_dialog.h"
#include "htmlui/htm_resources.h"
#include "htmlui/htm_work_area.h"
#include "htmlui/testing/fixed_work_area.h"
#include "testing/qt_test_application.h"

class WidgetTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { test_scope::TestApplication<QApplication>("zephra-test"); }
};

// Resources by "NAME.TYPE" (upper case), then the program's own.
class MapResources : public HtmlResourceModule {
public:
    std::map<std::string, std::string> items;
    mutable std::vector<std::string> asked;  // every "NAME.TYPE" looked up, in order
    std::optional<std::string> Find(const std::string& name, const std::string& type) const override {
        asked.push_back(ToUpperAscii(name) + "." + ToUpperAscii(type));
        auto it = items.find(asked.back());
        if (it != items.end()) {
            return it->second;
        }
        return QtHtmlResourceModule().Find(name, type);
    }
};

// Installs the map resources and the fixed work area for one test; pages go in by name.
struct DialogTest : ::testing::Test {
    MapResources resources;
    FixedWorkArea workArea;
    DialogTest() {
        SetCurrentHtmlResourceModule(&resources);
        SetWorkAreaSource(&workArea);
    }
    ~DialogTest() override {
        SetCurrentHtmlResourceModule(nullptr);
        SetWorkAreaSource(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void AddPage(const std::string& name, const std::string& text) { resources.items[name + ".HTML"] = text; }
};

// A page with the shared sheet and markup, a layout element and the given body.
inline std::string DialogPage(const std::string& layoutAttributes, const std::string& body,
                              const std::string& title = "Test dialog") {
    return "<html><head><title>" + title +
           "</title><style>@import url(HTM_CTRL_COMMON);</style>"
           "<popup id=\"QMDialogLayout\" " +
           layoutAttributes + "></popup></head><body>" + body +
           "<include src=\"HTM_SCTRL_COMMON\" /></body></html>";
}

class TestDialog : public CHTMDialog {
public:
    using CHTMDialog::CHTMDialog;
    std::function<void()> afterInit;
    std::function<bool(SHTMClickInfo&)> elementClick;
    std::function<bool()> canClose;
    std::function<void(unsigned)> timer;
    std::map<std::string, std::string> values;
    int closeQuestions = 0;

    void OnAfterInit() override {
        if (afterInit) {
            afterInit();
        }
    }
    bool OnElementClick(SHTMClickInfo& info) override {
        ++closeQuestions;
        return elementClick ? elementClick(info) : true;
    }
    bool CanClose() override { return canClose ? canClose() : true; }
    using CHTMDialog::OnTimer;
    void OnTimer(unsigned id) override {
        if (timer) {
            timer(id);
        }
    }
    std::string GetTemplateValue(const std::string& key) override {
        auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    }
};
