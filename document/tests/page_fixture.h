// The sample library, built once per test program and opened, and a document whose pages are built
// into a fresh print-engine document with a fixed clock, locale and version text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/zephra_doc.h"
#include "platform/printengine/print_document.h"
#include "platform/printengine/testing/sample_pages.h"
#include "platform/testing/temp_folder.h"
#include "tools/zph-lib/library_build.h"
#include "tools/zph-lib/sample_source.h"
#include "vehicles/library/db_reader.h"

namespace page_testing {

// Sample library ids.
constexpr unsigned kA320 = 1006;
constexpr unsigned kB737 = 1008;
constexpr unsigned kA380 = 1015;
constexpr unsigned kH135 = 2001;
constexpr unsigned kAW139 = 2003;

inline std::tm FixedTime() {
    std::tm time{};
    time.tm_year = 2024 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 2;
    time.tm_hour = 3;
    time.tm_min = 4;
    return time;
}

inline SPageFooterSource FixedFooter() {
    SPageFooterSource source;
    source.now = FixedTime;
    source.localeName = "C";
    source.version = [] { return std::string("3.2.0.0/001"); };
    return source;
}

class PageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (s_folder != nullptr) {
            return;
        }
        s_folder = new CTempFolder();
        SBuildSummary summary;
        s_ready =
            BuildLibrary({SampleLibrarySource(), s_folder->Path() / "SOD", false, ""}, summary, s_error) &&
            CSODefDBReader::Instance().OpenLibrary((s_folder->Path() / "SOD").string(), "");
        if (!s_ready && s_error.empty()) {
            s_error = CSODefDBReader::Instance().GetErrorText();
        }
    }
    static void TearDownTestSuite() {
        CSODefDBReader::Instance().Close();
        delete s_folder;
        s_folder = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(s_ready) << s_error;
        const printengine::FontSet* fonts = printengine::testing::SharedFonts(&m_fontError);
        ASSERT_NE(fonts, nullptr) << m_fontError;
        m_doc = std::make_unique<CZephraDoc>(*m_hive);
        m_doc->SetFooterSource(FixedFooter());
        NewPrintDocument();
    }
    void TearDown() override {
        m_doc.reset();
        m_print.reset();
    }
    // A fresh print-engine document, as the view opens one before every rebuild.
    void NewPrintDocument() {
        m_print = std::make_unique<printengine::PrintDocument>(*printengine::testing::SharedFonts());
        m_doc->m_hVpeDoc = m_print.get();
    }
    void Rebuild() {
        NewPrintDocument();
        m_doc->BuildPages(SPageMargins{});
    }

    static inline CTempFolder* s_folder = nullptr;
    static inline bool s_ready = false;
    static inline std::string s_error;
    std::string m_fontError;
    std::unique_ptr<settings::Hive> m_hive = settings::Hive::CreateInMemory();
    std::unique_ptr<CZephraDoc> m_doc;
    std::unique_ptr<printengine::PrintDocument> m_print;
};

}  // namespace page_testing
