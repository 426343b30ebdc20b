// The general page of the sample airplanes as a whole: the page model against reviewed dumps, the
// PDF's text through pdftotext, the figures by their labels, and the units the user chose.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <regex>
#include <vector>

#include "document/tests/page_fixture.h"
#include "document/tests/page_overlaps.h"
#include "document/vpe_engine.h"
#include "document/vpe_table.h"
#include "geometry/block_descriptor.h"
#include "geometry/matrix3d.h"
#include "geometry/testing/block_dump.h"
#include "platform/printengine/pdf/pdf_writer.h"
#include "platform/printengine/testing/model_dump.h"
#include "platform/printengine/testing/tool_output.h"
#include "testing/golden_file.h"
#include "testing/restored_at_end.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/object_repository.h"

namespace {

using namespace page_testing;

class GeneralPage : public PageTest {
protected:
    // The general page alone: the other data sheets have tests of their own.
    void SetUp() override {
        PageTest::SetUp();
        if (HasFatalFailure()) {
            return;  // the fixture could not be set up: its failure says why, and the test is skipped
        }
        for (const int id : {PAGE_JET_BLAST, PAGE_DOORS, PAGE_SERVICE_POINTS, PAGE_SERVICE_ARRANGEMENT}) {
            m_doc->SetPageBuilder(id, PageBuilder());
        }
    }
    // The line of the PDF text that holds the label, blanks squeezed.
    static std::string LineOf(const std::string& text, const std::string& label) {
        const std::size_t at = text.find(label);
        if (at == std::string::npos) {
            return std::string();
        }
        const std::size_t begin = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
        const std::size_t end = text.find('\n', at);
        const std::string line =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        return std::regex_replace(line, std::regex(" +"), " ");
    }
    // Every line holding the label, from it on, blanks run together, in page order.
    static std::vector<std::string> Rows(const std::string& text, const std::string& label) {
        std::vector<std::string> rows;
        for (std::size_t at = text.find(label); at != std::string::npos; at = text.find(label, at + 1)) {
            const std::size_t end = text.find('\n', at);
            rows.push_back(
                std::regex_replace(text.substr(at, end == std::string::npos ? std::string::npos : end - at),
                                   std::regex(" +"), " "));
        }
        return rows;
    }
};

// Every cell as the engine receives it, with the border code, joined flag and key that shape it.
std::string DumpTable(const CVpeTable& table) {
    std::string dump;
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
        for (std::size_t c = 0; c < table.CellCount(static_cast<int>(r)); ++c) {
            const SVpeTableCell& cell =
                const_cast<CVpeTable&>(table).Cell(static_cast<int>(r), static_cast<int>(c));
            dump += std::to_string(r) + " " + std::to_string(c) + " b" + std::to_string(cell.border) + " j" +
                    std::to_string(cell.joined) + " k'" + cell.key + "' " + table.CellText(cell) + "\n";
        }
    }
    return dump;
}

