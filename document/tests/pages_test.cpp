// Dimension lines, the rows of the airplane data table, page assembly with stand-in builders, page
// notes and the helicopter page.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <set>

#include "document/airplane_data_table.h"
#include "document/page_notes.h"
#include "document/tests/page_fixture.h"
#include "document/tests/sheet_drawing.h"
#include "document/vpe_engine.h"
#include "document/vpe_table.h"
#include "geometry/block_descriptor.h"
#include "platform/registry/testing/in_memory_hive.h"
#include "testing/restored_at_end.h"
#include "vehicles/calc/calc_helicopter.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_helicopter.h"
#include "vehicles/library/object_repository.h"

namespace {

using namespace page_testing;

// --- Dimension lines -------------------------------------------------------------------------------

struct SDimensionParts {
    std::vector<SCadLine> lines;
    std::vector<CPoint3D> tips;
    std::vector<double> tipAngles;
    const CCadEntity* text = nullptr;
};

SDimensionParts Parts(const CBlockDescriptor& block) {
    SDimensionParts parts;
    for (const CCadEntity& entity : block.GetEntities()) {
        if (entity.GetKind() == eLine) {
            parts.lines.push_back(entity.GetGeometry().line);
        } else if (entity.GetKind() == eArea) {
            const CCadPolyLine& outer = entity.GetArea().GetOuter();
            parts.tips.push_back(outer.GetTranslation());
            parts.tipAngles.push_back(std::atan2(outer(1, 0), outer(0, 0)));
        } else if (entity.GetKind() == eText) {
            parts.text = &entity;
        }
    }
    return parts;
}

TEST(DimensionLines, HorizontalAndVerticalCases) {
    auto hive = settings::CreateInMemoryHive();
    CZephraDoc doc(*hive);
    struct Case {
        CQM2DPoint a;
        CQM2DPoint b;
        double p;
        // Expected: extension line ends, dimension line, arrow tips, text point and width mode.
        bool horizontal;
        double extensionEnd;
        CQM2DPoint tipA;
        CQM2DPoint tipB;
        CQM2DPoint text;
        double textWidth;  // 0 centred, -1 starting at its point, -2 ending there
    };
    // A vertical dimension's text stands half an arrow length beside its line, on the side away
    // from the measured points, so that it never covers what it measures.
    const Case cases[] = {
        {{-30, 0}, {30, 0}, 40, true, 41, {-30, 40}, {30, 40}, {0, 40}, 0.0},
        {{-30, 0}, {30, 0}, -40, true, -41, {-30, -40}, {30, -40}, {0, -40}, 0.0},
        {{0, -10}, {0, 25}, 20, false, 21, {20, -10}, {20, 25}, {20.5, 7.5}, -1.0},
        {{0, -10}, {0, 25}, -20, false, -21, {-20, -10}, {-20, 25}, {-20.5, 7.5}, -2.0},
        {{30, -10}, {30, 25}, 20, false, 21, {20, -10}, {20, 25}, {19.5, 7.5}, -2.0},
    };
    for (const Case& c : cases) {
        CBlockDescriptor block;
        doc.DrawDimension(c.a, c.b, "60.00 m", block, c.p, -10.0, 1.0);
        const SDimensionParts parts = Parts(block);
        ASSERT_EQ(parts.lines.size(), 3u);
        ASSERT_EQ(parts.tips.size(), 2u);
        ASSERT_NE(parts.text, nullptr);
        for (int i = 0; i < 2; ++i) {
            const SCadLine& extension = parts.lines[static_cast<std::size_t>(i)];
            EXPECT_DOUBLE_EQ(c.horizontal ? extension.toY : extension.toX, c.extensionEnd) << c.p;
        }
        const SCadLine& dimension = parts.lines[2];
        EXPECT_DOUBLE_EQ(c.horizontal ? dimension.fromY : dimension.fromX, c.p);
        EXPECT_DOUBLE_EQ(c.horizontal ? dimension.toY : dimension.toX, c.p);
        EXPECT_NEAR(parts.tips[0].x, c.tipA.x, 1e-12);
        EXPECT_NEAR(parts.tips[0].y, c.tipA.y, 1e-12);
        EXPECT_NEAR(parts.tips[1].x, c.tipB.x, 1e-12);
        EXPECT_NEAR(parts.tips[1].y, c.tipB.y, 1e-12);
        const SCadText& text = parts.text->GetGeometry().text;
        EXPECT_DOUBLE_EQ(text.x, c.text.x);
        EXPECT_DOUBLE_EQ(text.y, c.text.y);
        EXPECT_EQ(text.width, c.textWidth);
        EXPECT_EQ(text.rotation, 0.0);
        EXPECT_EQ(text.height, -10.0);
        EXPECT_EQ(parts.text->GetFlags(), 0x1800u);
        EXPECT_EQ(parts.text->GetText(), "60.00 m");
        // Both heads point outwards: the one at A against the direction from A to B.
        const double theta = std::atan2(c.b.y - c.a.y, c.b.x - c.a.x);
        EXPECT_NEAR(std::cos(parts.tipAngles[0]), std::cos(theta + std::numbers::pi), 1e-12);
        EXPECT_NEAR(std::cos(parts.tipAngles[1]), std::cos(theta), 1e-12);
        EXPECT_EQ(block.GetEntity(0).GetPenStyle().colour, 0u);
        EXPECT_EQ(block.GetEntity(0).GetPenStyle().mode, 1);
    }
}

TEST(DimensionLines, SlantedPointsTiltTheHeadsOnly) {
    auto hive = settings::CreateInMemoryHive();
    CZephraDoc doc(*hive);
    CBlockDescriptor block;
    doc.DrawDimensionXY("x", block, 0.0, 0.0, 10.0, 5.0, 8.0, -10.0, 1.0);
    const SDimensionParts parts = Parts(block);
    ASSERT_EQ(parts.lines.size(), 3u);
    EXPECT_EQ(parts.lines[2].fromY, 8.0);
    EXPECT_EQ(parts.lines[2].toY, 8.0);
    EXPECT_NEAR(parts.tipAngles[1], std::atan2(5.0, 10.0), 1e-12);
}

// --- Data table rows, turning radii and header names -----------------------------------------------

TEST(AirplaneDataTable, HeaderNameSplit) {
    const std::pair<const char*, const char*> cases[] = {
        {"A321-200X", "A321-200X"},               // 9 characters: never split
        {"ABC DEFG HIJKLM", "ABC DEFG\nHIJKLM"},  // blanks at 3 and 8: 8 is nearer the middle 7
        {"ABCDEFGH/JKL", "ABCDEFGH\n/JKL"},       // last "/" at 8 of 12
        {"ABCDEF/HIJKL", "ABCDEF/HIJKL"},         // last "/" at 6: not past the middle
        {" ABCDEFGH/JK", " ABCDEFGH\n/JK"},       // begins with a blank: the "/" rule
        {"ÄÖÜ ÄÖÜ ÄÖÜ", "ÄÖÜ\nÄÖÜ ÄÖÜ"},          // characters, not bytes: 11 long, blanks at 3 and 7 tie
        {"Äöü", "Äöü"},                           // 6 bytes, 3 characters
    };
    for (const auto& [name, split] : cases) {
        EXPECT_EQ(SplitHeaderName(name), split) << name;
    }
}

TEST(AirplaneDataTable, TurningRadiusTexts) {
    EXPECT_EQ(TurningRadiusText(0.0, 1.0 / 0.0), "-");
    EXPECT_EQ(TurningRadiusText(-0.1, 5.0), "-");
    EXPECT_EQ(TurningRadiusText(0.5, std::nan("")), "-");
    EXPECT_EQ(TableLengthText(0.0), "-");
}

class DataTable : public PageTest {
protected:
    std::vector<std::string> Rows(bool compare = false) {
        CVpeDocumentEngine engine(*m_print);
        CVpeTable table(engine);
        EXPECT_TRUE(m_doc->BuildAirplaneDataTable(table, compare));
        std::vector<std::string> rows;
        for (std::size_t r = 0; r < table.RowCount(); ++r) {
            std::string row;
            for (std::size_t c = 0; c < table.CellCount(static_cast<int>(r)); ++c) {
                row += (c == 0 ? "" : " | ") + table.Cell(static_cast<int>(r), static_cast<int>(c)).text;
            }
            rows.push_back(row);
        }
        return rows;
    }
    // The labels between the "Classification" and the next header.
    std::vector<std::string> ClassificationLabels() {
        const std::vector<std::string> rows = Rows();
        std::vector<std::string> labels;
        for (std::size_t i = 1; i < rows.size() && rows[i].rfind("Main dimensions", 0) != 0; ++i) {
            labels.push_back(rows[i].substr(0, rows[i].find(" |")));
        }
        return labels;
    }
};

TEST_F(DataTable, ClassificationRowsFollowTheRegulation) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    const std::vector<std::string> designators{"IATA Type code", "ICAO Designator",
                                               "ICAO Wake Turbulence Category"};
    const auto with = [&](std::vector<std::string> rows) {
        rows.insert(rows.end(), designators.begin(), designators.end());
        return rows;
    };
    const std::pair<int, std::vector<std::string>> cases[] = {
        {1, with({"ICAO Code letter", "EASA Code letter", "EASA OMGWS", "FAA ADG", "FAA TDG"})},
        {0, with({"FAA ADG", "FAA TDG", "ICAO Code letter", "EASA Code letter", "EASA OMGWS"})},
        {2, with({"EASA Code letter", "EASA OMGWS", "ICAO Code letter", "FAA ADG", "FAA TDG"})},
        // Out of range: ICAO, as the tree labels and the status bar fall back.
        {7, with({"ICAO Code letter", "EASA Code letter", "EASA OMGWS", "FAA ADG", "FAA TDG"})},
        {-1, with({"ICAO Code letter", "EASA Code letter", "EASA OMGWS", "FAA ADG", "FAA TDG"})},
    };
    for (const auto& [regulation, labels] : cases) {
        m_doc->Settings().m_nRegulation = regulation;
        EXPECT_EQ(ClassificationLabels(), labels) << regulation;
    }
}

