// The jet-blast, doors and service points pages of the sample airplanes: the assembled document,
// the builders' drawings and tables against reviewed dumps, and the cases the sample data does not
// reach on data changed in place (and put back afterwards).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <regex>
#include <set>

#include "document/page_doors.h"
#include "document/page_jetblast.h"
#include "document/page_service_points.h"
#include "document/tests/page_fixture.h"
#include "document/vpe_engine.h"
#include "document/vpe_table.h"
#include "geometry/block_descriptor.h"
#include "geometry/testing/block_dump.h"
#include "platform/printengine/pdf/pdf_writer.h"
#include "platform/printengine/testing/model_dump.h"
#include "platform/printengine/testing/tool_output.h"
#include "testing/golden_file.h"
#include "vehicles/library/data_airplane.h"
#include "vehicles/library/part_records.h"

namespace {

using namespace page_testing;

constexpr std::uint32_t kThickTick = 0x6005;

// The distance scale of a jet-blast drawing: its labels and the x of its thick ticks in drawing
// order, and the plain ticks between the first and the second thick one.
struct SScaleMarks {
    std::vector<std::string> labels;
    std::vector<double> thick;
    int thinInFirstStep = 0;
};

SScaleMarks ScaleMarks(const CBlockDescriptor& drawing) {
    SScaleMarks marks;
    for (const CCadEntity& e : drawing.GetEntities()) {
        if (e.GetKind() == eText && e.GetFlags() == kThickTick) {
            marks.labels.push_back(e.GetText());
        } else if (e.GetKind() == eLine && e.GetFlags() == kThickTick) {
            marks.thick.push_back(e.GetStartPoint().x);
        } else if (e.GetKind() == eLine && marks.thick.size() == 1) {
            ++marks.thinInFirstStep;
        }
    }
    return marks;
}

std::string DumpTable(CVpeTable& table) {
    std::string dump;
    for (std::size_t r = 0; r < table.RowCount(); ++r) {
        for (std::size_t c = 0; c < table.CellCount(static_cast<int>(r)); ++c) {
            const SVpeTableCell& cell = table.Cell(static_cast<int>(r), static_cast<int>(c));
            dump += std::to_string(r) + " " + std::to_string(c) + " b" + std::to_string(cell.border) + " j" +
                    std::to_string(cell.joined) + " " + table.CellText(cell) + "\n";
        }
    }
    return dump;
}

// The shown text of a cell, without its format flags.
std::string Text(CVpeTable& table, int row, int column) {
    const std::string text = table.CellText(table.Cell(row, column));
    return text.substr(text.find(']') + 1);
}

void PutFloat(SSODefLabelledItem& item, std::size_t offset, float value) {
    std::memcpy(item.bytes.data() + offset, &value, sizeof value);
}

SSODefLabelledItem Door(std::uint8_t number, float x, float y) {
    SSODefLabelledItem item;
    item.bytes[0] = number;
    PutFloat(item, 8, x);
    PutFloat(item, 12, y);
    PutFloat(item, 20, 3.5f);
    PutFloat(item, 24, 3.0f);
    PutFloat(item, 28, 0.8f);
    PutFloat(item, 32, 1.9f);
    return item;
}

class DataSheetPages : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        if (HasFatalFailure()) {
            return;  // the fixture could not be set up: its failure says why, and the test is skipped
        }
        ASSERT_TRUE(m_doc->SelectObject(kA320, false));
        m_data = dynamic_cast<CSODefDataAirplane*>(m_doc->GetAirplanes().front().get());
        ASSERT_NE(m_data, nullptr);
        // The repository keeps the object: what the tests change is put back after each test.
        m_savedDoors = m_data->m_labelledItems;
        m_savedPoints = m_data->m_servicePoints;
        m_savedJetBlast = m_data->m_jetBlast;
        m_savedFlags = m_data->m_objectInfo.Flags;
        m_savedArrangement = m_data->m_serviceArr.entries;
        m_engine = std::make_unique<CVpeDocumentEngine>(*m_print);
    }
    void TearDown() override {
        if (m_data != nullptr) {
            m_data->m_labelledItems = m_savedDoors;
            m_data->m_servicePoints = m_savedPoints;
            m_data->m_jetBlast = m_savedJetBlast;
            m_data->m_objectInfo.Flags = m_savedFlags;
            m_data->m_serviceArr.entries = m_savedArrangement;
        }
        m_engine.reset();
        PageTest::TearDown();
    }

    CSODefDataAirplane* m_data = nullptr;
    std::vector<SSODefLabelledItem> m_savedDoors;
    CSODefServicePointList m_savedPoints;
    CSODefJetBlastTable m_savedJetBlast;
    std::uint64_t m_savedFlags = 0;
    std::vector<SSODefServiceArrEntry> m_savedArrangement;
    std::unique_ptr<CVpeDocumentEngine> m_engine;
};

