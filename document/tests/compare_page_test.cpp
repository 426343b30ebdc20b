// The compare page of the sample airplanes: drawing order and colours by selection, the three
// alignments, the fill switch, the compare table's header cells, the assembled A4 page with five
// airplanes, and the builder's drawing and table against reviewed dumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <numeric>
#include <regex>

#include "document/page_body_layout.h"
#include "document/page_compare.h"
#include "document/tests/page_fixture.h"
#include "document/tests/sheet_reading.h"
#include "document/vpe_engine.h"
#include "document/vpe_table.h"
#include "geometry/block_descriptor.h"
#include "geometry/testing/block_dump.h"
#include "platform/printengine/pdf/pdf_writer.h"
#include "platform/printengine/testing/tool_output.h"
#include "testing/golden_file.h"
#include "vehicles/library/attr_airplane.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/object_repository.h"

namespace {

using namespace page_testing;

constexpr unsigned kB747 = 1014;
constexpr unsigned kB777_300ER = 1013;
constexpr unsigned kB777_200ER = 1012;
constexpr unsigned kB787 = 1011;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The sections of the compare table, which head its rows.
const std::vector<std::string> kSections = {"Classification", "Main dimensions", "Turning characteristics",
                                            "Weights", "Other"};

TEST(CompareOrder, LongestFirstEqualsInSelectionOrderNoNumberLast) {
    struct Case {
        std::vector<double> lengths;
        std::vector<std::size_t> order;
    };
    const Case cases[] = {
        {{40.0, 70.0, 40.0}, {1, 0, 2}},
        {{kNaN, 50.0, 60.0}, {2, 1, 0}},
        {{50.0, kNaN, 50.0, kNaN, 72.7}, {4, 0, 2, 1, 3}},
        {{30.0}, {0}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareDrawingOrder(c.lengths), c.order) << c.lengths.size();
    }
}

TEST(CompareStyles, FillSwitchSetsTheFillOrTheWheels) {
    constexpr COLORREF kColour = 0x123456;
    const SCadStyle compare(kColour, 0);
    for (const bool filled : {true, false}) {
        for (const bool wheelsStyled : {true, false}) {
            CSODefAttrAirplane attr;
            attr.SetItemStyle(2, SCadStyle(0x000000, 0));
            attr.SetItemStyle(3, SCadStyle(0xC0C0C0, 0));
            if (wheelsStyled) {
                attr.SetItemStyle(7, SCadStyle(0x000000, 0));
            }
            ApplyCompareStyles(attr, kColour, filled);
            const auto& items = attr.GetItemStyles();
            EXPECT_EQ(items.at(2).mode, 0);
            EXPECT_EQ(attr.m_display.style.colour, kColour);
            EXPECT_EQ(attr.m_display.style.mode, 1);
            EXPECT_EQ(attr.m_display.style.index, 0);
            EXPECT_EQ(attr.m_display.style.code1, 0xFFF0);
            if (filled) {
                EXPECT_EQ(items.at(3).colour, kColour);
                EXPECT_EQ(items.at(3).mode, 1);
                EXPECT_EQ(items.count(7), wheelsStyled ? 1u : 0u);  // switched off, never added
                if (wheelsStyled) {
                    EXPECT_EQ(items.at(7).mode, 0);
                }
            } else {
                EXPECT_EQ(items.at(3).mode, 0);
                EXPECT_EQ(items.at(3).colour, 0xC0C0C0u);
                ASSERT_EQ(items.count(7), 1u);  // added when it was not there
                EXPECT_EQ(items.at(7).colour, kColour);
                EXPECT_EQ(items.at(7).mode, 1);
            }
        }
    }
}

TEST(CompareAlignment, ShiftBringsTheReferencePointToTheOrigin) {
    EXPECT_EQ(CompareAlignmentShift(0, 12.5, 10.0), -12.5);
    EXPECT_EQ(CompareAlignmentShift(1, 12.5, 10.0), -10.0);
    EXPECT_EQ(CompareAlignmentShift(2, 12.5, 10.0), 0.0);
    EXPECT_EQ(CompareAlignmentShift(7, 12.5, 10.0), 0.0);
}

// Changes the main figures of a cached library airplane for one test and puts them back.
class CMainFiguresEdit {
public:
    explicit CMainFiguresEdit(unsigned id)
        : m_data(std::dynamic_pointer_cast<CSODefDataAirplane>(GetDataByHandle(CVehHandle(id)))),
          m_main(m_data->m_mainBlock) {}
    ~CMainFiguresEdit() { m_data->m_mainBlock = m_main; }
    CMainFiguresEdit(const CMainFiguresEdit&) = delete;
    CMainFiguresEdit& operator=(const CMainFiguresEdit&) = delete;
    void SetLength(double metres) {
        m_data->m_mainBlock.SetFloat(airplane_main::kOverallLength, static_cast<float>(metres));
    }

private:
    std::shared_ptr<CSODefDataAirplane> m_data;
    decltype(CSODefDataAirplane::m_mainBlock) m_main;
};

// The colour an entity is drawn in: its pen when set, else its fill.
COLORREF DrawnColour(const CCadEntity& e) {
    if (e.GetPenStyle().IsSet()) {
        return e.GetPenStyle().colour;
    }
    return e.GetFillStyle().IsSet() ? e.GetFillStyle().colour : 0xFFFFFFFF;
}

class ComparePage : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        if (HasFatalFailure()) {
            return;  // the fixture could not be set up: its failure says why, and the test is skipped
        }
        m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
        m_engine = std::make_unique<CVpeDocumentEngine>(*m_print);
    }
    void TearDown() override {
        m_engine.reset();
        PageTest::TearDown();
    }
    void Select(std::initializer_list<unsigned> ids) {
        for (const unsigned id : ids) {
            ASSERT_TRUE(m_doc->SelectObject(id, true)) << id;
        }
    }
    // Builds the page and answers the compare colour numbers (1 to 5) in the order the airplanes
    // were drawn, each airplane's entities in one run.
    std::vector<int> DrawnColourNumbers(CBlockDescriptor& drawing) {
        const auto& colours = m_doc->Settings().m_crCompare;
        std::vector<int> runs;
        for (const CCadEntity& e : drawing.GetEntities()) {
            const auto found = std::find(colours.begin(), colours.end(), DrawnColour(e));
            if (found == colours.end()) {
                continue;
            }
            const int number = static_cast<int>(found - colours.begin()) + 1;
            if (runs.empty() || runs.back() != number) {
                runs.push_back(number);
            }
        }
        return runs;
    }
    // The box of each compare colour's entities, by colour number.
    std::map<int, std::pair<CQM2DPoint, CQM2DPoint>> BoxesByColour(const CBlockDescriptor& drawing) {
        const auto& colours = m_doc->Settings().m_crCompare;
        std::map<int, std::pair<CQM2DPoint, CQM2DPoint>> boxes;
        for (const CCadEntity& e : drawing.GetEntities()) {
            const auto found = std::find(colours.begin(), colours.end(), DrawnColour(e));
            if (found == colours.end()) {
                continue;
            }
            const int number = static_cast<int>(found - colours.begin()) + 1;
            auto entry =
                boxes.try_emplace(number, CQM2DPoint(DBL_MAX, DBL_MAX), CQM2DPoint(-DBL_MAX, -DBL_MAX));
            e.AddToExtents(entry.first->second.first, entry.first->second.second);
        }
        return boxes;
    }

    std::unique_ptr<CVpeDocumentEngine> m_engine;
};