// Changes the figures of a cached library object for one test and puts them back afterwards.
class CAirplaneEdit {
public:
    explicit CAirplaneEdit(unsigned id)
        : m_data(std::dynamic_pointer_cast<CSODefDataAirplane>(GetDataByHandle(CVehHandle(id)))),
          m_main(m_data->m_mainBlock),
          m_second(m_data->m_secondBlock),
          m_properties(m_data->m_intProperties) {}
    ~CAirplaneEdit() {
        m_data->m_mainBlock = m_main;
        m_data->m_secondBlock = m_second;
        m_data->m_intProperties = m_properties;
    }
    CAirplaneEdit(const CAirplaneEdit&) = delete;
    CAirplaneEdit& operator=(const CAirplaneEdit&) = delete;
    CSODefDataAirplane* operator->() { return m_data.get(); }

private:
    std::shared_ptr<CSODefDataAirplane> m_data;
    TFixedBlock<156> m_main;
    TFixedBlock<72> m_second;
    CSODefDataBase::PropertyTable<std::int32_t> m_properties;
};

// A stored nose gear figure of a right angle or more is no steering limit (the nose gear would
// pivot the airplane behind its main gears): the data sheet and the comparison show it as missing,
// "-" for the angle and for both radii that would follow from it, as the PDF prints them. By hand,
// 100 degrees would give the 737 (wheelbase 15.60 m) a nose gear radius of 15.84 m and a turn centre
// 2.75 m on the wrong side; 90 degrees a nose gear radius of 15.60 m, the wheelbase itself.
TEST_F(DataTable, SteeringFiguresOfARightAngleOrMorePrintAsMissing) {
    for (const double degrees : {90.0, 100.0}) {
        const std::string name = std::to_string(static_cast<int>(degrees)) + " degrees";
        CAirplaneEdit b737(kB737);
        b737->m_mainBlock.SetFloat(airplane_main::kMaxSteeringAngle,
                                   static_cast<float>(degrees * std::numbers::pi / 180));
        m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
        ASSERT_TRUE(m_doc->SelectObject(kB737, false)) << name;
        Rebuild();
        const std::string sheet = PdfText("b737_steering_" + name.substr(0, name.find(' ')));
        const auto line = [](const std::string& text, const std::string& label) {
            const std::size_t at = text.find(label);
            if (at == std::string::npos) {
                return std::string();
            }
            const std::size_t end = text.find('\n', at);
            return std::regex_replace(text.substr(at, end == std::string::npos ? end : end - at),
                                      std::regex(" +"), " ");
        };
        EXPECT_EQ(line(sheet, "Nose gear angle, max"), "Nose gear angle, max (deg) -") << name << sheet;
        EXPECT_EQ(line(sheet, "Nose gear turning radius, min"), "Nose gear turning radius, min (m) -")
            << name;
        EXPECT_EQ(line(sheet, "Outer wing turning radius, min"), "Outer wing turning radius, min (m) -")
            << name;

        // Beside an airplane with a figure, in the comparison.
        m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
        ASSERT_TRUE(m_doc->SelectObject(kA320, true)) << name;
        Rebuild();
        const std::string compared = PdfText("b737_a320_steering_" + name.substr(0, name.find(' ')));
        EXPECT_EQ(line(compared, "Nose gear angle, max"), "Nose gear angle, max (deg) - 75.0")
            << name << compared;
        EXPECT_EQ(line(compared, "Nose gear turning radius, min"),
                  "Nose gear turning radius, min (m) - 13.09")
            << name;
        EXPECT_EQ(line(compared, "Outer wing turning radius, min").substr(0, 36),
                  "Outer wing turning radius, min (m) -")
            << name;
        m_doc->SelectTab(CZephraDoc::TAB_OVERVIEW);
    }
}