TEST_F(DataSheetPages, SampleA320BuildsItsPagesInOrder) {
    Rebuild();
    std::vector<int> ids;
    for (const SBuiltPage& page : m_doc->m_builtPages) {
        ids.push_back(page.id);
    }
    EXPECT_EQ(ids, (std::vector<int>{PAGE_GENERAL, PAGE_DOORS, PAGE_SERVICE_POINTS, PAGE_SERVICE_ARRANGEMENT,
                                     PAGE_JET_BLAST}));
    const std::string text = PdfText("a320_pages");
    for (const char* shown : {"Page 1 of 5", "Page 5 of 5", "GSE", "Jet blast impact length", "(1) L1",
                              "Door sill height", "From nose", "Take off", "Break away", "Idle"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
    }
    // One outline entry per page, in page order, each leading to its page.
    const std::filesystem::path pdf = SampleLibrary().Folder() / "a320_pages.pdf";
    const std::string xml = printengine::testing::RunTool("pdftohtml -xml -i -stdout '" + pdf.string() + "'");
    EXPECT_NE(xml.find("<outline>\n<item page=\"1\">General</item>\n<item page=\"2\">Doors</item>\n"
                       "<item page=\"3\">Service points</item>\n<item page=\"4\">Service arrangement</item>\n"
                       "<item page=\"5\">Jet blast impact length</item>\n</outline>"),
              std::string::npos)
        << xml.substr(0, 2000);
}

TEST_F(DataSheetPages, SampleA320MatchesTheReviewedDumps) {
    using Builder = bool (CZephraDoc::*)(CBlockDescriptor&, CVpeTable&);
    const std::pair<Builder, const char*> pages[] = {
        {&CZephraDoc::BuildJetBlastPage, "jetblast"},
        {&CZephraDoc::BuildDoorsPage, "doors"},
        {&CZephraDoc::BuildServicePointsPage, "service_points"},
        {&CZephraDoc::BuildServiceArrangementPage, "service_arrangement"}};
    for (const auto& [build, name] : pages) {
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        ASSERT_TRUE((m_doc.get()->*build)(drawing, table)) << name;
        ExpectBlockMatchesGolden(drawing, std::string("document/tests/golden/a320_") + name + "_drawing.txt");
        ExpectMatchesGolden(DumpTable(table),
                            std::string("document/tests/golden/a320_") + name + "_table.txt");
    }
}

// --- Jet blast -------------------------------------------------------------------------------------

struct SScaleCase {
    int unit;
    int thinPerThick;   // plain ticks between two thick ones
    const char* label;  // the second label of the scale
};

TEST_F(DataSheetPages, JetBlastScaleTicksAndLabelsPerUnit) {
    for (const SScaleCase& c : {SScaleCase{1, 4, "100 m"}, SScaleCase{2, 3, "200 ft"}}) {
        m_doc->Settings().m_nDistUnit = c.unit;
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        ASSERT_TRUE(m_doc->BuildJetBlastPage(drawing, table));
        const auto [labels, thick, thin] = ScaleMarks(drawing);
        ASSERT_GE(labels.size(), 2u) << c.unit;
        EXPECT_EQ(labels[0], c.unit == 1 ? "0 m" : "0 ft");
        EXPECT_EQ(labels[1], c.label);
        ASSERT_GE(thick.size(), 3u);
        // Thick ticks at every half labelled step; the first two 50 m or 100 ft apart.
        EXPECT_NEAR(thick[0] - thick[1], c.unit == 1 ? 50.0 : 30.48, 1e-9);
        EXPECT_EQ(thin, c.thinPerThick);
        // The row heads read the unit; feet and inches read whole feet.
        EXPECT_EQ(Text(table, 2, 1), c.unit == 1 ? "(m)" : "(ft)");
    }
    m_doc->Settings().m_nDistUnit = 5;
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildJetBlastPage(drawing, table));
    EXPECT_EQ(Text(table, 2, 1), "(ft)");
    EXPECT_TRUE(std::regex_match(Text(table, 2, 2), std::regex("[0-9]+"))) << Text(table, 2, 2);
}

