// Service vehicles that follow point paths, written into the sample's sources and built by the
// library tool: on the service-arrangement page a chain that finds its place on its path stands
// there, one that cannot stands at its docking place with the red unplaced disc and its type's row
// says so; an airplane towed in a chain is drawn with the host airplane's pens.
#include <gtest/gtest.h>

#include <json/value.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "document/tests/page_fixture.h"
#include "document/vpe_engine.h"
#include "document/vpe_table.h"
#include "geometry/block_descriptor.h"
#include "platform/printengine/testing/model_dump.h"
#include "tools/zph-lib/testing/sample_variant.h"

namespace {

using namespace page_testing;

Json::Value Point(double x, double y) {
    Json::Value point(Json::arrayValue);
    point.append(x);
    point.append(y);
    return point;
}

// An arrangement entry of type 1 (pushback tug) with its units, docking and path.
Json::Value Entry(int key, const std::vector<int>& units, double x, double y, const char* docking,
                  const std::vector<std::pair<double, double>>& points) {
    Json::Value entry(Json::objectValue);
    entry["key"] = key;
    entry["type"] = 1;
    for (const int id : units) {
        Json::Value unit(Json::objectValue);
        unit["id"] = id;
        entry["units"].append(unit);
    }
    entry["x"] = x;
    entry["y"] = y;
    entry["heading_deg"] = 0.0;
    entry["docking"] = docking;
    for (const auto& [px, py] : points) {
        entry["points"].append(Point(px, py));
    }
    return entry;
}

// Points every 0.5 m along an arc of the radius from the docking point, turning left, `length` long.
std::vector<std::pair<double, double>> Arc(double radius, double length) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i * 0.5 <= length; ++i) {
        const double s = i * 0.5;
        points.emplace_back(radius * std::sin(s / radius), radius * (1.0 - std::cos(s / radius)));
    }
    return points;
}

// The sample with these entries added:
//   737-800: a tug on a tow-bar towing a 737-800 (a chain of 101, 118001 and 1008) from 5.2 m ahead
//   of the nose, 40 m to the left, along a straight 3 m path: the chain lies on the path and its
//   continuation, the towed airplane beside the host; the same 40 m to the right round a 5 m loop,
//   on which no two points lie 15.6 m apart: not placed.
//   A320-200: its pushback (tug and tow-bar docked by the tow-bar's end at the nose gear) along
//   12 m of a 60 m arc ahead: placed.
//   A380-800: a tug on a tow-bar towing an A380 along a 15 m arc of 90 m, looping tighter than the
//   A380's 31.88 m from its tow coupling to its main gear: not placed.
void AddPathEntries(Json::Value& root) {
    const int id = root["id"].asInt();
    if (id != 1008 && id != 1006 && id != 1015) {
        return;
    }
    Json::Value& arrangement = root["service_arrangement"];
    switch (id) {
        case 1008:
            arrangement.append(
                Entry(2402, {101, 118001, 1008}, -5.2, 40.0, "front", {{0.0, 0.0}, {3.0, 0.0}}));
            arrangement.append(Entry(2403, {101, 118001, 1008}, -5.2, -40.0, "front", Arc(5.0, 25.0)));
            break;
        case 1006:
            for (Json::Value& entry : arrangement) {
                if (entry["key"].asInt() == 2401) {
                    for (const auto& [x, y] : Arc(60.0, 12.0)) {
                        entry["points"].append(Point(x, y));
                    }
                }
            }
            break;
        case 1015:
            arrangement.append(Entry(2401, {101, 118001, 1015}, 80.0, 0.0, "front", Arc(15.0, 90.0)));
            break;
        default:
            break;
    }
}

class CPathArrangementLibrary : public sample_testing::COpenSampleVariant {
public:
    CPathArrangementLibrary() : COpenSampleVariant(AddPathEntries) {}
};

class ServiceArrangementPaths : public TPageTest<CPathArrangementLibrary> {
protected:
    void SetUp() override {
        TPageTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        m_engine = std::make_unique<CVpeDocumentEngine>(*m_print);
    }
    void TearDown() override {
        m_engine.reset();
        TPageTest::TearDown();
    }

    std::unique_ptr<CVpeDocumentEngine> m_engine;
};

// The shown text of a cell, without its format flags.
std::string Text(CVpeTable& table, int row, int column) {
    const std::string text = table.CellText(table.Cell(row, column));
    return text.substr(text.find(']') + 1);
}

// The row text of the type whose name starts the cell; empty when no row has it.
std::string TypeRow(CVpeTable& table, const std::string& name) {
    for (std::size_t r = 2; r < table.RowCount(); ++r) {
        for (const int column : {1, 3}) {
            if (static_cast<std::size_t>(column) < table.CellCount(static_cast<int>(r))) {
                const std::string text = Text(table, static_cast<int>(r), column);
                if (text.rfind(name, 0) == 0) {
                    return text;
                }
            }
        }
    }
    return std::string();
}