// A figure for the turn with symmetric thrust of a right angle or more is missing as well: the
// airplane shows its maximum alone, in the short form.
TEST_F(DataTable, ASymmetricThrustFigureOfARightAngleOrMoreIsMissing) {
    for (const double degrees : {90.0, 100.0}) {
        CAirplaneEdit b737(kB737);
        b737->m_mainBlock.SetFloat(airplane_main::kSymmetricThrustSteering,
                                   static_cast<float>(degrees * std::numbers::pi / 180));
        ASSERT_TRUE(m_doc->SelectObject(kB737, false)) << degrees;
        const std::vector<std::string> rows = Rows();
        EXPECT_NE(std::find(rows.begin(), rows.end(), "Nose gear angle, max | (deg) | 78.0"), rows.end())
            << degrees;
        for (const std::string& row : rows) {
            EXPECT_EQ(row.find("symmetric thrust"), std::string::npos) << degrees << ": " << row;
        }
    }
}

TEST_F(DataTable, CompareFormWithOneAsymmetricAirplane) {
    CAirplaneEdit a320(kA320);
    a320->m_mainBlock.SetFloat(airplane_main::kSymmetricThrustSteering,
                               static_cast<float>(60.0 * std::numbers::pi / 180));
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    ASSERT_TRUE(m_doc->SelectObject(kA320, true));
    ASSERT_TRUE(m_doc->SelectObject(kB737, true));
    const std::vector<std::string> rows = Rows(true);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], "  |   | A320-200 | 737-800");
    const auto find = [&](const std::string& prefix) {
        std::vector<std::string> found;
        for (const std::string& row : rows) {
            if (row.rfind(prefix, 0) == 0) {
                found.push_back(row);
            }
        }
        return found;
    };
    EXPECT_EQ(find("With symmetric thrust/no diff. braking"),
              std::vector<std::string>{"With symmetric thrust/no diff. braking |   |   |  "});
    const std::vector<std::string> angles = find("     Nose gear angle, max");
    ASSERT_EQ(angles.size(), 2u);
    EXPECT_EQ(angles[0], "     Nose gear angle, max | (deg) | 60.0 | 78.0");  // the 737 in short form
    EXPECT_EQ(angles[1], "     Nose gear angle, max | (deg) | 75.0 | -");     // no asymmetric figure
    const std::vector<std::string> radii = find("     Nose gear turning radius, min");
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_EQ(radii[0], "     Nose gear turning radius, min | (m) | 14.60 | 15.95");
    EXPECT_EQ(radii[1], "     Nose gear turning radius, min | (m) | 13.09 | -");
}