// The labelled step follows the size the scale prints at, in steps of 1, 2 and 5 times a power of
// ten from the unit's own step up: the A320 keeps 100 m and 200 ft; the A380's 800 m in feet would
// crowd labels every 200 ft (under 14 mm apart at 12 points), so they come every 500 ft, with thick
// ticks half way.
TEST_F(DataSheetPages, JetBlastScaleLabelStepFollowsThePrintedSize) {
    const struct {
        unsigned id;
        int unit;
        const char* secondLabel;
        double thickApart;  // m, between the first two thick ticks
    } cases[] = {
        {kA320, 1, "100 m", 50.0},  {kA320, 2, "200 ft", 30.48},      {kA380, 1, "100 m", 50.0},
        {kA380, 2, "500 ft", 76.2}, {kB777_300ER, 2, "500 ft", 76.2}, {kA380, 5, "500 ft", 76.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " unit " + std::to_string(c.unit));
        ASSERT_TRUE(m_doc->SelectObject(c.id, false));
        m_doc->Settings().m_nDistUnit = c.unit;
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        ASSERT_TRUE(m_doc->BuildJetBlastPage(drawing, table));
        const SScaleMarks marks = ScaleMarks(drawing);
        const std::vector<std::string>& labels = marks.labels;
        const std::vector<double>& thick = marks.thick;
        ASSERT_GE(labels.size(), 3u);
        EXPECT_EQ(labels[1], c.secondLabel);
        ASSERT_GE(thick.size(), 2u);
        EXPECT_NEAR(thick[0] - thick[1], c.thickApart, 1e-9);
    }
}

// The ticks follow the labelled step in every unit: ten to a step of 1 or 5 times a power of ten,
// eight to one of 2, so they stand a tenth of the labels' spacing apart at least. In inches a tick
// every 25 in printed the A380's scale as a solid bar (1,261 ticks 0.1 mm apart).
TEST_F(DataSheetPages, JetBlastTicksFollowTheLabelledStepInEveryUnit) {
    int pages = 0;
    for (const unsigned id : SampleTypeIds()) {
        ASSERT_TRUE(m_doc->SelectObject(id, false));
        for (const int unit : kDistanceUnits) {
            SCOPED_TRACE(std::to_string(id) + " in " + DistanceUnitName(unit));
            m_doc->Settings().m_nDistUnit = unit;
            CBlockDescriptor drawing;
            CVpeTable table(*m_engine);
            if (!m_doc->BuildJetBlastPage(drawing, table)) {
                break;  // no jet-blast data: no page in any unit
            }
            ++pages;
            // The ticks from the rear end in drawing order, and the labelled ones among them.
            std::vector<double> ticks;
            std::vector<std::size_t> labelled;
            std::vector<std::string> labels;
            for (const CCadEntity& e : drawing.GetEntities()) {
                const bool scaleStarts = e.GetKind() == eLine && e.GetFlags() == kThickTick;
                if (e.GetKind() == eText && e.GetFlags() == kThickTick) {
                    labelled.push_back(ticks.size() - 1);
                    labels.push_back(e.GetText());
                } else if ((scaleStarts || !ticks.empty()) && e.GetKind() == eLine) {
                    ticks.push_back(e.GetStartPoint().x);
                }
            }
            ASSERT_GE(labelled.size(), 2u);
            const std::size_t perStep = labelled[1] - labelled[0];
            EXPECT_TRUE(perStep == 8 || perStep == 10)
                << perStep << " ticks from " << labels[0] << " to " << labels[1];
            EXPECT_EQ(labels[1].substr(0, 1) == "2", perStep == 8) << labels[1];
            EXPECT_LE(ticks.size(), 10 * (labelled.size() + 1)) << labels[1];
            // Evenly spaced: the step in metres is the labelled distance over the ticks to it.
            const double step = (ticks[labelled[0]] - ticks[labelled[1]]) / static_cast<double>(perStep);
            for (std::size_t i = 1; i < ticks.size(); ++i) {
                EXPECT_NEAR(ticks[i - 1] - ticks[i], step, 1e-6) << i;
            }
        }
    }
    EXPECT_GE(pages, 5 * 4);  // the five sample types with jet blast, in every unit
}

// Whole feet round to the nearest foot in feet and in feet and inches alike: the A320's break-away
// contour of 15.6 m/s reaches 180 m (590.55 ft) behind the tail.
TEST_F(DataSheetPages, JetBlastLengthsReadTheSameInFeetAndInFeetAndInches) {
    std::vector<std::vector<std::string>> tables;
    for (const int unit : {2, 5}) {
        m_doc->Settings().m_nDistUnit = unit;
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        ASSERT_TRUE(m_doc->BuildJetBlastPage(drawing, table));
        EXPECT_EQ(Text(table, 3, 0), "Break away");
        EXPECT_EQ(Text(table, 3, 2), "591") << unit;
        std::vector<std::string> cells;
        for (int row = 2; row <= 4; ++row) {
            for (std::size_t c = 1; c < table.CellCount(row); ++c) {
                cells.push_back(Text(table, row, static_cast<int>(c)));
            }
        }
        tables.push_back(cells);
    }
    EXPECT_EQ(tables[0], tables[1]);
}