// Table rows as "label | unit | value ..." with the flag groups left out.
std::vector<std::string> TableRows(CVpeTable& table) {
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
        std::string row;
        for (std::size_t c = 0; c < table.CellCount(static_cast<int>(r)); ++c) {
            const std::string text = table.CellText(table.Cell(static_cast<int>(r), static_cast<int>(c)));
            row += (c == 0 ? "" : " | ") + text.substr(text.find(']') + 1);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(GeneralPage, SampleA320MatchesTheReviewedDumps) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    Rebuild();
    ASSERT_EQ(m_print->PageCount(), 1);
    ExpectMatchesGolden(printengine::DumpModel(*m_print), "document/tests/golden/a320_general_page.txt");

    // The builder's own output: the drawing block and the table before they are laid out.
    CVpeDocumentEngine engine(*m_print);
    CBlockDescriptor drawing;
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
    ExpectBlockMatchesGolden(drawing, "document/tests/golden/a320_general_drawing.txt");
    ExpectMatchesGolden(DumpTable(table), "document/tests/golden/a320_general_table.txt");
}

TEST_F(GeneralPage, SampleA320FrameAndTitleLines) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    Rebuild();
    const printengine::Page& page = m_print->GetPage(1);
    const auto findText = [&](const std::string& shown) -> const printengine::PageObject* {
        for (const printengine::PageObject& object : page.objects) {
            if (object.text && object.text->shown == shown) {
                return &object;
            }
        }
        return nullptr;
    };
    const printengine::PageObject* title = findText("Zephra 3 - General");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->box, (printengine::PageBox{100, 100, 2000, 141}));
    const printengine::PageObject* number = findText("Page 1 of 1");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->box.right, 2000);
    EXPECT_EQ(number->text->align, printengine::TextAlign::kRight);
    EXPECT_NE(findText("A320 - A320-200"), nullptr);
    // Title rule at y 141 and footer rule three text lines above the bottom margin.
    int rules = 0;
    for (const printengine::PageObject& object : page.objects) {
        if (object.kind == printengine::ObjectKind::kLine && object.points.size() == 2 &&
            object.points[0] == (printengine::PagePoint{100, object.points[0].y}) &&
            object.points[1].x == 2000) {
            EXPECT_TRUE(object.points[0].y == 141 || object.points[0].y == 2747) << object.points[0].y;
            ++rules;
        }
    }
    EXPECT_EQ(rules, 2);
    const auto logo = std::find_if(
        page.objects.begin(), page.objects.end(),
        [](const printengine::PageObject& o) { return o.kind == printengine::ObjectKind::kPicture; });
    ASSERT_NE(logo, page.objects.end());
    EXPECT_EQ(logo->box.left, 1620);
    EXPECT_EQ(logo->box.top, 2762);
    EXPECT_EQ(logo->box.Width(), 380);
}

TEST_F(GeneralPage, SampleA320PdfHoldsTheFiguresByTheirLabels) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    Rebuild();
    const std::string text = PdfText("a320");
    EXPECT_NE(text.find("Zephra 3 - General"), std::string::npos) << text;
    EXPECT_NE(text.find("A320 - A320-200"), std::string::npos);
    EXPECT_NE(text.find("Page 1 of 1"), std::string::npos);
    const std::pair<const char*, const char*> rows[] = {
        {"Overall length", "(m) 37.57"},
        {"Wingspan", "(m) 35.80"},
        {"Tail height, full", "(m) 11.76"},
        {"Tail height, empty", "(m) 12.08"},
        {"Wheelbase", "(m) 12.64"},
        {"Nose to nose gear", "(m) 5.07"},
        {"Cockpit to main gear center", "(m) 15.30"},
        {"Main gear span", "(m) 8.95"},
        {"Engine span, outer", "(m) 11.51"},
        {"EASA OMGWS", "6.0-8.99 m"},
        {"ICAO Designator", "A320"},
        {"ICAO Wake Turbulence Category", "M"},
        {"Nose gear angle, max", "(deg) 75.0"},
        {"Nose gear turning radius, min", "(m) 13.09"},
        {"Maximum Take-Off Weight (MTOW)", "(kg) 78,000"},
        {"Seating capacity, max", "180"},
    };
    for (const auto& [label, value] : rows) {
        const std::string line = LineOf(text, label);
        EXPECT_NE(line.find(std::string(label) + " " + value), std::string::npos) << label << ": " << line;
    }
    // The dimension texts carry their unit.
    for (const char* dimension : {"37.57 m", "35.80 m", "12.08 m", "11.76 m"}) {
        EXPECT_NE(text.find(dimension), std::string::npos) << dimension;
    }
    EXPECT_NE(text.find("Printed: 01/02/24 03:04:00"), std::string::npos);
    EXPECT_NE(text.find("Version: 3.2.0.0/001"), std::string::npos);
}