// The table marks the rows that head others, so that a block of it never ends with one alone and a
// block that goes on with their rows repeats them: the sections, and within the turning figures the
// two thrust groups; the footnote (weights in pounds) heads nothing. The helicopter table's
// sections too.
TEST_F(DataTable, SectionsAndThrustGroupsHeadTheirRows) {
    m_doc->Settings().m_nWeightUnit = 1;
    ASSERT_TRUE(m_doc->SelectObject(kB777_300ER, false));
    CVpeDocumentEngine engine(*m_print);
    const auto levels = [](CVpeTable& table) {
        std::vector<std::string> headings;
        for (std::size_t r = 0; r < table.RowCount(); ++r) {
            if (table.GroupLevel(r) > 0) {
                headings.push_back(std::to_string(table.GroupLevel(r)) + " " +
                                   table.Cell(static_cast<int>(r), 0).text);
            }
        }
        return headings;
    };
    CVpeTable airplane(engine);
    ASSERT_TRUE(m_doc->BuildAirplaneDataTable(airplane, false));
    EXPECT_EQ(levels(airplane),
              (std::vector<std::string>{"1 Classification", "1 Main dimensions", "1 Turning characteristics",
                                        "2 With symmetric thrust/no diff. braking",
                                        "2 With asymmetric thrust/diff. braking", "1 Weights", "1 Other"}));
    EXPECT_EQ(airplane.Cell(static_cast<int>(airplane.RowCount()) - 1, 0).text.front(), '*');

    ASSERT_TRUE(m_doc->SelectObject(kH135, false));
    CVpeTable helicopter(engine);
    ASSERT_TRUE(m_doc->BuildHelicopterTable(helicopter));
    EXPECT_EQ(levels(helicopter), (std::vector<std::string>{"1 Classification", "1 Main dimensions"}));
}

TEST_F(DataTable, CompareHeaderCells) {
    m_doc->SelectTab(CZephraDoc::TAB_COMPARE);
    ASSERT_TRUE(m_doc->SelectObject(kA320, true));
    ASSERT_TRUE(m_doc->SelectObject(kA380, true));
    CVpeDocumentEngine engine(*m_print);
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildAirplaneDataTable(table, true));
    EXPECT_EQ(table.Cell(0, 0).border, 5);
    EXPECT_EQ(table.Cell(0, 1).border, 10);
    const SVpeTableCell& second = table.Cell(0, 3);
    EXPECT_EQ(second.clickId, 2);
    EXPECT_EQ(table.CellText(second), "[N CE B TO BCRGB 192 192 192 RGB 0 192 0 ]A380-800");
    EXPECT_EQ(table.Cell(1, 0).text, "Classification");
    EXPECT_EQ(table.Cell(1, 0).key, "0");
}