// The rows of the jet-blast page do not overlap: the contours of a row, with the wings of its
// airplane, stay clear of those of the rows above and below, and the scale's ticks of the lowest. Contours
// are told by their fill (the contour colours), rows by the centre line the contours are drawn about.
TEST_F(DataSheetPages, JetBlastRowsDoNotOverlap) {
    const std::set<VpeColor> contourFills = {0xA50000, 0xFFDF7F, 0x00FF3F, 0x7F7FFF,
                                             0xA500A5, 0x007FFF, 0x7FDFFF, 0x003FFF};
    for (const unsigned id : {kA320, kB737, kB777_300ER, kA380}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(m_doc->SelectObject(id, false));
        const double halfSpan =
            dynamic_cast<const CSODefDataAirplane&>(*m_doc->GetAirplanes().front()).GetValue(18, 16);
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        ASSERT_TRUE(m_doc->BuildJetBlastPage(drawing, table));
        std::map<long, std::pair<double, double>, std::greater<>> rows;  // centre -> (bottom, top)
        for (const CCadEntity& e : drawing.GetEntities()) {
            if (e.GetKind() != eArea || e.GetGeometry().groupId != -1 ||
                contourFills.count(e.GetFillStyle().GetColour()) == 0) {
                continue;
            }
            CQM2DPoint minimum(DBL_MAX, DBL_MAX);
            CQM2DPoint maximum(-DBL_MAX, -DBL_MAX);
            e.GetArea().AddToExtents(minimum, maximum);
            const double centre = 0.5 * (minimum.y + maximum.y);
            auto [row, added] =
                rows.try_emplace(std::lround(centre * 1000.0), centre - halfSpan, centre + halfSpan);
            row->second.first = std::min(row->second.first, minimum.y);
            row->second.second = std::max(row->second.second, maximum.y);
        }
        ASSERT_EQ(rows.size(), 3u);
        // The distance scale under the rows stays clear of the lowest one.
        for (const CCadEntity& e : drawing.GetEntities()) {
            if (e.GetKind() == eLine && e.GetFlags() == kThickTick) {
                EXPECT_LT(std::max(e.GetStartPoint().y, e.GetEndPoint().y),
                          std::prev(rows.end())->second.first);
            }
        }
        for (auto upper = rows.begin(), lower = std::next(rows.begin()); lower != rows.end();
             ++upper, ++lower) {
            EXPECT_LT(lower->second.second, upper->second.first)
                << "row at " << lower->first << " reaches into the row at " << upper->first;
        }
    }
}

TEST_F(DataSheetPages, JetBlastIdleOnlyAndUnknownSpeeds) {
    std::erase_if(m_data->m_jetBlast.entries,
                  [](const SSODefJetBlastEntry& e) { return e.GetSetting() != SSODefJetBlastEntry::kIdle; });
    ASSERT_FALSE(m_data->m_jetBlast.entries.empty());
    SSODefJetBlastEntry unknown = m_data->m_jetBlast.entries.front();
    unknown.SetKey(static_cast<std::uint16_t>((9 << 4) | SSODefJetBlastEntry::kIdle));
    m_data->m_jetBlast.entries.push_back(unknown);
    EXPECT_EQ(CollectJetBlastSubTypes(m_data->m_jetBlast).count(9), 1u);

    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildJetBlastPage(drawing, table));
    // Sub-type 9 has no speed: no column for it (A320: 15.6 and 22.2 m/s).
    EXPECT_EQ(table.CellCount(1), 4u);
    for (int row : {2, 3}) {
        EXPECT_EQ(Text(table, row, 2), "-");
        EXPECT_EQ(Text(table, row, 3), "-");
    }
    EXPECT_NE(Text(table, 4, 2), "-");
    // The airplane stands in all three rows even without contours of the upper two.
    CQM2DPoint minimum;
    CQM2DPoint maximum;
    drawing.GetExtents(minimum, maximum);
    const double halfSpan = m_data->GetValue(18, 16);
    EXPECT_GT(maximum.y, 0.9 * halfSpan);
    EXPECT_LT(minimum.y, -4.8 * halfSpan - 0.9 * halfSpan);
}

