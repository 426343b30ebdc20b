#include "vehicles/cad/helicopter_ground_areas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <utility>

#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/cad/cad_helicopter.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr int kAllAreas[] = {2, 3, 4, 5, 6, 7, 21, 22, 23, 24, 25};

// Every area in the state, with an outline pen, a fill and a label style.
CSODefAttrHelicopter AreasInState(int state) {
    CSODefAttrHelicopter attr;
    for (const int id : kAllAreas) {
        attr.GetAreaLabel(id).style = SCadStyle(0xFF0000, 0);
        attr.GetAreaStyleA(id) = SCadStyle(0xFF0000, 150);
        attr.GetAreaStyleB(id) = SCadStyle(0x808080, 0);
    }
    for (SSODefHeliAreaItem& item : attr.m_areas) {
        item.state = state;
    }
    return attr;
}

// The sample H145 (on skids) with the overall length D, rotor diameter RD and rotor positions of the
// case, drawn on a read-only calculation object with the given areas.
struct SAreaHelicopter {
    std::unique_ptr<CSODefDataHelicopter> data = sample_types::Helicopter("H145");
    CSODefAttrHelicopter attr;
    std::unique_ptr<CSODefCalcHelicopter> calc;

    SAreaHelicopter(double d, double rd, double rotorX, double secondRotorX, CSODefAttrHelicopter areas)
        : attr(std::move(areas)) {
        data->m_block.SetFloat(helicopter_block::kOverallLength, static_cast<float>(d));
        data->m_block.SetFloat(helicopter_block::kRotorDiameter, static_cast<float>(rd));
        data->m_block.SetFloat(helicopter_block::kRotorX, static_cast<float>(rotorX));
        data->m_block.SetFloat(helicopter_block::kSecondRotorX, static_cast<float>(secondRotorX));
        calc = std::make_unique<CSODefCalcHelicopter>(*data, std::as_const(attr));
    }
    CSODefCadHelicopter Cad() const { return CSODefCadHelicopter(std::as_const(*calc)); }

    // One pass of the set the id belongs to.
    CBlockDescriptor Pass(bool faa, int pass) const {
        CBlockDescriptor block;
        const CSODefCadHelicopter cad = Cad();
        EXPECT_TRUE(faa ? cad.DrawFaaGroundAreas(pass, block) : cad.DrawGroundAreas(pass, block));
        return block;
    }
    // The extents of the outline the area draws when it alone is shown.
    void OutlineExtents(int id, CQM2DPoint& lo, CQM2DPoint& hi) {
        for (SSODefHeliAreaItem& item : attr.m_areas) {
            item.state = item.areaId == id ? 2 : 1;
        }
        const CBlockDescriptor outlines = Pass(id > 20, eHeliAreaOutlines);
        ASSERT_EQ(outlines.GetCount(), 1u) << id;
        lo = CQM2DPoint(1e300, 1e300);
        hi = CQM2DPoint(-1e300, -1e300);
        outlines.GetEntity(0).GetPolyLine().AddToExtents(lo, hi);
    }
};

}  // namespace

// D = 20, RD = 16, one rotor at x 4: every size of both sets, as the outline of each area.
TEST(HelicopterGroundAreas, WorkedHelicopterSizes) {
    SAreaHelicopter h(20.0, 16.0, 4.0, 0.0, AreasInState(2));
    struct Case {
        int id;
        double halfWidth;  // the radius of a circle, half the side of a square
    };
    for (const Case c : {Case{3, 20.0}, Case{4, 20.0}, Case{5, 12.0}, Case{6, 10.0}, Case{7, 8.3},
                         Case{21, 21.096}, Case{22, 15.0}, Case{23, 8.0}, Case{24, 12.0}, Case{25, 8.0}}) {
        CQM2DPoint lo;
        CQM2DPoint hi;
        h.OutlineExtents(c.id, lo, hi);
        EXPECT_NEAR(lo.x, 4.0 - c.halfWidth, 1e-5) << c.id;
        EXPECT_NEAR(hi.x, 4.0 + c.halfWidth, 1e-5) << c.id;
        EXPECT_NEAR(hi.y, c.halfWidth, 1e-5) << c.id;
        EXPECT_NEAR(lo.y, -c.halfWidth, 1e-5) << c.id;
    }
    CQM2DPoint lo;
    CQM2DPoint hi;
    h.OutlineExtents(2, lo, hi);  // SA-IMC
    EXPECT_NEAR(lo.x, -66.0, 1e-9);
    EXPECT_NEAR(hi.x, 74.0, 1e-9);
    EXPECT_NEAR(lo.y, -45.0, 1e-9);
    EXPECT_NEAR(hi.y, 45.0, 1e-9);
    h.OutlineExtents(21, lo, hi);
    EXPECT_NEAR(hi.x - lo.x, 42.192, 1e-5);  // S = F + 2 x 6.096
}

TEST(HelicopterGroundAreas, TandemRotorsAndLargeRotorsChangeTheFaaSquares) {
    // Tandem rotors at +-6: the centre is midway, the touchdown square takes the spacing.
    SAreaHelicopter tandem(20.0, 16.0, 6.0, -6.0, AreasInState(2));
    CQM2DPoint lo;
    CQM2DPoint hi;
    tandem.OutlineExtents(23, lo, hi);
    EXPECT_NEAR(hi.x - lo.x, 16.0 + 12.0, 1e-9);
    EXPECT_NEAR(hi.x + lo.x, 0.0, 1e-9);
    tandem.OutlineExtents(3, lo, hi);
    EXPECT_NEAR(hi.x + lo.x, 0.0, 1e-9);
    // RD 24: the safety margin is RD / 3 = 8 per side instead of 6.096.
    SAreaHelicopter large(20.0, 24.0, 0.0, 0.0, AreasInState(2));
    large.OutlineExtents(21, lo, hi);
    const double safety = hi.x - lo.x;
    large.OutlineExtents(22, lo, hi);
    EXPECT_NEAR(safety - (hi.x - lo.x), 16.0, 1e-9);
}