// Figures the library does not hold print "-": the ATR 72-600 has no taxiway design group, no tail
// height empty, no cockpit to main gear, no maximum taxi weight and no steering angle; none reads as
// the smallest group "1A", as 0, or as turning radii made up from an angle it does not give.
// Compared with the A320-200, which gives one angle, and the 777-300ER, which also gives an angle
// for symmetric thrust, the A320-200 shows its one angle under "With symmetric thrust/no diff.
// braking" and "-" under "With asymmetric thrust/diff. braking".
TEST_F(GeneralPage, AbsentFiguresPrintADashOnTheDataSheetAndInTheComparison) {
    const auto row = [](const std::string& text, const std::string& label) {
        const std::string line = LineOf(text, label);
        return line.substr(line.find(label));
    };
    ASSERT_TRUE(m_doc->SelectObject(kATR72, false));
    Rebuild();
    const std::string sheet = PdfText("atr72");
    EXPECT_EQ(row(sheet, "FAA TDG"), "FAA TDG -") << sheet;
    EXPECT_EQ(row(sheet, "Tail height, empty"), "Tail height, empty (m) -");
    EXPECT_EQ(row(sheet, "Cockpit to main gear center"), "Cockpit to main gear center (m) -");
    EXPECT_EQ(row(sheet, "Maximum Taxi Weight"), "Maximum Taxi Weight (MTW) (kg) -");
    EXPECT_EQ(row(sheet, "Nose gear angle, max"), "Nose gear angle, max (deg) -");
    EXPECT_EQ(row(sheet, "Nose gear turning radius, min"), "Nose gear turning radius, min (m) -");
    EXPECT_EQ(row(sheet, "Outer wing turning radius, min"), "Outer wing turning radius, min (m) -");
    EXPECT_EQ(row(sheet, "FAA ADG"), "FAA ADG III");

    // The airplane shown goes into the comparison with those added.
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    ASSERT_TRUE(m_doc->SelectObject(kA320, true));
    ASSERT_TRUE(m_doc->SelectObject(kB777_300ER, true));
    Rebuild();
    const std::string compared = PdfText("atr72_a320_777");
    EXPECT_EQ(row(compared, "FAA TDG"), "FAA TDG - 3 6") << compared;
    EXPECT_EQ(Rows(compared, "Nose gear angle, max"),
              (std::vector<std::string>{"Nose gear angle, max (deg) - 75.0 64.0",
                                        "Nose gear angle, max (deg) - - 70.0"}))
        << compared;
}

// The 777-300ER, as the library tool built it from its source, gives both steering figures: 70
// degrees at most and 64 for a turn with symmetric thrust (Boeing's effective steering angle). The
// wider radii of the gentler angle stand under "With symmetric thrust/no diff. braking", the tighter
// ones of the maximum under "With asymmetric thrust/diff. braking". By hand, with the wheelbase
// w = 31.22 m, the half wingspan 32.40 m and the wing tip 13.4875 m behind the main gear (the nose
// 5.90 + 31.22 m ahead of it, the tip's trailing corner 48.6075 + 2.0 m aft of the nose):
//   nose gear radius w / sin(a): 64 degrees 34.7354, 70 degrees 33.2236;
//   outer wing radius sqrt(13.4875^2 + (32.40 + w / tan(a))^2): 64 degrees 49.4999, 70 degrees 45.7944.
TEST_F(GeneralPage, SymmetricThrustTurnShowsTheWiderRadii) {
    ASSERT_TRUE(m_doc->SelectObject(kB777_300ER, false));
    Rebuild();
    const std::string sheet = PdfText("777_300er_turning");
    const auto rows = [&](const char* label) {
        std::vector<std::string> found = Rows(sheet, label);
        for (std::string& line : found) {
            line = line.substr(line.find(label));
        }
        return found;
    };
    const std::string symmetric = "With symmetric thrust/no diff. braking";
    const std::string asymmetric = "With asymmetric thrust/diff. braking";
    ASSERT_NE(sheet.find(symmetric), std::string::npos) << sheet;
    EXPECT_LT(sheet.find(symmetric), sheet.find(asymmetric));
    EXPECT_EQ(rows("Nose gear angle, max"), (std::vector<std::string>{"Nose gear angle, max (deg) 64.0",
                                                                      "Nose gear angle, max (deg) 70.0"}));
    EXPECT_EQ(rows("Nose gear turning radius, min"),
              (std::vector<std::string>{"Nose gear turning radius, min (m) 34.74",
                                        "Nose gear turning radius, min (m) 33.22"}));
    EXPECT_EQ(rows("Outer wing turning radius, min"),
              (std::vector<std::string>{"Outer wing turning radius, min (m) 49.50",
                                        "Outer wing turning radius, min (m) 45.79"}));
}