TEST_F(DataSheetPages, JetBlastFailedTakeOffRowLeavesTheFirstRowEmpty) {
    for (SSODefJetBlastEntry& entry : m_data->m_jetBlast.entries) {
        if (entry.GetSetting() == SSODefJetBlastEntry::kTakeOff) {
            entry.head[2] = 0xFF;  // names a stored contour the airplane lacks
            entry.head[3] = 0x7F;
        }
    }
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildJetBlastPage(drawing, table));
    CQM2DPoint minimum;
    CQM2DPoint maximum;
    drawing.GetExtents(minimum, maximum);
    // Only the break-away and idle rows, which start 2.4 half spans below the first row.
    EXPECT_LT(maximum.y, -0.5 * m_data->GetValue(18, 16));
    EXPECT_NE(Text(table, 2, 2), "-");  // the table still reads the entries
}

TEST_F(DataSheetPages, JetBlastImpactLengthFromTheRearEnd) {
    CVpeTable table(*m_engine);
    CBlockDescriptor drawing;
    const float rear =
        static_cast<float>(m_data->GetValue(17, 16)) - static_cast<float>(m_data->GetValue(10, 16));
    SSODefJetBlastEntry& first = m_data->m_jetBlast.entries.front();
    const float far = rear + 3.0f;  // beside the rear end, in front of it
    std::memcpy(first.head.data() + 4, &far, sizeof far);
    ASSERT_TRUE(m_doc->BuildJetBlastPage(drawing, table));
    bool found = false;
    for (int row = 2; row <= 4; ++row) {
        for (std::size_t c = 2; c < table.CellCount(row); ++c) {
            found = found || Text(table, row, static_cast<int>(c)) == "3";
            EXPECT_EQ(Text(table, row, static_cast<int>(c)).find('-'), std::string::npos);
        }
    }
    EXPECT_TRUE(found);
}

// --- Doors -----------------------------------------------------------------------------------------

// A door's numbered disc: its number, centre and radius, and its leader from the door's point.
struct SDoorMark {
    int number = 0;
    CQM2DPoint centre;
    double radius = 0.0;
    CQM2DPoint leaderFrom;
    CQM2DPoint leaderTo;
};

// The discs of a doors drawing in number order, told by their fill; each leader is the line that
// ends on its disc's edge.
std::vector<SDoorMark> DoorMarks(const CBlockDescriptor& drawing, COLORREF discFill) {
    std::vector<SDoorMark> marks;
    for (const CCadEntity& e : drawing.GetEntities()) {
        if (e.GetKind() == eArea && e.GetFillStyle().GetColour() == discFill) {
            CQM2DPoint low(DBL_MAX, DBL_MAX);
            CQM2DPoint high(-DBL_MAX, -DBL_MAX);
            e.AddToExtents(low, high);
            SDoorMark mark;
            mark.centre = CQM2DPoint((low.x + high.x) / 2.0, (low.y + high.y) / 2.0);
            mark.radius = (high.x - low.x) / 2.0;
            marks.push_back(mark);
        } else if (e.GetKind() == eText && e.GetFlags() == 0x1000 && !marks.empty()) {
            marks.back().number = std::stoi(e.GetText());
        }
    }
    for (SDoorMark& mark : marks) {
        for (const CCadEntity& e : drawing.GetEntities()) {
            const CQM2DPoint end = e.GetEndPoint();
            if (e.GetKind() == eLine &&
                std::fabs(std::hypot(end.x - mark.centre.x, end.y - mark.centre.y) - mark.radius) < 1e-6) {
                mark.leaderFrom = e.GetStartPoint();
                mark.leaderTo = end;
            }
        }
    }
    return marks;
}

// The nose tip of a doors drawing: the leftmost point of the side view's fill.
double NoseTipX(const CBlockDescriptor& drawing, COLORREF airplaneFill) {
    double tip = DBL_MAX;
    for (const CCadEntity& e : drawing.GetEntities()) {
        if (e.GetKind() == eArea && e.GetFillStyle().GetColour() == airplaneFill) {
            CQM2DPoint low(DBL_MAX, DBL_MAX);
            CQM2DPoint high(-DBL_MAX, -DBL_MAX);
            e.AddToExtents(low, high);
            tip = std::min(tip, low.x);
        }
    }
    return tip;
}

