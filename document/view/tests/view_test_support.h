// Test support for the document's widgets: one application object, the fonts, the sample library
// built once per test program, and a page builder that writes small numbered test pages.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>

#include "document/zephra_doc.h"
#include "platform/printengine/print_document.h"
#include "platform/printengine/qt/qt_fonts.h"
#include "testing/qt_test_application.h"
#include "tools/zph-lib/testing/sample_library_open.h"

namespace view_test {

constexpr unsigned kA320 = 1006;
constexpr unsigned kA380 = 1015;
constexpr unsigned kB737 = 1008;
constexpr unsigned kA319 = 1005;
constexpr unsigned kA321 = 1007;
constexpr unsigned kAtr72 = 1003;
constexpr unsigned kH135 = 2001;

inline QApplication& TestApplication() {
    return test_scope::TestApplication<QApplication>("zephra_document_view_tests");
}

inline const printengine::FontSet& Fonts() {
    static std::unique_ptr<printengine::FontSet> fonts = [] {
        std::string error;
        auto loaded = printengine::FontSet::Load(&error);
        if (!loaded) {
            ADD_FAILURE() << error;
        }
        return loaded;
    }();
    return *fonts;
}

inline const printengine::QtFontFaces& Faces() {
    TestApplication();
    static std::unique_ptr<printengine::QtFontFaces> faces = [] {
        std::string error;
        auto loaded = printengine::QtFontFaces::Load(Fonts(), &error);
        if (!loaded) {
            ADD_FAILURE() << error;
        }
        return loaded;
    }();
    return *faces;
}

// The sample library, built and opened once for the whole program; false (with the reason) when
// that failed. Its folder is removed when the program ends.
inline bool OpenSampleLibrary(std::string& error) {
    static const sample_testing::COpenSampleLibrary library;
    error = library.Error();
    return library.Open();
}

// Writes `count` pages, each with its number as text and, on page 1, five header cells with click
// ids 1 to 5 and one without; records them as built pages of the document (ids 1, 3, 4, 5, 2), the
// second page continued on `secondPageSheets` sheets, and, as the page assembly does, ends by going
// to the current page.
inline void BuildTestPages(CZephraDoc& doc, printengine::PrintDocument& pages, int count,
                           int secondPageSheets = 1) {
    using printengine::Coord;
    static const int ids[] = {PAGE_GENERAL, PAGE_DOORS, PAGE_SERVICE_POINTS, PAGE_SERVICE_ARRANGEMENT,
                              PAGE_JET_BLAST};
    doc.m_builtPages.clear();
    int sheet = 0;
    for (int n = 1; n <= count; ++n) {
        const int id = ids[(n - 1) % 5];
        const int sheets = n == 2 ? secondPageSheets : 1;
        doc.m_builtPages.push_back({id, "Page " + std::to_string(id), sheet + 1, sheets});
        for (int s = 0; s < sheets; ++s) {
            if (++sheet > 1) {
                pages.NewPage();
            }
            pages.SetFont("Arial", 24);
            pages.Print(Coord(200), Coord(200), "Test page " + std::to_string(n));
            pages.SetFont("Arial", 10);
            for (int cell = 0; cell <= 5; ++cell) {
                pages.SetClickId(cell == 5 ? 0 : cell + 1);
                const std::int32_t x = 200 + cell * 300;
                pages.WriteFramed(Coord(x), Coord(400), Coord(x + 300), Coord(500),
                                  "Cell " + std::to_string(cell));
            }
            pages.SetClickId(0);
            pages.SetPenWidth(5);
            pages.Line(Coord(200), Coord(700), Coord(1900), Coord(2700));
        }
    }
    doc.GoToPage(doc.m_nCurrentPage);
}

}  // namespace view_test