TEST_F(ComparePage, LongestDrawnFirstInTheColoursOfTheSelection) {
    CMainFiguresEdit a(kA320);
    CMainFiguresEdit b(kA380);
    CMainFiguresEdit c(kB737);
    a.SetLength(40.0);
    b.SetLength(70.0);
    c.SetLength(40.0);
    Select({kA320, kA380, kB737});
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildComparePage(drawing, table));
    EXPECT_EQ(DrawnColourNumbers(drawing), (std::vector<int>{2, 1, 3}));
    // The table keeps the selection order.
    EXPECT_EQ(table.Cell(0, 2).text, "A320-200");
    EXPECT_EQ(table.Cell(0, 3).text, "A380-800");
    EXPECT_EQ(table.Cell(0, 4).text, "737-800");

    // A length that is not a number draws that airplane last, the others as before.
    b.SetLength(kNaN);
    CBlockDescriptor again;
    CVpeTable second(*m_engine);
    ASSERT_TRUE(m_doc->BuildComparePage(again, second));
    EXPECT_EQ(DrawnColourNumbers(again), (std::vector<int>{1, 3, 2}));
}

TEST_F(ComparePage, EachAlignmentPutsItsReferencePointsOnOnePoint) {
    Select({kA320, kA380, kB737});
    const unsigned ids[] = {kA320, kA380, kB737};
    std::map<int, std::map<int, double>> noseX;  // alignment -> colour number -> drawn nose
    for (const int alignment : {0, 1, 2}) {
        m_doc->m_nCompareAlign = alignment;
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        ASSERT_TRUE(m_doc->BuildComparePage(drawing, table));
        for (const auto& [number, box] : BoxesByColour(drawing)) {
            noseX[alignment][number] = box.second.x;
        }
        ASSERT_EQ(noseX[alignment].size(), 3u) << alignment;
    }
    for (int i = 0; i < 3; ++i) {
        const auto data = std::dynamic_pointer_cast<CSODefDataAirplane>(GetDataByHandle(CVehHandle(ids[i])));
        const double nose = data->GetValue(17, 16);
        const double noseGear = data->GetValue(11, 16);
        const double unaligned = noseX[2][i + 1];
        // The plan's front end is its nose: on the main-gear centre alignment it stands the nose
        // distance ahead of the origin.
        EXPECT_NEAR(unaligned, nose, 0.05) << ids[i];
        EXPECT_NEAR(noseX[0][i + 1], unaligned - nose, 1e-9) << ids[i];
        EXPECT_NEAR(noseX[1][i + 1], unaligned - noseGear, 1e-9) << ids[i];
    }
    // Noses on one point: all three front ends meet.
    EXPECT_NEAR(noseX[0][1], noseX[0][2], 0.05);
    EXPECT_NEAR(noseX[0][1], noseX[0][3], 0.05);
}