TEST_F(DataSheetPages, DoorsKeptLabelledAndOrdered) {
    m_data->m_labelledItems = {Door(1, 10.0f, 2.0f), Door(2, 5.0f, -2.0f), Door(3, 5.0f, 0.0f),
                               Door(12, 5.0f, 2.0f)};
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildDoorsPage(drawing, table));
    ASSERT_EQ(table.RowCount(), 5u);  // two heads, three doors: the right-hand door is left out
    EXPECT_EQ(Text(table, 2, 0), "(1) L1");
    EXPECT_EQ(Text(table, 3, 0), "(2) R3");  // on the centre line; before door 12 at the same x
    EXPECT_EQ(Text(table, 4, 0), "(3) UL2");
    EXPECT_EQ(Text(table, 1, 2), "Min (m)");

    // Label discs at two thirds of the view's height where that is clear: doors 2 and 3 stand at one
    // position, so one of their discs moves off. Every leader ends at its disc's edge.
    const std::vector<SDoorMark> marks = DoorMarks(drawing, m_doc->m_crDoorsLight);
    ASSERT_EQ(marks.size(), 3u);
    const double discY = marks[0].centre.y;
    EXPECT_NEAR(marks[0].centre.x, marks[0].leaderFrom.x, 1e-9);
    EXPECT_GT(discY, marks[0].leaderFrom.y);
    int atTwoThirds = 0;
    for (const SDoorMark& mark : marks) {
        atTwoThirds += std::fabs(mark.centre.y - discY) < 1e-9 ? 1 : 0;
        EXPECT_NEAR(std::hypot(mark.leaderTo.x - mark.centre.x, mark.leaderTo.y - mark.centre.y), mark.radius,
                    1e-9);
    }
    EXPECT_EQ(atTwoThirds, 2);
    EXPECT_GE(std::hypot(marks[1].centre.x - marks[2].centre.x, marks[1].centre.y - marks[2].centre.y),
              2.0 * marks[1].radius);

    m_doc->Settings().m_nDistUnit = 2;
    CVpeTable feet(*m_engine);
    CBlockDescriptor again;
    ASSERT_TRUE(m_doc->BuildDoorsPage(again, feet));
    EXPECT_NE(Text(feet, 2, 4).find("ft"), std::string::npos) << Text(feet, 2, 4);
    EXPECT_EQ(Text(feet, 2, 2).find("ft"), std::string::npos) << Text(feet, 2, 2);
    EXPECT_EQ(Text(feet, 2, 3).find("ft"), std::string::npos);
}

// A number in metres as the table shows it.
double Metres(const std::string& text) {
    return std::stod(text);
}

// Each numbered disc stands over the door of its table row: between the two upright edges of a
// door drawn in the side view with that row's sill, height and width, and as far from the nose tip
// (the side view's leftmost point) as the row says.
TEST_F(DataSheetPages, DoorDiscsStandOverTheDoorsOfTheirRows) {
    for (const unsigned id : {kA320, kB777_300ER, kA380}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(m_doc->SelectObject(id, false));
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        ASSERT_TRUE(m_doc->BuildDoorsPage(drawing, table));
        const double noseTip = NoseTipX(drawing, m_doc->Settings().m_crFill);
        std::vector<SCadLine> uprights;
        for (const CCadEntity& e : drawing.GetEntities()) {
            if (e.GetKind() == eLine && e.GetStartPoint().x == e.GetEndPoint().x) {
                uprights.push_back(e.GetGeometry().line);
            }
        }
        // Number and door point of each disc: where its leader starts.
        std::vector<std::pair<int, CQM2DPoint>> discs;
        for (const SDoorMark& mark : DoorMarks(drawing, m_doc->m_crDoorsLight)) {
            discs.emplace_back(mark.number, mark.leaderFrom);
        }
        ASSERT_EQ(discs.size() + 2, table.RowCount());
        for (const auto& disc : discs) {
            const int number = disc.first;
            const double x = disc.second.x;  // a copy: the lambda below cannot capture a binding
            SCOPED_TRACE(Text(table, 1 + number, 0));
            const double fromNose = Metres(Text(table, 1 + number, 1));
            const double sill = Metres(Text(table, 1 + number, 2));
            const double width = Metres(Text(table, 1 + number, 4));
            const double height = Metres(Text(table, 1 + number, 5));
            EXPECT_NEAR(x - noseTip, fromNose, 0.006);
            EXPECT_NEAR(disc.second.y, sill + height / 2.0, 0.006);
            // The door's edges: uprights from its sill to its top, one on each side of the disc.
            const auto edge = [&](bool left) {
                for (const SCadLine& line : uprights) {
                    const double low = std::min(line.fromY, line.toY);
                    const double high = std::max(line.fromY, line.toY);
                    if (std::fabs(low - sill) < 0.006 && std::fabs(high - (sill + height)) < 0.006 &&
                        (left ? line.fromX <= x && x - line.fromX < width
                              : line.fromX >= x && line.fromX - x < width)) {
                        return line.fromX;
                    }
                }
                return std::numeric_limits<double>::quiet_NaN();
            };
            const double left = edge(true);
            const double right = edge(false);
            ASSERT_FALSE(std::isnan(left) || std::isnan(right)) << "disc " << number << " on bare fuselage";
            EXPECT_NEAR(right - left, width, 0.006);
        }
    }
}

