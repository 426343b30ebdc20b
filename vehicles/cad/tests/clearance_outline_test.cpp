#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "tools/zph-lib/drawing_elements.h"
#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/testing/peers.h"
#include "vehicles/library/object_repository.h"

namespace {

const SCadStyle kRed(0x0000FF, 0);
const SCadStyle kBlue(0xFF0000, 0);

struct SClearanceAirplane {
    std::unique_ptr<CSODefDataAirplane> data;
    CSODefAttrAirplane attr;
    std::unique_ptr<CSODefCalcAirplane> calc;

    explicit SClearanceAirplane(const std::string& name,
                                std::array<float, 4> set = {10.0f, 7.5f, 7.5f, 10.0f})
        : data(sample_types::Airplane(name)) {
        calc = std::make_unique<CSODefCalcAirplane>(*data, attr);
        attr.SetDisplayMode(1);
        attr.m_clearanceGroups[data->GetIcaoCat()].values = set;
        CSODefSxeUserData& item = attr.m_entries.GetOrAdd(130);
        item.state = 2;
        item.label.style = kRed;
        item.label.text = "second";
        item.label.code = 77;
        item.label.size = 0.25f;
        item.secondText = "CLEARANCE";
    }
    CSODefSxeUserData& Item() { return attr.m_entries.GetOrAdd(130); }
};

void Extents(const CBlockDescriptor& block, CQM2DPoint& lo, CQM2DPoint& hi) {
    block.GetExtents(lo, hi);
}

SDrawingCacheCounters Counters() {
    return SDrawingCachePeer::Counters();
}

}  // namespace

TEST(ClearanceOutline, SampleA380OutlineHasTheClearedExtents) {
    SClearanceAirplane airplane("A380-800");
    const CSODefCadAirplane cad(airplane.calc.get());
    CBlockDescriptor outline;
    CPoint2D anchor;
    ASSERT_TRUE(cad.BuildClearanceOutline({10.0f, 7.5f, 7.5f, 10.0f}, outline, anchor));
    CQM2DPoint lo;
    CQM2DPoint hi;
    Extents(outline, lo, hi);
    EXPECT_NEAR(hi.x - lo.x, 72.72 + 20.0, 0.001);
    EXPECT_NEAR(hi.y, 39.875 + 7.5, 0.02);
    EXPECT_NEAR(lo.y, -hi.y, 1e-9);  // mirrored about the axis
    // One closed chain of lines.
    for (const CCadEntity& e : outline.GetEntities()) {
        EXPECT_EQ(e.GetKind(), eLine);
    }
    for (int i = 1; i < static_cast<int>(outline.GetCount()); ++i) {
        const CQM2DPoint end = outline.GetEntity(i - 1).GetEndPoint();
        const CQM2DPoint start = outline.GetEntity(i).GetStartPoint();
        ASSERT_LT(std::hypot(end.x - start.x, end.y - start.y), 0.001) << i;
    }
    const CQM2DPoint first = outline.GetEntity(0).GetStartPoint();
    const CQM2DPoint last = outline.GetEntity(-1).GetEndPoint();
    EXPECT_LT(std::hypot(first.x - last.x, first.y - last.y), 0.001);
    // Anchor 0.5 behind the rear edge and 0.9 inside the outermost half width.
    EXPECT_NEAR(anchor.x, lo.x + 0.5, 1e-9);
    EXPECT_NEAR(anchor.y, hi.y - 0.9, 1e-9);
}