TEST_F(GeneralPage, PoundsAndFeetAsTheUserChose) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->Settings().m_nWeightUnit = 1;
    m_doc->Settings().m_nDistUnit = 2;
    Rebuild();
    const std::string text = PdfText("a320_imperial");
    EXPECT_NE(LineOf(text, "Maximum Take-Off Weight (MTOW)").find("(lb*) 171,900"), std::string::npos)
        << text;
    EXPECT_NE(text.find("*Converted from kg value published by manufacturer."), std::string::npos);
    EXPECT_NE(LineOf(text, "Overall length").find("(ft)"), std::string::npos);
    // Every dimension text of the drawing ends in the unit.
    CVpeDocumentEngine engine(*m_print);
    CBlockDescriptor drawing;
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
    int dimensionTexts = 0;
    for (const CCadEntity& entity : drawing.GetEntities()) {
        if (entity.GetKind() == eText && entity.GetFlags() == 0x1800) {
            EXPECT_TRUE(entity.GetText().ends_with(" ft")) << entity.GetText();
            ++dimensionTexts;
        }
    }
    EXPECT_EQ(dimensionTexts, 3);
    // The footnote row is the last row, spans the table and is neither bold nor shaded.
    const SVpeTableCell& footnote = table.Cell(static_cast<int>(table.RowCount()) - 1, 0);
    EXPECT_EQ(footnote.text, "*Converted from kg value published by manufacturer.");
    EXPECT_EQ(footnote.border, 3);
    EXPECT_EQ(footnote.key, "5");  // after the five sections 0 to 4
    EXPECT_NE(footnote.joined, 0);
    EXPECT_EQ(footnote.styleFlags & 1, 0);
    EXPECT_EQ(footnote.backgroundSet, 0);
}

// The views as the page draws them, each on its own, for the placement figures.
struct SViewExtents {
    CQM2DPoint planMin, planMax;  // plan turned by a quarter turn
    CQM2DPoint frontMin, frontMax;
    CQM2DPoint sideMin, sideMax;  // side view mirrored left to right
};

SViewExtents DrawViewsAlone(CZephraDoc& doc, const CSODefDataAirplane& data) {
    CSODefCalcAirplane calc(data, 1);
    doc.ApplyAirplaneStyles(calc);
    CSODefCadAirplane cad(&calc);
    SViewExtents extents;
    CBlockDescriptor plan;
    calc.GetModifiableAirplaneAttributes()->SetDisplayMode(1);
    cad.DrawView(plan, true);
    CMatrix3D turn;
    turn.SetIdentity();
    turn.RotateZ(std::numbers::pi / 2.0);
    plan.Transform(turn);
    plan.GetExtents(extents.planMin, extents.planMax);
    CBlockDescriptor front;
    calc.GetModifiableAirplaneAttributes()->SetDisplayMode(2);
    cad.DrawView(front, true);
    front.GetExtents(extents.frontMin, extents.frontMax);
    CBlockDescriptor side;
    calc.GetModifiableAirplaneAttributes()->SetDisplayMode(3);
    cad.DrawView(side, true);
    side.Mirror(CBlockDescriptor::eMirrorAtYAxis);
    side.GetExtents(extents.sideMin, extents.sideMax);
    return extents;
}