TEST_F(DataTable, MissingFiguresReadAsDashes) {
    CAirplaneEdit a320(kA320);
    // No nose gear: "-" for the angle, radii still from the wheelbase and the steering angle.
    a320->m_mainBlock.SetFloat(airplane_main::kNoseToMainGear, 0.0f);
    a320->m_secondBlock.SetFloat(airplane_second::kTailHeightFull, 0.0f);
    a320->m_secondBlock.SetFloat(airplane_second::kTailHeightEmpty, 9.0f);
    a320->m_mainBlock.SetFloat(airplane_main::kMaxSteeringAngle, 0.0f);
    a320->m_intProperties.clear();
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    const std::vector<std::string> rows = Rows();
    const auto has = [&](const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    EXPECT_TRUE(has("Tail height, full |  | -"));
    EXPECT_TRUE(has("Tail height, empty |  | -"));
    EXPECT_TRUE(has("Nose to nose gear |  | -"));
    EXPECT_TRUE(has("Nose gear angle, max | (deg) | -"));
    EXPECT_TRUE(has("Nose gear turning radius, min | (m) | -"));  // steering angle 0
    EXPECT_TRUE(has("Outer wing turning radius, min | (m) | -"));
    // No weights and no seats: neither section is there; absent codes read "-", not the key-0 texts.
    for (const std::string& row : rows) {
        EXPECT_EQ(row.find("Weights"), std::string::npos);
        EXPECT_EQ(row.find("Seating"), std::string::npos);
    }
    EXPECT_TRUE(has("ICAO Code letter |   | -"));
    EXPECT_TRUE(has("EASA Code letter |   | -"));
}

// --- Page assembly -----------------------------------------------------------------------------------

class PageAssembly : public PageTest {
protected:
    // Stand-in builders for the pages built elsewhere: a square and one table row, page 5 none.
    void UseStandInBuilders(bool jetBlast = true) {
        for (const int id : {PAGE_DOORS, PAGE_SERVICE_POINTS, PAGE_JET_BLAST}) {
            m_doc->SetPageBuilder(id, [id, jetBlast](CBlockDescriptor& page, CVpeTable& table) {
                if (id == PAGE_JET_BLAST && !jetBlast) {
                    return false;
                }
                page.AddRectangle(CQM2DPoint(0, 0), CQM2DPoint(10, 10), SCadStyle(0, 0), "");
                table.Cell(0, 0).text = "Row";
                return true;
            });
        }
        m_doc->SetPageBuilder(PAGE_SERVICE_ARRANGEMENT, [](CBlockDescriptor&, CVpeTable&) { return false; });
    }
    std::vector<std::string> Texts(int page) const {
        std::vector<std::string> texts;
        for (const printengine::PageObject& object : m_print->GetPage(page).objects) {
            if (object.text) {
                texts.push_back(object.text->shown);
            }
        }
        return texts;
    }
    const printengine::PageObject* FindText(int page, const std::string& shown) const {
        for (const printengine::PageObject& object : m_print->GetPage(page).objects) {
            if (object.text && object.text->shown == shown) {
                return &object;
            }
        }
        return nullptr;
    }
};

TEST_F(PageAssembly, OverviewPagesInOrderWithNumbersAndOutline) {
    UseStandInBuilders();
    std::vector<int> shown;
    m_doc->Hooks().showPage = [&](int page) { shown.push_back(page); };
    int topBar = 0;
    m_doc->Hooks().updateTopBar = [&] { ++topBar; };
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    Rebuild();
    ASSERT_EQ(m_print->PageCount(), 4);
    std::vector<int> ids;
    for (const SBuiltPage& page : m_doc->m_builtPages) {
        ids.push_back(page.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 4, 2}));
    ASSERT_EQ(m_print->Outline().size(), 4u);
    const char* names[] = {"General", "Doors", "Service points", "Jet blast impact length"};
    for (int n = 1; n <= 4; ++n) {
        EXPECT_EQ(m_print->Outline()[static_cast<std::size_t>(n - 1)].title, names[n - 1]);
        EXPECT_EQ(m_print->Outline()[static_cast<std::size_t>(n - 1)].page, n);
        EXPECT_NE(FindText(n, "Page " + std::to_string(n) + " of 4"), nullptr) << n;
        EXPECT_NE(FindText(n, std::string("Zephra 3 - ") + names[n - 1]), nullptr) << n;
    }
    EXPECT_EQ(shown, std::vector<int>{1});
    EXPECT_EQ(topBar, 1);
    EXPECT_FALSE(m_doc->GoToPage(PAGE_SERVICE_ARRANGEMENT));
    EXPECT_TRUE(m_doc->GoToPage(PAGE_JET_BLAST));
    EXPECT_EQ(shown.back(), 4);
}

TEST_F(PageAssembly, CurrentPageFallsBackToGeneral) {
    UseStandInBuilders(false);
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->m_nCurrentPage = PAGE_JET_BLAST;
    std::vector<int> shown;
    m_doc->Hooks().showPage = [&](int page) { shown.push_back(page); };
    Rebuild();
    EXPECT_EQ(m_print->PageCount(), 3);
    EXPECT_EQ(m_doc->m_nCurrentPage, PAGE_GENERAL);
    EXPECT_EQ(shown, std::vector<int>{1});
}

TEST_F(PageAssembly, AirplaneAfterAHelicopterShowsGeneral) {
    ASSERT_TRUE(m_doc->SelectObject(kH135, false));
    Rebuild();
    EXPECT_EQ(m_doc->m_nCurrentPage, PAGE_HELICOPTER);
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    std::vector<int> shown;
    m_doc->Hooks().showPage = [&](int page) { shown.push_back(page); };
    Rebuild();
    EXPECT_EQ(m_doc->m_nCurrentPage, PAGE_GENERAL);
    EXPECT_EQ(shown, std::vector<int>{1});
}

TEST_F(PageAssembly, NothingSelectedBuildsNothing) {
    Rebuild();
    EXPECT_TRUE(m_doc->m_builtPages.empty());
    EXPECT_TRUE(m_print->GetPage(1).objects.empty());
    CVpeDocumentEngine engine(*m_print);
    CBlockDescriptor block;
    CVpeTable table(engine);
    std::string name;
    EXPECT_FALSE(m_doc->BuildPage(PAGE_GENERAL, block, table, name));
}

