// Test support: a document whose marks, dimension lines and dots carry colours of their own, so that
// the overlap check (page_overlaps.h) tells them from the table's grey and the drawing's black, the
// check of every sheet of every built page, and the check of what a page shows of its subject.
#pragma once

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "document/testing/peers.h"
#include "document/tests/page_fixture.h"
#include "document/tests/page_overlaps.h"
#include "document/tests/sheet_drawing.h"
#include "document/tests/sheet_reading.h"
#include "document/vpe_engine.h"
#include "document/vpe_painter.h"
#include "document/vpe_table.h"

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

    // What is wrong with the page's drawing, each a sentence; empty when the page shows its subject
    // whole and large enough (`id` is the selected type's, for a helicopter's published figures):
    // - the drawing, its texts included, lies in the body and clear of the title line, the table and
    //   the notes (its area);
    // - its lines are drawn at one scale across and down, as the page's drawing block has them, so
    //   nothing of it is left out or cut off; a helicopter is as long as its overall length with
    //   rotors turning and as wide as its rotor, by the sample's published figures;
    // - its vector extents are at least a fifth of the sheet's height, unless it spans the width
    //   between the margins (a drawing the sheet's width bounds);
    // - every sheet of the page but the last is filled to within a few rows of its footer, but for
    //   the room of rows kept together on the last sheet, so that it holds no fewer than
    //   kLeastRows (the room left is less than the last sheet's table).
    std::vector<std::string> DrawingFindings(const SBuiltPage& page, unsigned id) {
        std::vector<std::string> found;
        const double width = m_print->PageWidth();
        const double height = m_print->PageHeight();
        const SSheetBody body = BodyOf(m_print->GetPage(page.firstSheet));
        const SSheetDrawing drawing = DrawingOf(body);
        const auto at = [](const SBox& box) {
            return " (" + std::to_string(std::lround(box.left)) + ", " +
                   std::to_string(std::lround(box.top)) + ", " + std::to_string(std::lround(box.right)) +
                   ", " + std::to_string(std::lround(box.bottom)) + ")";
        };
        if (drawing.lines.Empty()) {
            return {"no drawing on its first sheet"};
        }
        if (drawing.all.top < body.rule - 1.0 || drawing.all.bottom > body.footerRule + 1.0 ||
            drawing.all.left < 100 - 1.0 || drawing.all.right > width - 100 + 1.0) {
            found.push_back("the drawing" + at(drawing.all) + " reaches out of the body");
        }
        for (const SBox& part : drawing.partBoxes) {
            if (drawing.all.Overlaps(part, 1.0)) {
                found.push_back("the drawing" + at(drawing.all) + " reaches over the table" + at(part));
                break;
            }
        }
        // The page's drawing block without its texts, as the painter fits it.
        CVpeDocumentEngine engine(*m_print);
        CBlockDescriptor block;
        CVpeTable table(engine);
        std::string name;
        EXPECT_TRUE(m_doc->BuildPage(page.id, block, table, name));
        SZephraDocPeer::GrowMarks(*m_doc, page, block);
        CQM2DPoint minimum(DBL_MAX, DBL_MAX);
        CQM2DPoint maximum(-DBL_MAX, -DBL_MAX);
        for (const CCadEntity& entity : block.GetEntities()) {
            CVpePainter::AddToFitBox(entity, minimum, maximum);
        }
        const double across = maximum.x - minimum.x;
        const double down = maximum.y - minimum.y;
        const bool wide = drawing.lines.Width() >= drawing.lines.Height();
        const double scale = wide ? drawing.lines.Width() / across : drawing.lines.Height() / down;
        const double other = wide ? drawing.lines.Height() : drawing.lines.Width();
        const double expected = scale * (wide ? down : across);
        if (std::abs(other - expected) > 3.0 + 0.003 * expected) {
            found.push_back("the drawing" + at(drawing.lines) + " is not its whole block of " +
                            std::to_string(across) + " by " + std::to_string(down) + " at one scale");
        }
        if (const SHelicopterSource* helicopter = HelicopterSource(id);
            helicopter && page.id == PAGE_HELICOPTER) {
            const double ratio = helicopter->overallLength / helicopter->rotorDiameter;
            if (std::abs(across / down - ratio) > 0.002 * ratio) {
                found.push_back("the helicopter is drawn " + std::to_string(across) + " long and " +
                                std::to_string(down) + " wide; its overall length is " +
                                std::to_string(helicopter->overallLength) + ", its rotor " +
                                std::to_string(helicopter->rotorDiameter));
            }
        }
        if (drawing.lines.Height() < height / 5 - 1.0 && drawing.all.Width() < width - 200 - 5.0) {
            found.push_back("the drawing" + at(drawing.lines) +
                            " is lower than a fifth of the sheet's height " + std::to_string(height) +
                            " and narrower than the body");
        }
        for (int sheet = page.firstSheet; sheet + 1 < page.firstSheet + page.sheets; ++sheet) {
            const SSheetBody sheetBody = BodyOf(m_print->GetPage(sheet));
            const SSheetDrawing parts = DrawingOf(sheetBody);
            const SSheetDrawing next = DrawingOf(BodyOf(m_print->GetPage(sheet + 1)));
            // Room for a block of the heading row, a section's heading and a row, below the gaps the
            // page keeps above its footer.
            const double lowest = std::max({parts.lowestCell, parts.parts.bottom, parts.all.bottom});
            const double room = sheetBody.footerRule - 30.0 - lowest;
            // The last sheet's table, kept together, would not have fitted in the room left.
            SBox lastTable;
            if (sheet + 2 == page.firstSheet + page.sheets) {
                for (const SPrintedBlock& printed : PrintedBlocks(BodyOf(m_print->GetPage(sheet + 1)))) {
                    lastTable.AddPoint(printed.box.left, printed.box.top);
                    lastTable.AddPoint(printed.box.right, printed.box.bottom);
                }
            }
            const bool keptTogether = !lastTable.Empty() && lastTable.Height() > room;
            if (room >= 3.0 * std::max(parts.tallestCell, next.tallestCell) + 50.0 && !keptTogether) {
                found.push_back("sheet " + std::to_string(sheet) + " leaves " +
                                std::to_string(std::lround(room)) +
                                " free under its lowest part before the next sheet");
            }
        }
        return found;
    }

    // The sample's source of the helicopter `id`; none for another id.
    static const SHelicopterSource* HelicopterSource(unsigned id) {
        static const std::map<unsigned, SHelicopterSource> helicopters = [] {
            SLibrarySources sources;
            std::string error;
            EXPECT_TRUE(ReadLibrarySources(SampleLibrarySource(), sources, error)) << error;
            std::map<unsigned, SHelicopterSource> byId;
            for (const SHelicopterSource& helicopter : sources.helicopters) {
                byId.emplace(static_cast<unsigned>(helicopter.id), helicopter);
            }
            return byId;
        }();
        const auto found = helicopters.find(id);
        return found == helicopters.end() ? nullptr : &found->second;
    }

    SOverlapColours m_colours;
};

}  // namespace page_testing