TEST_F(DataSheetPages, NoDoorsPageWithoutKeptDoorsOrSideView) {
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    m_data->m_labelledItems = {Door(2, 5.0f, -2.0f)};
    EXPECT_FALSE(m_doc->BuildDoorsPage(drawing, table));
    m_data->m_labelledItems = m_savedDoors;
    m_data->m_objectInfo.Flags &= ~std::uint64_t{0x400000};
    EXPECT_FALSE(m_doc->BuildDoorsPage(drawing, table));
}

// --- Service points --------------------------------------------------------------------------------

SSODefServicePoint Point(std::uint16_t type, float x, float y, float first, float second) {
    SSODefServicePoint point;
    point.type = type;
    point.x = x;
    point.y = y;
    point.value12 = first;
    point.value16 = second;
    return point;
}

TEST_F(DataSheetPages, ServicePointRowsJoinPairsByDistance) {
    CSODefServicePointList list;
    list.points = {Point(1, 10.0f, 1.5f, 1.2f, 0.0f), Point(1, 10.0f, -1.5f, 0.0f, 0.0f),
                   Point(2, 4.0f, 1.0f, 0.0f, 2.0f),  Point(2, 3.995f, -1.0f, 0.0f, 0.0f),
                   Point(3, 4.0f, 1.0f, 1.2f, 2.0f),  Point(3, 3.98f, -1.0f, 0.0f, 0.0f),
                   Point(4, 12.0f, 0.5f, 0.0f, 0.0f)};
    const std::vector<SServicePointRow> rows = CollectServicePointRows(list);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].type, 4);
    EXPECT_EQ(rows[1].type, 1);
    EXPECT_DOUBLE_EQ(rows[1].leftOffset, 1.5);
    EXPECT_DOUBLE_EQ(rows[1].rightOffset, 1.5);
    EXPECT_EQ(rows[2].type, 2);  // 5 mm apart: one row
    EXPECT_NEAR(rows[2].rightOffset, 1.0, 1e-6);
    EXPECT_EQ(rows[3].type, 3);  // equal x: stored order
    EXPECT_EQ(rows[4].type, 3);  // 2 cm apart: a row of its own
    EXPECT_EQ(rows[4].leftOffset, DBL_MAX);

    m_data->m_servicePoints = list;
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildServicePointsPage(drawing, table));
    EXPECT_EQ(Text(table, 3, 3), "1.50");
    EXPECT_EQ(Text(table, 3, 4), "1.50");
    EXPECT_EQ(Text(table, 3, 5), "1.20");
    EXPECT_EQ(Text(table, 4, 5), "2.00");
    EXPECT_EQ(Text(table, 5, 5), "1.20/2.00");
    EXPECT_EQ(Text(table, 2, 4), "");
}

TEST_F(DataSheetPages, ServicePointMarkersScaleWithTheLength) {
    m_data->m_servicePoints.points = {Point(1, 10.0f, 1.5f, 1.2f, 0.0f)};
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildServicePointsPage(drawing, table));
    const double m = m_data->GetValue(10, 16) / 50.0;
    // The last entities: leader, disc, number, dot.
    const int n = static_cast<int>(drawing.GetCount());
    CQM2DPoint dmin(DBL_MAX, DBL_MAX);
    CQM2DPoint dmax(-DBL_MAX, -DBL_MAX);
    drawing.GetEntity(n - 3).GetArea().AddToExtents(dmin, dmax);
    EXPECT_NEAR(dmax.x - dmin.x, 2.0 * m, 1e-6);
    CQM2DPoint smin(DBL_MAX, DBL_MAX);
    CQM2DPoint smax(-DBL_MAX, -DBL_MAX);
    drawing.GetEntity(n - 1).GetArea().AddToExtents(smin, smax);
    EXPECT_NEAR(smax.x - smin.x, m / 3.0, 1e-6);
    const CQM2DPoint p(0.5 * (smin.x + smax.x), 0.5 * (smin.y + smax.y));
    const CQM2DPoint c(0.5 * (dmin.x + dmax.x), 0.5 * (dmin.y + dmax.y));
    EXPECT_NEAR(std::hypot(c.x - p.x, c.y - p.y), 2.5 * m, 1e-6);
    EXPECT_NEAR(p.x, -10.0, 1e-6);
    EXPECT_NEAR(p.y, -1.5, 1e-6);
}

// --- Service arrangement ---------------------------------------------------------------------------