std::size_t RedDiscs(const CBlockDescriptor& drawing) {
    std::size_t discs = 0;
    for (const CCadEntity& e : drawing.GetEntities()) {
        discs +=
            e.GetKind() == eArea && e.GetFillStyle().colour == 0x0000FFu && e.GetFillStyle().code2 == 100u
                ? 1
                : 0;
    }
    return discs;
}

TEST_F(ServiceArrangementPaths, ChainsOnPathsArePlacedWhereTheyFitAndToldWhereTheyDoNot) {
    const struct {
        const char* name;
        unsigned airplane;
        std::string row;
        std::size_t discs;
    } cases[] = {
        {"737-800", kB737, "Pushback tug (1 not placed: path too tight)", 1},
        {"A320-200", kA320, "Pushback tug", 0},
        {"A380-800", kA380, "Pushback tug (not placed: path too tight)", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_doc->SelectObject(c.airplane, false));
        CBlockDescriptor drawing;
        CVpeTable table(*m_engine);
        ASSERT_TRUE(m_doc->BuildServiceArrangementPage(drawing, table));
        EXPECT_EQ(TypeRow(table, "Pushback tug"), c.row);
        EXPECT_EQ(RedDiscs(drawing), c.discs);
    }
}

// The 737-800 with its two chains towing a 737-800, one on its path 40 m to the left, one at its
// docking place 40 m to the right: each towed airplane is drawn as the host is, its plan filled with
// the host's fill and outlined with the host's pen. The drawing holds three airplane plans filled
// so, one where each airplane stands; the page's model three polygons of that fill, outlined in
// black, of one size.
TEST_F(ServiceArrangementPaths, ATowedAirplaneIsDrawnWithTheHostsPens) {
    ASSERT_TRUE(m_doc->SelectObject(kB737, false));
    CBlockDescriptor drawing;
    CVpeTable table(*m_engine);
    ASSERT_TRUE(m_doc->BuildServiceArrangementPage(drawing, table));
    const COLORREF fill = m_doc->Settings().m_crFill;
    const COLORREF pen = m_doc->Settings().m_crAirplane;
    std::vector<double> middles;
    for (const CCadEntity& e : drawing.GetEntities()) {
        if (e.GetKind() == eArea && e.GetFillStyle().GetColour() == fill) {
            CQM2DPoint low(1e9, 1e9);
            CQM2DPoint high(-1e9, -1e9);
            e.AddToExtents(low, high);
            middles.push_back(0.5 * (low.y + high.y));
            EXPECT_EQ(e.GetFillStyle().index, 0);
        }
    }
    std::sort(middles.begin(), middles.end());
    ASSERT_EQ(middles.size(), 3u);
    EXPECT_NEAR(middles[0], -40.0, 1.0);
    EXPECT_NEAR(middles[1], 0.0, 1.0);
    EXPECT_NEAR(middles[2], 40.0, 1.0);
    // Every line of the drawing is drawn with a pen of the page: the host's, the vehicles' or the
    // strip's; none with the default pen that shows nothing.
    for (const CCadEntity& e : drawing.GetEntities()) {
        if (e.GetKind() == eLine) {
            EXPECT_GE(e.GetPenStyle().index, 0);
        }
    }

    Rebuild();
    const int page = [&] {
        for (std::size_t i = 0; i < m_doc->m_builtPages.size(); ++i) {
            if (m_doc->m_builtPages[i].id == PAGE_SERVICE_ARRANGEMENT) {
                return static_cast<int>(i) + 1;
            }
        }
        return 0;
    }();
    ASSERT_GT(page, 0);
    char filled[64];
    std::snprintf(filled, sizeof filled, "pen 1 0 %06x fill solid %06x",
                  static_cast<unsigned>(pen & 0xFFFFFF),
                  static_cast<unsigned>(((fill & 0xFF) << 16) | (fill & 0xFF00) | ((fill >> 16) & 0xFF)));
    std::istringstream model(printengine::DumpModel(*m_print));
    std::vector<std::pair<int, int>> plans;  // left and right of each airplane plan on the page
    for (std::string line; std::getline(model, line);) {
        if (line.rfind(std::to_string(page) + " ", 0) == 0 && line.find(" polygon [") != std::string::npos &&
            line.find(filled) != std::string::npos) {
            int left = 0;
            int top = 0;
            int right = 0;
            int bottom = 0;
            ASSERT_EQ(
                std::sscanf(line.c_str() + line.find('['), "[%d %d %d %d]", &left, &top, &right, &bottom), 4)
                << line;
            plans.emplace_back(left, right);
        }
    }
    ASSERT_EQ(plans.size(), 3u);
    EXPECT_EQ(plans[0], plans[1]);
    EXPECT_EQ(plans[1], plans[2]);
}

}  // namespace