TEST_F(ComparePage, FillSwitchFillsThePlansOrDrawsTheWheels) {
    Select({kA320, kB737});
    const COLORREF first = m_doc->Settings().m_crCompare[0];
    const auto count = [&](bool filled) {
        m_doc->Settings().m_bCompareFilled = filled;
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        EXPECT_TRUE(m_doc->BuildComparePage(drawing, table));
        std::pair<int, int> areas{0, 0};  // filled in the first colour, any other area
        for (const CCadEntity& e : drawing.GetEntities()) {
            if (e.GetKind() != eArea) {
                continue;
            }
            if (e.GetFillStyle().HasFill() && e.GetFillStyle().colour == first) {
                ++areas.first;
            } else {
                ++areas.second;
            }
        }
        return std::make_pair(areas, drawing.GetCount());
    };
    const auto [filledAreas, filledCount] = count(true);
    const auto [plainAreas, plainCount] = count(false);
    EXPECT_EQ(filledAreas.first, 1);     // the A320's plan fill in its compare colour
    EXPECT_EQ(plainAreas.first, 0);      // no fill without the switch
    EXPECT_GT(plainCount, filledCount);  // the wheels come in instead
    Rebuild();
    WritePagesPdf("compare_unfilled");
}

TEST_F(ComparePage, OneAirplaneGivesAOneColumnPage) {
    Select({kA320});
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildComparePage(drawing, table));
    EXPECT_EQ(table.CellCount(0), 3u);
    EXPECT_EQ(DrawnColourNumbers(drawing), std::vector<int>{1});

    Rebuild();
    ASSERT_EQ(m_doc->m_builtPages.size(), 1u);
    EXPECT_EQ(m_doc->m_builtPages[0].id, PAGE_COMPARE);
    EXPECT_EQ(m_doc->m_builtPages[0].name, "Compare Aircraft");
    EXPECT_TRUE(m_print->Outline().empty());
    const printengine::Page& page = m_print->GetPage(1);
    const auto shown = [&](const std::string& text) {
        return std::any_of(page.objects.begin(), page.objects.end(),
                           [&](const printengine::PageObject& o) { return o.text && o.text->shown == text; });
    };
    EXPECT_TRUE(shown("Zephra 3 - Compare Aircraft"));
    EXPECT_TRUE(shown("Page 1 of 1"));
    EXPECT_TRUE(shown(m_doc->GetSecondDesignation() + " - " + m_doc->GetFirstDesignation()));
    WritePagesPdf("compare_one");

    // Without an airplane there is no page.
    ASSERT_TRUE(m_doc->SelectObject(kA320, true));  // removes it
    CBlockDescriptor none;
    CVpeTable empty(*m_engine);
    EXPECT_FALSE(m_doc->BuildComparePage(none, empty));
}

