// Test support: a document whose marks, dimension lines and dots carry colours of their own, so that
// the overlap check (page_overlaps.h) tells them from the table's grey and the drawing's black, and
// the check of every sheet of every built page.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/tests/page_fixture.h"
#include "document/tests/page_overlaps.h"

namespace page_testing {

inline constexpr COLORREF kServicePointDisc = 0xE5E6E6;
inline constexpr COLORREF kDoorDisc = 0xE6E5E6;
inline constexpr COLORREF kArrangementDisc = 0xE6E6E5;
inline constexpr COLORREF kAnnotation = 0x010101;
inline constexpr COLORREF kDot = 0x020202;   // the points' dots, told from the tyres
inline constexpr COLORREF kTyre = 0x000000;  // the drawings' filled details
inline constexpr COLORREF kBody = 0x030303;  // the views' bodies in the checker's own cases
// The jet-blast contours' fills, which the legend's keys take too.
inline constexpr COLORREF kContourFills[] = {0xA50000, 0xFFDF7F, 0x00FF3F, 0x7F7FFF,
                                             0xA500A5, 0x007FFF, 0x7FDFFF, 0x003FFF};
inline constexpr std::size_t kShownFindings = 12;

class LegiblePageTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        if (HasFatalFailure()) {
            return;  // the fixture could not be set up: its failure says why, and the test is skipped
        }
        m_doc->m_crServicePointsLight = kServicePointDisc;
        m_doc->m_crDoorsLight = kDoorDisc;
        m_doc->m_crServiceArrLight = kArrangementDisc;
        m_doc->m_crAnnotation = kAnnotation;
        m_doc->m_crServicePointsDark = kDot;
        m_doc->m_crDoorsDark = kDot;
        for (const COLORREF disc : {kServicePointDisc, kDoorDisc, kArrangementDisc}) {
            m_colours.marks.push_back(printengine::Rgb::FromColorRef(disc));
        }
        m_colours.annotation = printengine::Rgb::FromColorRef(kAnnotation);
        for (const COLORREF fill : kContourFills) {
            m_colours.keys.push_back(printengine::Rgb::FromColorRef(fill));
        }
    }

    // What the overlap check finds on one sheet of a built page: every page's discs keep off the
    // tyres; the doors' discs also off the side view they label (the service points' and the
    // vehicles' discs stand on the airplane). No view runs over another.
    std::vector<std::string> SheetFindings(const SBuiltPage& page, int sheet) const {
        SOverlapColours colours = m_colours;
        colours.details.push_back(printengine::Rgb::FromColorRef(kTyre));
        const printengine::Rgb airplaneFill = printengine::Rgb::FromColorRef(m_doc->Settings().m_crFill);
        colours.bodies.push_back(airplaneFill);
        if (page.id == PAGE_DOORS) {
            colours.details.push_back(airplaneFill);
        }
        return FindOverlaps(m_print->GetPage(sheet), colours);
    }

    // One failure per sheet that does not read clean, naming the type, the unit and the page.
    void ExpectBuiltPagesReadClean(const std::string& what) {
        ASSERT_FALSE(m_doc->m_builtPages.empty()) << what;
        for (const SBuiltPage& page : m_doc->m_builtPages) {
            for (int sheet = page.firstSheet; sheet < page.firstSheet + page.sheets; ++sheet) {
                const std::vector<std::string> found = SheetFindings(page, sheet);
                if (found.empty()) {
                    continue;
                }
                std::string list;
                for (std::size_t i = 0; i < found.size() && i < kShownFindings; ++i) {
                    list += "\n  " + found[i];
                }
                ADD_FAILURE() << what << ", page \"" << page.name << "\", sheet " << sheet << ": "
                              << found.size() << " findings" << list;
            }
        }
    }

    SOverlapColours m_colours;
};

}  // namespace page_testing