std::vector<std::string> Texts(const CBlockDescriptor& block) {
    std::vector<std::string> texts;
    for (const CCadEntity& e : block.GetEntities()) {
        if (e.GetKind() == eText) {
            texts.push_back(e.GetText());
        }
    }
    return texts;
}

// The airplane's service arrangement cut to its first five vehicles, of the types 7, 3, 7, 9, 3.
void KeepFiveVehiclesOfThreeTypes(std::vector<SSODefServiceArrEntry>& entries) {
    ASSERT_GE(entries.size(), 5u);
    entries.resize(5);
    const int types[] = {7, 3, 7, 9, 3};
    for (std::size_t i = 0; i < 5; ++i) {
        entries[i].serviceType = types[i];
    }
}

TEST_F(DataSheetPages, ServiceArrangementNumbersTypesInTheOrderMet) {
    std::vector<SSODefServiceArrEntry>& entries = m_data->m_serviceArr.entries;
    KeepFiveVehiclesOfThreeTypes(entries);
    if (HasFatalFailure()) {
        return;
    }
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildServiceArrangementPage(drawing, table));
    EXPECT_EQ(Text(table, 0, 0), "GSE");
    EXPECT_EQ(Text(table, 1, 3), "Type");
    EXPECT_EQ(Text(table, 2, 0), "1");
    EXPECT_EQ(Text(table, 2, 2), "2");
    EXPECT_EQ(Text(table, 3, 0), "3");
    EXPECT_EQ(table.RowCount(), 4u);
    // Only the type numbers are left of the texts, one disc per vehicle.
    EXPECT_EQ(Texts(drawing), (std::vector<std::string>{"1", "2", "1", "3", "2"}));

    // Vehicles of hidden groups are neither numbered nor marked.
    entries[3].objectId = 1750;
    entries[1].objectId = 3650;
    entries[4].objectId = 3651;
    CBlockDescriptor again;
    CVpeTable second(*m_engine);
    ASSERT_TRUE(m_doc->BuildServiceArrangementPage(again, second));
    EXPECT_EQ(Texts(again), (std::vector<std::string>{"1", "1"}));  // type 7 alone
    EXPECT_EQ(second.RowCount(), 3u);

    entries.clear();
    EXPECT_FALSE(m_doc->BuildServiceArrangementPage(again, second));
}

// A vehicle that cannot be built (its combination names a unit the library lacks) stands nowhere:
// it gets no disc, and its type's row says it is not drawn; of two vehicles of one type, the row
// counts the one that is missing.
TEST_F(DataSheetPages, ServiceArrangementVehicleThatCannotBeBuiltIsNotMarked) {
    std::vector<SSODefServiceArrEntry>& entries = m_data->m_serviceArr.entries;
    KeepFiveVehiclesOfThreeTypes(entries);
    if (HasFatalFailure()) {
        return;
    }
    constexpr std::uint32_t kMissingUnit = 999999;
    const struct {
        const char* name;
        std::vector<std::size_t> broken;  // entries whose combination lacks a unit
        std::vector<std::string> discs;
        std::string type7, type3, type9;  // the rows' type texts
    } cases[] = {
        {"all_built",
         {},
         {"1", "2", "1", "3", "2"},
         "Lavatory service truck",
         "Belt loader",
         "Ground power unit"},
        {"the_only_one_of_its_type",
         {3},
         {"1", "2", "1", "2"},
         "Lavatory service truck",
         "Belt loader",
         "Ground power unit (not drawn)"},
        {"one_of_two",
         {0},
         {"2", "1", "3", "2"},
         "Lavatory service truck (1 not drawn)",
         "Belt loader",
         "Ground power unit"},
    };
    const std::vector<SSODefServiceArrEntry> built = entries;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        entries = built;
        for (const std::size_t i : c.broken) {
            entries[i].objectIds = {entries[i].objectIds.front(), CVehHandle(kMissingUnit)};
            entries[i].bytes = {1};
        }
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        ASSERT_TRUE(m_doc->BuildServiceArrangementPage(drawing, table));
        EXPECT_EQ(Texts(drawing), c.discs);
        EXPECT_EQ(table.RowCount(), 4u);
        EXPECT_EQ(Text(table, 2, 1), c.type7);
        EXPECT_EQ(Text(table, 2, 3), c.type3);
        EXPECT_EQ(Text(table, 3, 1), c.type9);
        // One disc per drawn vehicle, none for the vehicle that is missing.
        std::size_t discs = 0;
        for (const CCadEntity& e : drawing.GetEntities()) {
            discs +=
                e.GetKind() == eArea && e.GetFillStyle().GetColour() == m_doc->m_crServiceArrLight ? 1 : 0;
        }
        EXPECT_EQ(discs, c.discs.size());
    }
}

}  // namespace