// The ground lines of the page drawing: lines in the annotation style (colour index as first code).
std::vector<SCadLine> GroundLines(const CBlockDescriptor& page, std::uint16_t annotationIndex) {
    std::vector<SCadLine> lines;
    for (const CCadEntity& entity : page.GetEntities()) {
        if (entity.GetKind() == eLine && entity.GetPenStyle().index == -1 &&
            entity.GetPenStyle().code1 == annotationIndex) {
            lines.push_back(entity.GetGeometry().line);
        }
    }
    return lines;
}

TEST_F(GeneralPage, ThreeViewsArePlacedBesideThePlan) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    const auto& data = dynamic_cast<const CSODefDataAirplane&>(*m_doc->GetAirplanes().front());
    const SViewExtents alone = DrawViewsAlone(*m_doc, data);
    CVpeDocumentEngine engine(*m_print);
    CBlockDescriptor drawing;
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
    const std::vector<SCadLine> ground = GroundLines(drawing, m_doc->ColorIndex(m_doc->m_crAnnotation));
    ASSERT_EQ(ground.size(), 2u);
    // The front view is shifted 1.8 times the plan's largest x to the right and its ground line lies
    // 1.2 times its height below the plan's top; the side view is shifted 1.9 times the plan's
    // largest x and its ground line lies at 0.9 times the plan's lowest y.
    EXPECT_NEAR(ground[0].fromX, 1.8 * alone.planMax.x + 0.8 * alone.frontMin.x, 1e-9);
    EXPECT_NEAR(ground[0].toX, 1.8 * alone.planMax.x + 0.8 * alone.frontMax.x, 1e-9);
    EXPECT_NEAR(ground[0].fromY, alone.planMax.y - 1.2 * alone.frontMax.y, 1e-9);
    EXPECT_NEAR(ground[1].fromX, 1.9 * alone.planMax.x + alone.sideMin.x, 1e-9);
    EXPECT_NEAR(ground[1].toX, 1.9 * alone.planMax.x + 1.06 * alone.sideMax.x, 1e-9);
    EXPECT_NEAR(ground[1].fromY, 0.9 * alone.planMin.y, 1e-9);
}

// No view runs over another on any sample type with three views, long and narrow (the ERJ 145's
// side view stood with its ground line through the plan's tailplane) or short and wide: no ground
// line runs over an airplane's fill and no two fills overlap. A view that has to move keeps its
// height and moves right.
TEST_F(GeneralPage, ViewsStandClearOfOneAnotherOnEveryType) {
    int threeViews = 0;
    for (const unsigned id : SampleTypeIds()) {
        ASSERT_TRUE(m_doc->SelectObject(id, false));
        if (m_doc->GetAirplanes().empty()) {
            continue;  // a helicopter
        }
        SCOPED_TRACE(m_doc->GetSecondDesignation());
        const auto& data = dynamic_cast<const CSODefDataAirplane&>(*m_doc->GetAirplanes().front());
        CVpeDocumentEngine engine(*m_print);
        CBlockDescriptor drawing;
        CVpeTable table(engine);
        ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
        const std::vector<SCadLine> ground = GroundLines(drawing, m_doc->ColorIndex(m_doc->m_crAnnotation));
        if (ground.size() != 2) {
            continue;  // the plan alone
        }
        ++threeViews;
        std::vector<std::vector<CPoint2D>> fills;
        for (const CCadEntity& e : drawing.GetEntities()) {
            if (e.GetKind() == eArea && e.GetFillStyle().GetColour() == m_doc->Settings().m_crFill) {
                fills.push_back(e.GetArea().GetOuter().Flatten(0.01));
            }
        }
        ASSERT_GE(fills.size(), 3u);
        for (const SCadLine& line : ground) {
            for (const auto& fill : fills) {
                EXPECT_LT(
                    SegmentLengthInside(CPoint2D(line.fromX, line.fromY), CPoint2D(line.toX, line.toY), fill),
                    0.01)
                    << "the ground line at y " << line.fromY << " runs over a view";
            }
        }
        for (std::size_t i = 0; i < fills.size(); ++i) {
            for (std::size_t j = i + 1; j < fills.size(); ++j) {
                EXPECT_FALSE(PolygonsOverlap(fills[i], fills[j], 0.01)) << "views " << i << " and " << j;
            }
        }
        const SViewExtents alone = DrawViewsAlone(*m_doc, data);
        EXPECT_NEAR(ground[0].fromY, alone.planMax.y - 1.2 * alone.frontMax.y, 1e-9);
        EXPECT_NEAR(ground[1].fromY, 0.9 * alone.planMin.y, 1e-9);
        EXPECT_GE(ground[1].fromX, 1.9 * alone.planMax.x + alone.sideMin.x - 1e-9);
    }
    EXPECT_GE(threeViews, 10);
}