TEST(ClearanceOutline, DrawStylesTheTargetAndLabelsBothSides) {
    SClearanceAirplane airplane("A380-800");
    airplane.Item().subItemStyles[4] = kBlue;
    const CSODefCadAirplane cad(airplane.calc.get());
    CBlockDescriptor target;
    target.AddLine({0, 0}, {1, 1}, SCadStyle(), "old layer");  // held before the call
    ASSERT_TRUE(cad.DrawClearanceOutline(target));
    ASSERT_EQ(target.GetCount(), 4u);  // the old line, the outline polyline, two labels
    for (const CCadEntity& e : target.GetEntities()) {
        EXPECT_EQ(e.GetLayerText(), "CLEARANCE");
    }
    for (int i = 0; i < 2; ++i) {
        const CCadEntity& e = target.GetEntity(i);
        EXPECT_EQ(e.GetPenStyle(), kRed);
        EXPECT_EQ(e.GetSecondText(), "second");
        EXPECT_EQ(e.GetGeometry().code, 77);
        EXPECT_DOUBLE_EQ(e.GetGeometry().size, 0.25);
    }
    EXPECT_EQ(target.GetEntity(1).GetKind(), ePolyLine);
    EXPECT_EQ(target.GetEntity(1).GetGeometry().code, 77);
    CQM2DPoint lo;
    CQM2DPoint hi;
    target.GetEntity(1).GetPolyLine().AddToExtents(lo = {DBL_MAX, DBL_MAX}, hi = {-DBL_MAX, -DBL_MAX});
    const SCadText upper = target.GetEntity(2).GetGeometry().text;
    const SCadText lower = target.GetEntity(3).GetGeometry().text;
    EXPECT_EQ(target.GetEntity(2).GetText(), airplane.data->m_objectInfo.Name);
    EXPECT_NEAR(upper.x, lo.x + 0.5, 1e-6);
    EXPECT_NEAR(upper.y, hi.y - 0.9, 1e-6);
    EXPECT_NEAR(upper.rotation, std::numbers::pi, 1e-12);
    EXPECT_DOUBLE_EQ(upper.width, kCadTextRightAligned);
    EXPECT_NEAR(lower.y, -upper.y, 1e-12);
    EXPECT_NEAR(lower.rotation, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(lower.width, kCadTextLeftAligned);
    EXPECT_EQ(target.GetEntity(2).GetPenStyle(), kBlue);

    // A fill sub-style gives an area instead of the polyline.
    airplane.Item().subItemStyles[3] = kBlue;
    CBlockDescriptor filled;
    ASSERT_TRUE(cad.DrawClearanceOutline(filled));
    EXPECT_EQ(filled.GetEntity(0).GetKind(), eArea);
    EXPECT_EQ(filled.GetEntity(0).GetFillStyle(), kBlue);
}

TEST(ClearanceOutline, GatesLeaveTheTargetAlone) {
    SClearanceAirplane airplane("A320-200");
    const CSODefCadAirplane cad(airplane.calc.get());
    const auto before = Counters();
    CBlockDescriptor target;
    airplane.Item().state = 1;
    EXPECT_TRUE(cad.DrawClearanceOutline(target));
    airplane.attr.m_entries.RemoveEntry(130);
    EXPECT_TRUE(cad.DrawClearanceOutline(target));
    EXPECT_TRUE(target.IsEmpty());

    SClearanceAirplane unset("A320-200", {10.0f, FLT_MAX, 7.5f, 10.0f});
    EXPECT_FALSE(CSODefCadAirplane(unset.calc.get()).DrawClearanceOutline(target));
    EXPECT_TRUE(target.IsEmpty());

    SClearanceAirplane plain("A320-200");
    plain.Item().label.style = SCadStyle();
    EXPECT_TRUE(CSODefCadAirplane(plain.calc.get()).DrawClearanceOutline(target));
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(Counters().lookups, before.lookups);  // nothing looked up, nothing built
    EXPECT_EQ(Counters().stores, before.stores);
}

TEST(ClearanceOutline, CacheBuildsOncePerAirplaneSetAndParameter) {
    ClearObjectRepository();  // a fresh store for the counts below
    SClearanceAirplane a320("A320-200");
    SClearanceAirplane a380("A380-800");
    const auto start = Counters();
    EXPECT_EQ(start.entries, 0u);
    CBlockDescriptor first;
    CBlockDescriptor second;
    ASSERT_TRUE(CSODefCadAirplane(a320.calc.get()).DrawClearanceOutline(first));
    ASSERT_TRUE(CSODefCadAirplane(a320.calc.get()).DrawClearanceOutline(second));
    EXPECT_EQ(Counters().stores - start.stores, 1u);  // drawn twice, built once
    EXPECT_EQ(Counters().hits - start.hits, 1u);
    EXPECT_EQ(first.GetEntity(0).GetPolyLine().GetSegmentCount(),
              second.GetEntity(0).GetPolyLine().GetSegmentCount());

    CBlockDescriptor other;
    ASSERT_TRUE(CSODefCadAirplane(a380.calc.get()).DrawClearanceOutline(other));
    EXPECT_EQ(Counters().stores - start.stores, 2u);  // the same set on another airplane shares nothing

    // (outline 10, side 0) and (outline 0, side 1) summed to one key in the single-precision formula.
    SClearanceAirplane wide("A320-200", {10.0f, 10.0f, 0.0f, 10.0f});
    SClearanceAirplane narrow("A320-200", {10.0f, 0.0f, 1.0f, 10.0f});
    CBlockDescriptor w;
    CBlockDescriptor n;
    ASSERT_TRUE(CSODefCadAirplane(wide.calc.get()).DrawClearanceOutline(w));
    ASSERT_TRUE(CSODefCadAirplane(narrow.calc.get()).DrawClearanceOutline(n));
    EXPECT_EQ(Counters().entries, 4u);
    CQM2DPoint lo;
    CQM2DPoint hi;
    w.GetEntity(0).GetPolyLine().AddToExtents(lo = {DBL_MAX, DBL_MAX}, hi = {-DBL_MAX, -DBL_MAX});
    const double wideHalf = hi.y;
    n.GetEntity(0).GetPolyLine().AddToExtents(lo = {DBL_MAX, DBL_MAX}, hi = {-DBL_MAX, -DBL_MAX});
    EXPECT_GT(wideHalf, hi.y + 5.0);

    // Another outline parameter is another entry.
    a320.attr.m_clearanceOutline = 2.0;
    ASSERT_TRUE(CSODefCadAirplane(a320.calc.get()).DrawClearanceOutline(first));
    EXPECT_EQ(Counters().entries, 5u);

    // A reopened library may give the id other data: the store starts afresh.
    ClearObjectRepository();
    const auto reopened = Counters();
    EXPECT_EQ(reopened.entries, 0u);
    ASSERT_TRUE(CSODefCadAirplane(a320.calc.get()).DrawClearanceOutline(first));
    EXPECT_EQ(Counters().hits, reopened.hits);
    EXPECT_EQ(Counters().stores - reopened.stores, 1u);
}

TEST(ClearanceOutline, HugeHalfOutlineFailsWithoutCaching) {
    SClearanceAirplane airplane("A320-200");
    SSODefDrawingElem* half = airplane.data->m_drawings.FindMutable(7, 5);
    ASSERT_NE(half, nullptr);
    ASSERT_FALSE(half->primitives.prims.empty());
    half->primitives.prims.back() = LinePrim({-20.0, 3.0}, {1e7, 0.0});
    ClearObjectRepository();  // no outline of the sound sample is served from the store
    const auto before = Counters();
    CBlockDescriptor target;
    EXPECT_FALSE(CSODefCadAirplane(airplane.calc.get()).DrawClearanceOutline(target));
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(Counters().stores, before.stores);
}

// Sets with zero clearances still give one closed, symmetric outline. Its front is the widened nose
// or the front edge, whichever lies further ahead (within the 0.01 grid of the envelope).
TEST(ClearanceOutline, ZeroClearancesBuildTheBareOutline) {
    const std::array<float, 4> sets[] = {
        {0.0f, 10.0f, 0.0f, 0.0f},  {0.0f, 0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 0.0f, 0.0f},
        {0.0f, 10.0f, 0.0f, 10.0f}, {0.0f, 0.0f, 7.5f, 0.0f},
    };
    SClearanceAirplane airplane("A380-800");
    const CSODefCadAirplane cad(airplane.calc.get());
    for (const std::array<float, 4>& set : sets) {
        SCOPED_TRACE(testing::Message() << set[0] << " " << set[1] << " " << set[2] << " " << set[3]);
        CBlockDescriptor outline;
        CPoint2D anchor;
        ASSERT_TRUE(cad.BuildClearanceOutline(set, outline, anchor));
        CQM2DPoint lo;
        CQM2DPoint hi;
        Extents(outline, lo, hi);
        EXPECT_NEAR(hi.x - lo.x, 72.72 + std::max(set[0], set[1]) + set[3], 0.011);
        EXPECT_NEAR(lo.y, -hi.y, 1e-9);
        const CQM2DPoint first = outline.GetEntity(0).GetStartPoint();
        const CQM2DPoint last = outline.GetEntity(-1).GetEndPoint();
        EXPECT_LT(std::hypot(first.x - last.x, first.y - last.y), 0.001);
    }
}
