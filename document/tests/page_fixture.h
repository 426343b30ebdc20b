// The sample library, built once per test program and opened, and a document whose pages are built
// into a fresh print-engine document with a fixed clock, locale and version text.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/zephra_doc.h"
#include "geometry/testing/golden_block.h"
#include "platform/printengine/pdf/pdf_writer.h"
#include "platform/printengine/print_document.h"
#include "platform/printengine/testing/sample_pages.h"
#include "platform/printengine/testing/tool_output.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "testing/golden_file.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/testing/sample_library_suite.h"
#include "tools/zph-lib/testing/sample_source.h"

namespace page_testing {

// Sample library ids.
constexpr unsigned kATR72 = 1003;
constexpr unsigned kA320 = 1006;
constexpr unsigned kB737 = 1008;
constexpr unsigned kB777_300ER = 1013;
constexpr unsigned kA380 = 1015;
constexpr unsigned kH135 = 2001;
constexpr unsigned kAW139 = 2003;

// The ids of every airplane and helicopter of the sample library, from its sources.
inline std::vector<unsigned> SampleTypeIds() {
    SLibrarySources sources;
    std::string error;
    EXPECT_TRUE(ReadLibrarySources(SampleLibrarySource(), sources, error)) << error;
    std::vector<unsigned> ids;
    for (const SAirplaneSource& airplane : sources.airplanes) {
        ids.push_back(static_cast<unsigned>(airplane.id));
    }
    for (const SHelicopterSource& helicopter : sources.helicopters) {
        ids.push_back(static_cast<unsigned>(helicopter.id));
    }
    return ids;
}

// The distance units a user can choose: metres, feet, feet and inches, and inches (which Settings
// offers when it is stored), with the names tests give them.
inline constexpr int kDistanceUnits[] = {1, 2, 5, 4};

inline std::string DistanceUnitName(int unit) {
    return unit == 1 ? "m" : unit == 2 ? "ft" : unit == 5 ? "ft-in" : "in";
}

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

// `TLibrary`: the library the suite's pages are built from (the sample, or a variant of it).
template <class TLibrary = sample_testing::COpenSampleLibrary>
class TPageTest : public sample_testing::CSampleLibrarySuite<::testing::Test, TLibrary> {
protected:
    using Suite = sample_testing::CSampleLibrarySuite<::testing::Test, TLibrary>;

    void SetUp() override {
        ASSERT_TRUE(Suite::SampleLibrary().Open()) << Suite::SampleLibrary().Error();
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
    // The built pages as a PDF in the suite's folder (title = name, fixed clock); with ZEPHRA_PNG_OUT
    // set, also as 100-dpi PNGs there for people to look at. Returns the PDF's path.
    std::string WritePagesPdf(const std::string& name) {
        const std::filesystem::path pdf = Suite::SampleLibrary().Folder() / (name + ".pdf");
        printengine::PdfInfo info;
        info.title = name;
        info.author = "Zephra 3";
        info.clock = [] { return std::chrono::system_clock::time_point(); };
        const printengine::PdfResult result = printengine::WritePdf(*m_print, pdf.string(), info);
        EXPECT_TRUE(result.ok) << result.error;
        if (const char* out = std::getenv("ZEPHRA_PNG_OUT")) {
            printengine::testing::RunTool("pdftoppm -png -r 100 '" + pdf.string() + "' '" + std::string(out) +
                                          "/" + name + "'");
        }
        return pdf.string();
    }
    // The PDF of the built pages as pdftotext reads it (layout kept, so labels and values share lines).
    std::string PdfText(const std::string& name) {
        return printengine::testing::RunTool("pdftotext -layout '" + WritePagesPdf(name) + "' -");
    }

    std::string m_fontError;
    std::unique_ptr<settings::Hive> m_hive = settings::CreateInMemoryHive();
    std::unique_ptr<CZephraDoc> m_doc;
    std::unique_ptr<printengine::PrintDocument> m_print;
};

using PageTest = TPageTest<>;

}  // namespace page_testing