// The x where the side view reaches its top: the fin, at the tail end.
double FinX(CZephraDoc& doc, const CSODefDataAirplane& data) {
    CSODefCalcAirplane calc(data, 1);
    doc.ApplyAirplaneStyles(calc);
    CSODefCadAirplane cad(&calc);
    CBlockDescriptor side;
    calc.GetModifiableAirplaneAttributes()->SetDisplayMode(3);
    cad.DrawView(side, true);
    side.Mirror(CBlockDescriptor::eMirrorAtYAxis);
    double top = -1e9;
    double x = 0.0;
    for (const CCadEntity& entity : side.GetEntities()) {
        if (entity.GetKind() == eLine) {
            for (const CQM2DPoint& p : {entity.GetStartPoint(), entity.GetEndPoint()}) {
                if (p.y > top) {
                    top = p.y;
                    x = p.x;
                }
            }
        }
    }
    return x;
}

// The tail-height dimension stands at the tail of the side view, names only the heights the library
// knows (the A320-200 and the 777-300ER give the empty and the full one, the A380-800 the full one
// only), and its text stays inside the page margins.
TEST_F(GeneralPage, TailHeightStandsAtTheTailWithItsKnownHeightsInsideTheMargins) {
    for (const unsigned id : {kA320, kB777_300ER, kA380}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(m_doc->SelectObject(id, false));
        const auto& data = dynamic_cast<const CSODefDataAirplane&>(*m_doc->GetAirplanes().front());
        CVpeDocumentEngine engine(*m_print);
        CBlockDescriptor drawing;
        CVpeTable table(engine);
        ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
        std::string full;
        std::string empty;
        for (const std::string& row : TableRows(table)) {
            if (row.starts_with("Tail height, full | (m) | ")) {
                full = row.substr(row.rfind(' ') + 1);
            }
            if (row.starts_with("Tail height, empty | (m) | ")) {
                empty = row.substr(row.rfind(' ') + 1);
            }
        }
        ASSERT_FALSE(full.empty());
        ASSERT_FALSE(empty.empty());
        const CCadEntity* label = nullptr;
        for (const CCadEntity& entity : drawing.GetEntities()) {
            if (entity.GetKind() == eText && entity.GetText().find(full + " m") != std::string::npos) {
                label = &entity;
            }
        }
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetText(), empty == "-" ? full + " m" : empty + " m\\n" + full + " m");
        // At the fin's end of the side view, beyond it.
        const SViewExtents alone = DrawViewsAlone(*m_doc, data);
        const double x = label->GetGeometry().text.x - 1.9 * alone.planMax.x;
        EXPECT_GT(FinX(*m_doc, data), 0.5 * (alone.sideMin.x + alone.sideMax.x));
        EXPECT_GT(x, alone.sideMax.x);

        Rebuild();
        const std::string pdf = WritePagesPdf("tail_height_" + std::to_string(id));
        const std::string html = printengine::testing::RunTool("pdftotext -bbox '" + pdf + "' -");
        for (const std::string& height : {empty, full}) {
            if (height == "-") {
                continue;
            }
            std::smatch words;
            ASSERT_TRUE(std::regex_search(
                html, words,
                std::regex("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"[0-9.]+\" yMax=\"[0-9.]+\">" +
                           std::regex_replace(height, std::regex("\\."), "\\.") +
                           "</word>\\s*<word xMin=\"[0-9.]+\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"")))
                << height << "\n"
                << html;
            constexpr double kTenthsPerPoint = 254.0 / 72.0;
            EXPECT_GE(std::stod(words[1]) * kTenthsPerPoint, 100.0) << height;
            EXPECT_LE(std::stod(words[2]) * kTenthsPerPoint, 2000.0) << height;
        }
    }
}

TEST_F(GeneralPage, TailHeightLabelNamesTheKnownHeightsOnly) {
    auto data = std::dynamic_pointer_cast<CSODefDataAirplane>(GetDataByHandle(CVehHandle(kA320)));
    ASSERT_NE(data, nullptr);
    const test_scope::CRestoredAtEnd heights(data->m_secondBlock);
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    const struct {
        float empty;
        float full;
        const char* label;
    } cases[] = {{9.0f, 11.76f, "9.00 m\\n11.76 m"},
                 {0.0f, 11.76f, "11.76 m"},
                 {9.0f, 0.0f, "9.00 m"},
                 {0.0f, 0.0f, "-"}};
    for (const auto& c : cases) {
        data->m_secondBlock.SetFloat(airplane_second::kTailHeightEmpty, c.empty);
        data->m_secondBlock.SetFloat(airplane_second::kTailHeightFull, c.full);
        CVpeDocumentEngine engine(*m_print);
        CBlockDescriptor drawing;
        CVpeTable table(engine);
        ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
        std::vector<std::string> dimensions;  // length, wingspan, tail heights
        for (const CCadEntity& entity : drawing.GetEntities()) {
            if (entity.GetKind() == eText && entity.GetFlags() == 0x1800) {
                dimensions.push_back(entity.GetText());
            }
        }
        ASSERT_EQ(dimensions.size(), 3u);
        EXPECT_EQ(dimensions[2], c.label);
    }
}

TEST_F(GeneralPage, OneViewBitGivesThePlanAlone) {
    auto data = std::dynamic_pointer_cast<CSODefDataAirplane>(GetDataByHandle(CVehHandle(kA320)));
    ASSERT_NE(data, nullptr);
    const test_scope::CRestoredAtEnd flags(data->m_objectInfo.Flags);
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    for (const std::uint64_t bit : {0x400000ull, 0x800000ull}) {
        data->m_objectInfo.Flags = (flags.Saved() & ~0xC00000ull) | bit;
        CVpeDocumentEngine engine(*m_print);
        CBlockDescriptor drawing;
        CVpeTable table(engine);
        ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
        std::vector<std::string> texts;
        for (const CCadEntity& entity : drawing.GetEntities()) {
            if (entity.GetKind() == eText && entity.GetFlags() == 0x1800) {
                texts.push_back(entity.GetText());
            }
        }
        EXPECT_EQ(texts, (std::vector<std::string>{"37.57 m", "35.80 m"})) << bit;
        EXPECT_TRUE(GroundLines(drawing, m_doc->ColorIndex(m_doc->m_crAnnotation)).empty());
        // Turned by a half turn: the nose points to -x, the plan spans the wing both ways.
        CQM2DPoint min;
        CQM2DPoint max;
        drawing.GetExtents(min, max);
        EXPECT_LT(min.x, -17.0);
        EXPECT_GT(max.y, 17.9);
    }
}

TEST_F(GeneralPage, Sample737NoseGearTurningRadius) {
    ASSERT_TRUE(m_doc->SelectObject(kB737, false));
    CVpeDocumentEngine engine(*m_print);
    CBlockDescriptor drawing;
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildGeneralPage(drawing, table));
    const std::vector<std::string> rows = TableRows(table);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Nose gear turning radius, min | (m) | 15.95"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Nose gear angle, max | (deg) | 78.0"), rows.end());
}

}  // namespace