TEST(HelicopterGroundAreas, MissingValuesGiveFiniteAreas) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double value : {0.0, nan}) {
        SAreaHelicopter h(value, value, value, value, AreasInState(2));
        for (const int id : kAllAreas) {
            CQM2DPoint lo;
            CQM2DPoint hi;
            h.OutlineExtents(id, lo, hi);
            EXPECT_TRUE(std::isfinite(lo.x) && std::isfinite(lo.y) && std::isfinite(hi.x) &&
                        std::isfinite(hi.y))
                << id;
        }
    }
    EXPECT_EQ(GetHeliAreaName(8), "");
    EXPECT_EQ(GetHeliAreaName(2), "SA-IMC");
    EXPECT_EQ(GetHeliAreaName(24), "PO");
}

TEST(HelicopterGroundAreas, PassesDrawOnlyShownAreasWithSetStyles) {
    const SAreaHelicopter listed(20.0, 16.0, 4.0, 0.0, AreasInState(1));
    EXPECT_TRUE(listed.Pass(false, eHeliAreaOutlines).IsEmpty());  // state 1: listed, not drawn

    SAreaHelicopter shown(20.0, 16.0, 4.0, 0.0, AreasInState(2));
    for (const int pass : {eHeliAreaOutlines, eHeliAreaFills}) {
        EXPECT_EQ(shown.Pass(false, pass).GetCount(), 6u) << pass;
        EXPECT_EQ(shown.Pass(true, pass).GetCount(), 5u) << pass;
    }
    EXPECT_TRUE(shown.Pass(false, 4).IsEmpty());

    // A shown area without a fill style keeps its outline and label.
    shown.attr.GetAreaStyleA(6) = SCadStyle();
    EXPECT_EQ(shown.Pass(false, eHeliAreaFills).GetCount(), 5u);
    EXPECT_EQ(shown.Pass(false, eHeliAreaLabels).GetCount(), 12u);

    // Outline entities carry the item's outline record and layer; a later item of the same id
    // changes nothing.
    shown.attr.m_areas[0].text = "areas";
    shown.attr.GetAreaLabel(2).size = 0.25f;
    shown.attr.GetAreaLabel(2).code = 7;
    shown.attr.GetAreaLabel(2).text = "note";
    SSODefHeliAreaItem later = shown.attr.m_areas[0];
    later.text = "later";
    shown.attr.m_areas.push_back(later);
    const CBlockDescriptor outlines = shown.Pass(false, eHeliAreaOutlines);
    const CCadEntity& first = outlines.GetEntity(0);
    EXPECT_EQ(first.GetKind(), ePolyLine);
    EXPECT_EQ(first.GetLayerText(), "areas");
    EXPECT_EQ(first.GetSecondText(), "note");
    EXPECT_EQ(first.GetGeometry().code, 7);
    EXPECT_DOUBLE_EQ(first.GetGeometry().size, 0.25);
    EXPECT_EQ(outlines.GetCount(), 6u);
}

TEST(HelicopterGroundAreas, LabelsStandInsideTheEdgeInTheAreasOrder) {
    const SAreaHelicopter shown(20.0, 16.0, 4.0, 0.0, AreasInState(2));
    const CBlockDescriptor icao = shown.Pass(false, eHeliAreaLabels);
    const CBlockDescriptor faa = shown.Pass(true, eHeliAreaLabels);
    struct Expected {
        const CBlockDescriptor* block;
        int index;  // of the area's first text
        const char* name;
        double e;
        bool lowerFirst;
    };
    for (const Expected x :
         {Expected{&icao, 0, "SA-IMC", 45.0, false}, Expected{&icao, 2, "SA-VMC", 20.0, false},
          Expected{&icao, 4, "PZ", 20.0, true}, Expected{&icao, 6, "PA", 12.0, true},
          Expected{&icao, 8, "FATO", 10.0, false}, Expected{&faa, 0, "SA", 21.096, false},
          Expected{&faa, 6, "PO", 12.0, true}, Expected{&faa, 8, "PA", 8.0, true}}) {
        const CCadEntity& first = x.block->GetEntity(x.index);
        const CCadEntity& second = x.block->GetEntity(x.index + 1);
        ASSERT_EQ(first.GetKind(), eText) << x.name;
        EXPECT_EQ(first.GetText(), x.name);
        EXPECT_EQ(second.GetText(), x.name);
        const SCadText& lower = (x.lowerFirst ? first : second).GetGeometry().text;
        const SCadText& upper = (x.lowerFirst ? second : first).GetGeometry().text;
        EXPECT_NEAR(upper.y, x.e - 0.5, 1e-5) << x.name;
        EXPECT_NEAR(lower.y, 0.5 - x.e, 1e-5) << x.name;
        EXPECT_DOUBLE_EQ(upper.x, 4.0);
        EXPECT_NEAR(upper.rotation, 0.0, 1e-12) << x.name;
        EXPECT_NEAR(lower.rotation, std::numbers::pi, 1e-12) << x.name;
        EXPECT_DOUBLE_EQ(upper.height, 0.5);
    }
}