TEST_F(PageAssembly, NotesAndAnEmptyTable) {
    ASSERT_TRUE(m_doc->SelectObject(kA320, false));
    m_doc->m_builtPages.push_back({PAGE_DOORS, "Doors"});
    m_doc->StartPage(SPageMargins{});
    CBlockDescriptor drawing;
    drawing.AddRectangle(CQM2DPoint(0, 0), CQM2DPoint(10, 10), SCadStyle(0, 0), "");
    CVpeDocumentEngine engine(*m_print);
    CVpeTable table(engine);
    const std::vector<std::string> notes =
        CollectNotes(PAGE_DOORS, {0x02000001u, 0x02000002u, 0x01000003u, 0x0A000004u}, [](int id) {
            return std::vector<std::string>{"", "Note: check gear", "x", "general",
                                            "Wing\\nfold"}[static_cast<std::size_t>(id)];
        });
    EXPECT_EQ(notes, (std::vector<std::string>{"check gear", "Wing"}));
    m_doc->LayoutPageBody(drawing, table, notes);
    const std::vector<std::string> texts = Texts(1);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Notes:"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "  - check gear"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "  - Wing"), texts.end());
    // Without table rows the title line starts at the page centre, and the drawing with the title
    // line and the notes under it stands in the middle of the body: as much room above the drawing
    // (from the title rule) as below the last note (to the footer's rule, less its gap).
    const printengine::PageObject* title = FindText(1, "A320 - A320-200");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->box.left, 1050);
    std::int32_t top = 1 << 30;
    std::int32_t footerRule = 0;
    for (const printengine::PageObject& object : m_print->GetPage(1).objects) {
        if (object.kind != printengine::ObjectKind::kLine) {
            continue;
        }
        if (object.box.Width() < 1900 && object.box.top > 141) {
            top = std::min(top, object.box.top);
        } else if (object.box.top > 141) {
            footerRule = object.box.top;
        }
    }
    const printengine::PageObject* lastNote = FindText(1, "  - Wing");
    ASSERT_NE(lastNote, nullptr);
    ASSERT_GT(footerRule, lastNote->box.bottom);
    EXPECT_NEAR(top - 182, footerRule - 20 - lastNote->box.bottom, 2);
}

TEST(PageNotes, NoteTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"Note: check gear", "check gear"},
        {"NOTE:check", "check"},
        {"Notes", "s"},
        {"Gear doors\\nsecond line", "Gear doors"},
        {"\\n at the start", "\\n at the start"},
        {"ab", "ab"},
    };
    for (const auto& [text, shown] : cases) {
        std::string out;
        ASSERT_TRUE(ShapeNoteText(text, out)) << text;
        EXPECT_EQ(out, shown) << text;
    }
    std::string out;
    EXPECT_FALSE(ShapeNoteText("x", out));
    EXPECT_EQ(NotePageFlag(PAGE_SERVICE_ARRANGEMENT), 0u);
    EXPECT_EQ(NotePageFlag(PAGE_HELICOPTER), 1u);
}