TEST_F(ComparePage, FiveSampleAirplanesOnA4PortraitStayInsideTheMargins) {
    Select({kA380, kB747, kB777_300ER, kB777_200ER, kB787});
    Rebuild();
    ASSERT_EQ(m_print->PageCount(), 1);
    ASSERT_EQ(m_print->PageWidth(), 2100);
    ASSERT_EQ(m_print->PageHeight(), 2970);
    const printengine::Page& page = m_print->GetPage(1);
    std::vector<int> clickIds;
    printengine::PageBox table{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    std::int32_t drawingBottom = 0;
    std::int32_t footerRule = 0;
    for (const printengine::PageObject& o : page.objects) {
        EXPECT_GE(o.box.left, 100) << o.origin;
        EXPECT_LE(o.box.right, 2000) << o.origin;
        EXPECT_GE(o.box.top, 100) << o.origin;
        EXPECT_LE(o.box.bottom, 2870) << o.origin;
        if (o.clickId != 0) {
            clickIds.push_back(o.clickId);
        }
        if (o.text && o.text->framed) {
            table.left = std::min(table.left, o.box.left);
            table.top = std::min(table.top, o.box.top);
            table.right = std::max(table.right, o.box.right);
            table.bottom = std::max(table.bottom, o.box.bottom);
        }
        if (o.kind == printengine::ObjectKind::kPolygon || o.kind == printengine::ObjectKind::kPolyline) {
            drawingBottom = std::max(drawingBottom, o.box.bottom);
        }
        // The footer rule runs from margin to margin low on the page.
        if (o.kind == printengine::ObjectKind::kLine && o.box.left == 100 && o.box.right == 2000 &&
            o.box.top == o.box.bottom && o.box.top > 1500) {
            footerRule = std::max(footerRule, o.box.top);
        }
    }
    // The header cells answer clicks with the selection places 1 to 5.
    std::sort(clickIds.begin(), clickIds.end());
    clickIds.erase(std::unique(clickIds.begin(), clickIds.end()), clickIds.end());
    EXPECT_EQ(clickIds, (std::vector<int>{1, 2, 3, 4, 5}));
    // The table lies below the drawing and above the footer, within the margins.
    EXPECT_GE(table.left, 100);
    EXPECT_LE(table.right, 2000);
    EXPECT_LT(drawingBottom, table.top);
    ASSERT_GT(footerRule, 0);
    EXPECT_LT(table.bottom, footerRule);

    const std::string pdf = WritePagesPdf("compare_five");
    const std::string text = printengine::testing::RunTool("pdftotext -layout '" + pdf + "' -");
    for (const char* name : {"Compare Aircraft", "Page 1 of 1", "A380-800", "747-400", "777-300ER",
                             "777-200ER", "787-8", "Overall length"}) {
        EXPECT_NE(text.find(name), std::string::npos) << name;
    }
}

// Five airplanes compared on A4, Letter and Legal, upright and across, in metres and kilograms, in
// feet and inches, and in pounds, as printed. Upright, the overlay grows into the room its table
// leaves: its vector extents in the saved PDF are a quarter of the sheet's height at least, unless the
// table leaves it less (the table then reaches the foot of the body); the table in pounds, a note
// longer, stays on the one sheet. Across, no sheet but the last is under half used (the boxes of its
// drawing and its table's blocks against the paper); a further sheet holds three rows of the table at
// least; and the last sheet's table would not have fitted in the room a sheet before it left under its
// drawing, under its table or beside them. Every sheet names the five airplanes.
TEST_F(ComparePage, FiveAirplanesFillTheirSheets) {
    // A fifth colour of its own, so that the overlay's paths are told from the table's black lines.
    m_doc->Settings().m_crCompare[4] = 0x008080;
    Select({kA320, kB777_200ER, kA380, kB777_300ER, kB747});
    std::vector<printengine::Rgb> colours;
    for (std::size_t i = 0; i < 5; ++i) {
        colours.push_back(printengine::Rgb::FromColorRef(m_doc->Settings().m_crCompare[i]));
    }
    std::vector<std::string> names;
    {
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        ASSERT_TRUE(m_doc->BuildComparePage(drawing, table));
        for (int c = 2; c < 7; ++c) {
            names.push_back(table.Cell(0, c).text);
        }
    }
    const struct {
        const char* name;
        int distance;
        int weight;
    } units[] = {{"m", 1, 0}, {"ft-in", 5, 0}, {"lb", 1, 1}};
    for (const auto& unit : units)
        for (const char* paper : {"A4", "Letter", "Legal"}) {
            for (const printengine::Orientation orientation :
                 {printengine::Orientation::kPortrait, printengine::Orientation::kLandscape}) {
                m_doc->Settings().m_nDistUnit = unit.distance;
                m_doc->Settings().m_nWeightUnit = unit.weight;
                const bool upright = orientation == printengine::Orientation::kPortrait;
                const std::string what =
                    std::string(paper) + (upright ? " portrait" : " landscape") + " in " + unit.name;
                m_print->SetPageSetup(printengine::PaperSetup(paper, orientation));
                ASSERT_TRUE(m_doc->SavePrinterSetup());
                Rebuild();
                m_engine = std::make_unique<CVpeDocumentEngine>(*m_print);
                const double width = m_print->PageWidth();
                const int sheets = m_print->PageCount();
                const std::string pdf = WritePagesPdf("compare_five_" + std::string(paper) +
                                                      (upright ? "_P_" : "_L_") + unit.name);
                for (int sheet = 1; sheet <= sheets; ++sheet) {
                    std::vector<std::string> shown;
                    for (const printengine::PageObject& object : m_print->GetPage(sheet).objects) {
                        if (object.text != nullptr && object.text->framed) {
                            shown.push_back(object.text->shown);
                        }
                    }
                    for (const std::string& name : names) {
                        EXPECT_NE(std::find(shown.begin(), shown.end(), name), shown.end())
                            << what << ", sheet " << sheet << " does not name " << name;
                    }
                }
                const SSheetBody first = BodyOf(m_print->GetPage(1));
                if (upright) {
                    EXPECT_EQ(sheets, 1) << what;
                    // Points from the page's top, as the PDF has them.
                    const double sheetPoints = m_print->PageHeight() * 72.0 / 254.0;
                    const SBox overlay = PdfVectorExtents(pdf, 1, colours);
                    ASSERT_FALSE(overlay.Empty()) << what;
                    const double share = overlay.Height() / sheetPoints;
                    const double tableBottom = DrawingOf(first).lowestCell;
                    constexpr double kFooterGaps = 30.0;  // kept free above the footer rule
                    EXPECT_TRUE(share >= 0.25 || tableBottom >= first.footerRule - kFooterGaps - 2.0)
                        << what << ": the overlay is " << share << " of the sheet's height (" << overlay.top
                        << ".." << overlay.bottom << " pt) and the table ends at " << tableBottom
                        << ", the footer rule at " << first.footerRule;
                    continue;
                }
                for (int sheet = 1; sheet < sheets; ++sheet) {
                    const double used =
                        UsedShare(BodyOf(m_print->GetPage(sheet)), width, m_print->PageHeight());
                    EXPECT_GE(used, 0.5) << what << ", sheet " << sheet << " of " << sheets;
                }
                if (sheets < 2) {
                    continue;
                }
                // The rows of the table on each further sheet: its blocks' rows but their heading rows and
                // the headings of its sections.
                for (int sheet = 2; sheet <= sheets; ++sheet) {
                    std::size_t rows = 0;
                    for (const SPrintedBlock& block : PrintedBlocks(BodyOf(m_print->GetPage(sheet)))) {
                        for (const std::string& label : block.labels) {
                            const bool section =
                                std::find(kSections.begin(), kSections.end(),
                                          label.substr(0, label.find(kContinuedText))) != kSections.end();
                            rows += label.find_first_not_of(' ') != std::string::npos && !section ? 1 : 0;
                        }
                    }
                    EXPECT_GE(rows, kLeastRows) << what << ", sheet " << sheet << " of " << sheets;
                }
                // The last sheet's table against the room left on each sheet before it: under its drawing
                // (as wide as the drawing's column where the table stands beside it), under its table, or
                // right of both.
                SBox tail;
                for (const SPrintedBlock& block : PrintedBlocks(BodyOf(m_print->GetPage(sheets)))) {
                    tail.AddPoint(block.box.left, block.box.top);
                    tail.AddPoint(block.box.right, block.box.bottom);
                }
                ASSERT_FALSE(tail.Empty()) << what;
                for (int sheet = 1; sheet < sheets; ++sheet) {
                    const SSheetBody body = BodyOf(m_print->GetPage(sheet));
                    const SBox drawing = DrawingOf(body).all;
                    SBox table;
                    for (const SPrintedBlock& block : PrintedBlocks(body)) {
                        table.AddPoint(block.box.left, block.box.top);
                        table.AddPoint(block.box.right, block.box.bottom);
                    }
                    const double foot = body.footerRule - 30.0;
                    const double tableBeside =
                        !table.Empty() && table.left > drawing.right ? table.left : width - 100.0;
                    const struct {
                        const char* where;
                        double width, height;
                    } rooms[] = {
                        {"under its drawing", tableBeside - kBlockGap - 100.0,
                         foot - drawing.bottom - kBlockGap},
                        {"under its table", table.Empty() ? 0.0 : table.Width(),
                         table.Empty() ? 0.0 : foot - table.bottom - kBlockGap},
                        {"right of its parts",
                         width - 100.0 - std::max(drawing.right, table.Empty() ? 0.0 : table.right) -
                             kBlockGap,
                         body.footerRule - body.rule},
                    };
                    for (const auto& room : rooms) {
                        EXPECT_FALSE(tail.Width() <= room.width && tail.Height() <= room.height)
                            << what << ": the last sheet's table (" << tail.Width() << " x " << tail.Height()
                            << ") had room " << room.where << " on sheet " << sheet << " (" << room.width
                            << " x " << room.height << ")";
                    }
                }
            }
        }
}

// Comparisons of two to four airplanes (other sets than the five above), on A5, A4, Letter, Legal
// and A3, upright and across, in kilograms and in pounds: a paper at least as large both ways takes
// no more sheets than a smaller one, and pounds, whose table has a note more, take no more sheets
// than kilograms. The ERJ 145LR, CRJ200LR and 777-300ER stand on one A4 sheet across, their table in
// two columns under the drawing; on Letter across, 18 mm narrower, the table fits neither in two
// columns side by side (each 131.5 mm wide) nor in one (36 rows of 4.9 mm) beside or under the
// drawing, and goes on on a second sheet.
TEST_F(ComparePage, NoSheetThatALargerPaperOrKilogramsDoWithout) {
    constexpr unsigned kA320 = 1006;
    constexpr unsigned kB737 = 1008;
    constexpr unsigned kA380 = 1015;
    constexpr unsigned kCRJ200 = 1001;
    constexpr unsigned kERJ145 = 1002;
    const std::vector<std::vector<unsigned>> sets = {{kERJ145, kCRJ200, kB777_300ER},
                                                     {kCRJ200, kA380},
                                                     {kA320, kB737, kB787},
                                                     {kA380, kB777_300ER, kB787, kA320}};
    const struct {
        const char* name;
        double width, height;  // mm, upright
    } papers[] = {{"A5", 148, 210},
                  {"A4", 210, 297},
                  {"Letter", 215.9, 279.4},
                  {"Legal", 215.9, 355.6},
                  {"A3", 297, 420}};
    for (const std::vector<unsigned>& set : sets) {
        for (const unsigned id : SampleTypeIds()) {
            if (m_doc->IsSelected(id)) {
                ASSERT_TRUE(m_doc->SelectObject(id, true));  // adding a compared airplane again takes it out
            }
        }
        for (const unsigned id : set) {
            ASSERT_TRUE(m_doc->SelectObject(id, true)) << id;
        }
        const std::string airplanes =
            std::to_string(set.size()) + " airplanes from " + std::to_string(set.front());
        struct SSheets {
            double width, height;
            int sheets;
            std::string what;
        };
        std::vector<SSheets> counts;
        for (const auto& paper : papers) {
            for (const bool across : {false, true}) {
                m_print->SetPageSetup(
                    printengine::PaperSetup(paper.name, across ? printengine::Orientation::kLandscape
                                                               : printengine::Orientation::kPortrait));
                ASSERT_TRUE(m_doc->SavePrinterSetup());
                std::array<int, 2> byWeight{};
                for (const int weight : {0, 1}) {
                    m_doc->Settings().m_nWeightUnit = weight;
                    Rebuild();
                    byWeight[static_cast<std::size_t>(weight)] = m_print->PageCount();
                }
                const std::string what =
                    airplanes + " on " + paper.name + (across ? " landscape" : " portrait");
                EXPECT_LE(byWeight[1], byWeight[0]) << what << ": pounds take more sheets than kilograms";
                counts.push_back({across ? paper.height : paper.width, across ? paper.width : paper.height,
                                  byWeight[0], what});
            }
        }
        for (const SSheets& larger : counts) {
            for (const SSheets& smaller : counts) {
                if (larger.width >= smaller.width && larger.height >= smaller.height) {
                    EXPECT_LE(larger.sheets, smaller.sheets)
                        << larger.what << " takes " << larger.sheets << " sheets, " << smaller.what << " "
                        << smaller.sheets;
                }
            }
        }
        if (set.size() == 3 && set.front() == kERJ145) {
            EXPECT_EQ(counts[3].sheets, 1) << counts[3].what;
            EXPECT_EQ(counts[5].sheets, 2) << counts[5].what;
        }
    }
    // The reason on Letter across: the table against the sheet's body.
    m_doc->Settings().m_nWeightUnit = 0;
    m_print->SetPageSetup(printengine::PaperSetup("Letter", printengine::Orientation::kLandscape));
    ASSERT_TRUE(m_doc->SavePrinterSetup());
    Rebuild();
    m_engine = std::make_unique<CVpeDocumentEngine>(*m_print);
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildComparePage(drawing, table));
    const std::vector<std::int32_t>& rows = table.RowHeights();
    const std::vector<std::int32_t>& columns = table.ColumnWidths();
    const std::int32_t tableHeight = std::accumulate(rows.begin(), rows.end(), 0);
    const std::int32_t tableWidth = std::accumulate(columns.begin(), columns.end(), 0);
    // The body: from under the blank line below the title rule to the gap kept above the footer rule.
    const printengine::Page& sheet = m_print->GetPage(1);
    const auto blank =
        std::find_if(sheet.objects.begin(), sheet.objects.end(), [](const printengine::PageObject& o) {
            return o.text != nullptr && !o.text->framed && o.text->shown == " ";
        });
    ASSERT_NE(blank, sheet.objects.end());
    constexpr double kFooterGap = 20.0;
    const double bodyHeight = BodyOf(sheet).footerRule - kFooterGap - blank->box.bottom;
    EXPECT_EQ(rows.size(), 36u);
    EXPECT_GT(tableHeight, bodyHeight);
    EXPECT_GT(2 * tableWidth, m_print->PageWidth() - 200);
}