// A table taller than the sheet. Narrow, its rows continue beside it in blocks under the drawing;
// too wide for that, the drawing keeps its full size on the first sheet and the rows run on under
// it and over the sheets after it, each sheet but the last filled down to its footer. Every block
// repeats the heading row; every sheet has the page's title, footer and number, and no row passes
// the footer's rule.
TEST_F(PageAssembly, ATableTallerThanTheSheetContinuesBesideItOrOnFurtherSheets) {
    constexpr int kRows = 160;
    const struct {
        const char* name;
        std::string filler;  // makes the rows wide
        bool furtherSheets;
    } cases[] = {{"narrow rows", "", false}, {"wide rows", std::string(60, 'x'), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_doc->SelectObject(kA320, false));
        for (const int id : {PAGE_JET_BLAST, PAGE_DOORS, PAGE_SERVICE_POINTS}) {
            m_doc->SetPageBuilder(id, PageBuilder());
        }
        m_doc->SetPageBuilder(PAGE_SERVICE_ARRANGEMENT, [](CBlockDescriptor& page, CVpeTable& table) {
            page.AddRectangle(CQM2DPoint(0, 0), CQM2DPoint(10, 10), SCadStyle(0x00FF00, 0), "");
            table.Cell(0, 0).text = "Row";
            return true;
        });
        const std::string filler = c.filler;
        m_doc->SetPageBuilder(PAGE_GENERAL, [filler](CBlockDescriptor& page, CVpeTable& table) {
            page.AddRectangle(CQM2DPoint(0, 0), CQM2DPoint(10, 10), SCadStyle(0x0000FF, 0), "");
            table.SetHeadings(1, 0);
            table.Cell(0, 0).text = "Heading";
            for (int r = 1; r <= kRows; ++r) {
                table.Cell(r, 0).text = "Row " + std::to_string(r) + filler;
            }
            return true;
        });
        std::vector<int> shown;
        m_doc->Hooks().showPage = [&](int page) { shown.push_back(page); };
        Rebuild();
        ASSERT_EQ(m_doc->m_builtPages.size(), 2u);
        const SBuiltPage& general = m_doc->m_builtPages[0];
        EXPECT_EQ(general.sheets > 1, c.furtherSheets);
        EXPECT_EQ(general.firstSheet, 1);
        EXPECT_EQ(m_doc->m_builtPages[1].firstSheet, general.sheets + 1);
        const int count = m_print->PageCount();
        EXPECT_EQ(count, general.sheets + 1);
        EXPECT_TRUE(m_print->Warnings().empty()) << m_print->Warnings().front();
        EXPECT_EQ(m_print->Outline().back().page, general.sheets + 1);
        const printengine::Rgb red{255, 0, 0};
        std::set<std::string> rows;
        int blocks = 0;
        for (int sheet = 1; sheet <= general.sheets; ++sheet) {
            SCOPED_TRACE("sheet " + std::to_string(sheet));
            EXPECT_EQ(m_doc->BuiltPageOfSheet(sheet), &general);
            EXPECT_NE(FindText(sheet, "Zephra 3 - General"), nullptr);
            EXPECT_NE(FindText(sheet, "Page " + std::to_string(sheet) + " of " + std::to_string(count)),
                      nullptr);
            // The footer's rule is the sheet's last line; every row stands above it.
            std::int32_t footerRule = 0;
            bool drawing = false;
            int headings = 0;
            std::int32_t lowestRow = 0;
            std::int32_t rowHeight = 0;
            for (const printengine::PageObject& object : m_print->GetPage(sheet).objects) {
                if (object.kind == printengine::ObjectKind::kLine) {
                    footerRule = object.box.top;
                }
                drawing = drawing || object.pen.colour == red;
                if (object.text && object.text->framed) {
                    headings += object.text->shown == "Heading";
                    rows.insert(object.text->shown);
                    lowestRow = std::max(lowestRow, object.box.bottom);
                    rowHeight = std::max(rowHeight, object.box.bottom - object.box.top);
                }
            }
            for (const printengine::PageObject& object : m_print->GetPage(sheet).objects) {
                if (object.text && object.text->framed) {
                    EXPECT_LT(object.box.bottom, footerRule) << object.text->shown;
                }
            }
            // The drawing on the first sheet; on further sheets only rows. Rows on every sheet, and
            // no room for another row left on any but the last.
            EXPECT_EQ(drawing, sheet == 1);
            EXPECT_GT(headings, 0);
            if (sheet < general.sheets) {
                constexpr std::int32_t kGapsAboveFooter = 30;  // kept free above the footer's rule
                EXPECT_LT(footerRule - lowestRow, rowHeight + kGapsAboveFooter) << "half used";
            }
            blocks += headings;
        }
        EXPECT_GT(blocks, 1);
        EXPECT_EQ(rows.size(), static_cast<std::size_t>(kRows) + 1);
        shown.clear();
        EXPECT_TRUE(m_doc->GoToPage(PAGE_SERVICE_ARRANGEMENT));
        EXPECT_EQ(shown, std::vector<int>{general.sheets + 1});
    }
}

// --- Helicopter page ---------------------------------------------------------------------------------

class HelicopterPage : public PageTest {
protected:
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
};

// A stand-in for the helicopter drawing: one box per display mode, so that the views can be told apart.
void DrawBoxes(CSODefCalcHelicopter& calc, CBlockDescriptor& block) {
    const int mode = calc.GetHelicopterAttributes().m_displayMode;
    block.AddRectangle(CQM2DPoint(-5, -1), CQM2DPoint(10 + mode, 2 + mode), SCadStyle(0, 0), "");
}

TEST_F(HelicopterPage, WheelsAndSkids) {
    struct Case {
        unsigned id;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {kAW139, {"Wheel base", "Wheel track"}},
        {kH135, {"Skid length", "Skid width"}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(m_doc->SelectObject(c.id, false));
        Rebuild();
        ASSERT_EQ(m_doc->m_builtPages.size(), 1u);
        EXPECT_EQ(m_doc->m_builtPages[0].id, PAGE_HELICOPTER);
        const printengine::Page& page = m_print->GetPage(1);
        ASSERT_FALSE(page.objects.empty());
        EXPECT_EQ(page.objects[0].text->shown, "Zephra 3 - General");

        CVpeDocumentEngine engine(*m_print);
        CVpeTable table(engine);
        ASSERT_TRUE(m_doc->BuildHelicopterTable(table));
        const std::vector<std::string> rows = TableRows(table);
        ASSERT_EQ(rows.size(), 7u) << c.id;
        EXPECT_EQ(rows[0].substr(0, rows[0].find(" |")), "Classification");
        EXPECT_EQ(rows[1].substr(0, rows[1].find(" |")), "ICAO Designator");
        EXPECT_EQ(rows[1].substr(rows[1].find(" |"), 5), " |   ");  // no unit
        EXPECT_EQ(rows[2].substr(0, rows[2].find(" |")), "Main dimensions");
        EXPECT_EQ(rows[3].substr(0, rows[3].find(" | (m) | ")), "Overall length");
        EXPECT_EQ(rows[4].substr(0, rows[4].find(" | (m) | ")), c.labels[0]);
        EXPECT_EQ(rows[5].substr(0, rows[5].find(" | (m) | ")), c.labels[1]);
        EXPECT_EQ(rows[6].substr(0, rows[6].find(" | (m) | ")), "Rotor diameter");
        // Both headers span the table.
        EXPECT_NE(table.FindCell("0").joined, 0);
        EXPECT_EQ(table.FindCell("1").text, "Main dimensions");
        EXPECT_NE(table.FindCell("1").joined, 0);
    }
}

TEST_F(HelicopterPage, WithoutDesignatorFiveRows) {
    auto data = std::dynamic_pointer_cast<CSODefDataHelicopter>(GetDataByHandle(CVehHandle(kH135)));
    ASSERT_NE(data, nullptr);
    const test_scope::CRestoredAtEnd texts(data->m_textProperties);
    data->m_textProperties.clear();
    ASSERT_TRUE(m_doc->SelectObject(kH135, false));
    CVpeDocumentEngine engine(*m_print);
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildHelicopterTable(table));
    const std::vector<std::string> rows = TableRows(table);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(table.Cell(0, 0).text, "Main dimensions");
    EXPECT_EQ(table.Cell(0, 0).key, "0");
}

// The S-92 on A4 portrait, by hand: 20.88 m long with its rotors turning and 17.17 m across its
// rotor, it is bound by the 190 mm between the margins at 1900 / 20.88 = 91.0 page units a metre:
// 17.17 * 91.0 = 1562 high, its tail rotor's rear blade tip on the right margin and its tail boom
// ending (11.495 - 10.9) * 91.0 = 54 before it (the sample's layout).
TEST_F(HelicopterPage, TheS92IsDrawnWholeAcrossA4Portrait) {
    ASSERT_TRUE(m_doc->SelectObject(2004, false));
    Rebuild();
    ASSERT_EQ(m_print->PageWidth(), 2100);
    const SSheetDrawing drawing = DrawingOf(BodyOf(m_print->GetPage(1)));
    EXPECT_NEAR(drawing.lines.left, 100, 2);
    EXPECT_NEAR(drawing.lines.right, 2000, 2);
    EXPECT_NEAR(drawing.lines.Height(), 1562, 3);
    const printengine::PageObject* fuselage = nullptr;
    for (const printengine::PageObject& object : m_print->GetPage(1).objects) {
        if (object.kind == printengine::ObjectKind::kPolygon &&
            (fuselage == nullptr ||
             object.box.right - object.box.left > fuselage->box.right - fuselage->box.left)) {
            fuselage = &object;
        }
    }
    ASSERT_NE(fuselage, nullptr);
    EXPECT_NEAR(fuselage->box.right, 2000 - 54, 2);
}

TEST_F(HelicopterPage, ViewsFollowTheFlags) {
    auto data = std::dynamic_pointer_cast<CSODefDataHelicopter>(GetDataByHandle(CVehHandle(kAW139)));
    ASSERT_NE(data, nullptr);
    const test_scope::CRestoredAtEnd restoredFlags(data->m_objectInfo.Flags);
    const std::uint64_t savedFlags = restoredFlags.Saved();
    ASSERT_TRUE(m_doc->SelectObject(kAW139, false));
    m_doc->SetHelicopterViewDrawer(DrawBoxes);
    CVpeDocumentEngine engine(*m_print);

    // Without both view flags: the plan alone, turned by a half turn, no dimension lines.
    for (const std::uint64_t flags : {0x0ull, 0x400000ull, 0x800000ull}) {
        data->m_objectInfo.Flags = (savedFlags & ~0xC00000ull) | flags;
        CBlockDescriptor page;
        CVpeTable table(engine);
        ASSERT_TRUE(m_doc->BuildHelicopterPage(page, table));
        ASSERT_EQ(page.GetCount(), 4u) << flags;
        CQM2DPoint min;
        CQM2DPoint max;
        page.GetExtents(min, max);
        EXPECT_NEAR(min.x, -11.0, 1e-9);
        EXPECT_NEAR(max.y, 1.0, 1e-9);
    }

    // Both flags: three views, two dimension lines (length and rotor), two ground lines.
    data->m_objectInfo.Flags = savedFlags | 0xC00000ull;
    CBlockDescriptor page;
    CVpeTable table(engine);
    ASSERT_TRUE(m_doc->BuildHelicopterPage(page, table));
    data->m_objectInfo.Flags = savedFlags;
    int texts = 0;
    int lines = 0;
    for (const CCadEntity& entity : page.GetEntities()) {
        texts += entity.GetKind() == eText ? 1 : 0;
        lines += entity.GetKind() == eLine ? 1 : 0;
    }
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(lines, 3 * 4 + 2 * 3 + 2);

    // Views that draw nothing are left out with their dimension and ground lines; the page and its
    // table are still built.
    m_doc->SetHelicopterViewDrawer(nullptr);
    data->m_objectInfo.Flags = savedFlags | 0xC00000ull;
    CBlockDescriptor empty;
    CVpeTable emptyTable(engine);
    EXPECT_TRUE(m_doc->BuildHelicopterPage(empty, emptyTable));
    data->m_objectInfo.Flags = savedFlags;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(emptyTable.RowCount(), 7u);
}

}  // namespace