TEST_F(ComparePage, HeaderCellsCarryTheSelectionPlaces) {
    Select({kB787, kA380, kB747, kB777_300ER, kB777_200ER});
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildComparePage(drawing, table));
    const auto& colours = m_doc->Settings().m_crCompare;
    for (int i = 0; i < 5; ++i) {
        const SVpeTableCell& head = table.Cell(0, 2 + i);
        EXPECT_EQ(head.clickId, i + 1);
        EXPECT_EQ(head.red, colours[static_cast<std::size_t>(i)] & 0xFF);
        EXPECT_EQ(head.blue, (colours[static_cast<std::size_t>(i)] >> 16) & 0xFF);
    }
    EXPECT_EQ(table.Cell(0, 2).text, "787-8");
    // Longest first: 777-300ER (73.9 m), A380, 747-400, 777-200ER, 787-8 (56.7 m).
    EXPECT_EQ(DrawnColourNumbers(drawing), (std::vector<int>{4, 2, 3, 5, 1}));
}

TEST_F(ComparePage, SampleA320And737MatchTheReviewedDumps) {
    Select({kA320, kB737});
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildComparePage(drawing, table));
    ExpectBlockMatchesGolden(drawing, "document/tests/golden/a320_737_compare_drawing.txt");
    std::string cells;
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
        for (std::size_t c = 0; c < table.CellCount(static_cast<int>(r)); ++c) {
            const SVpeTableCell& cell = table.Cell(static_cast<int>(r), static_cast<int>(c));
            cells += std::to_string(r) + " " + std::to_string(c) + " b" + std::to_string(cell.border) + " j" +
                     std::to_string(cell.joined) + " k'" + cell.key + "' id" + std::to_string(cell.clickId) +
                     " " + table.CellText(cell) + "\n";
        }
    }
    ExpectMatchesGolden(cells, "document/tests/golden/a320_737_compare_table.txt");

    // The assembled page: no object title line with two airplanes, both names in the header row.
    Rebuild();
    const std::string text = PdfText("compare_a320_737");
    EXPECT_TRUE(std::regex_search(text, std::regex("A320-200 +737-800"))) << text;
    EXPECT_EQ(text.find("A320 - A320-200"), std::string::npos);
}

}  // namespace
