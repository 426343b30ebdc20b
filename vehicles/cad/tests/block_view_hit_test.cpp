#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/cad/cad_airplane.h"

namespace {

constexpr std::uint64_t kBlockSetFlag = 0x1000000;
const SCadStyle kRed(0x0000FF, 0);
const SCadStyle kGreen(0x00FF00, 0);

struct SBlockAirplane {
    std::unique_ptr<CSODefDataAirplane> data;
    CSODefAttrAirplane attr;
    std::unique_ptr<CSODefCalcAirplane> calc;

    explicit SBlockAirplane(const std::string& name, bool extraGroup = false)
        : data(sample_types::Airplane(name)) {
        data->m_objectInfo.Flags |= kBlockSetFlag;
        if (extraGroup) {  // one more steerable group, so that two further groups are placed
            auto& sets = data->m_wheelSets.sets;
            sets.push_back(sets.back());
        }
        calc = std::make_unique<CSODefCalcAirplane>(*data, attr);
        attr.SetDisplayMode(4);
        attr.m_showState = 2;
        attr.m_clearanceGroups[data->GetIcaoCat()].values = {10.0f, 7.5f, 7.5f, 10.0f};
        CSODefSxeUserData& item = attr.m_entries.GetOrAdd(130);
        item.state = 2;
        item.label.style = kGreen;
    }
    std::string Ref(int element) const {
        return "2." + std::to_string(data->m_objectInfo.Handle.GetId()) + "." + std::to_string(element) +
               ".201";
    }
};

std::vector<std::string> InsertNames(const CBlockDescriptor& block) {
    std::vector<std::string> names;
    for (const CCadEntity& e : block.GetEntities()) {
        if (e.GetKind() == eInsert) {
            names.emplace_back(e.GetGeometry().insert.name);
        }
    }
    return names;
}

// The clearance outline among the overlays.
const CCadEntity* FindOutline(const CBlockDescriptor& block) {
    for (const CCadEntity& e : block.GetEntities()) {
        if (e.GetKind() == ePolyLine && e.GetPenStyle() == kGreen) {
            return &e;
        }
    }
    return nullptr;
}

}  // namespace

TEST(BlockReferenceView, InsertsTheBlockSetByPartMatrices) {
    SBlockAirplane airplane("A380-800", true);
    const std::size_t groups = airplane.calc->GetAirplanePose().gearGroups.size();
    ASSERT_GE(groups, 2u);
    struct Case {
        const char* name;
        std::vector<int> stored;
        int variant;
        std::vector<int> expected;  // body, body variant, nose gear, then the further groups
    };
    const std::vector<Case> cases{
        {"nothing stored", {}, 0, {90, 100, 80, 0, 0}},
        {"81 and 82 stored", {81, 82}, 0, {90, 100, 80, 81, 82}},
        {"82 missing", {81}, 0, {90, 100, 80, 81, 81}},
        {"81 missing", {82}, 0, {90, 100, 80, 0, 82}},
        {"variant stored", {103}, 3, {90, 103, 80, 0, 0}},
        {"variant missing", {}, 3, {90, 100, 80, 0, 0}},
    };
    for (const Case& c : cases) {
        SBlockAirplane a("A380-800", true);
        for (const int element : c.stored) {
            a.data->m_drawings.AddElement(element);
        }
        a.attr.m_viewOptions = static_cast<std::uint16_t>(c.variant << 1);
        CBlockDescriptor target;
        ASSERT_TRUE(CSODefCadAirplane(a.calc.get()).DrawView(target, false)) << c.name;
        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.expected.size() && i < 3 + groups; ++i) {
            expected.push_back(a.Ref(c.expected[i]));
        }
        EXPECT_EQ(InsertNames(target), expected) << c.name;
    }
}

TEST(BlockReferenceView, PlacementsPenAndOverlays) {
    SBlockAirplane airplane("A380-800");
    airplane.attr.SetItemStyle(8, kRed);
    CMatrix3D moved;
    moved.ResetToTranslation(100.0, 50.0);
    airplane.calc->ApplyTransform(moved);
    const CSODefCadAirplane cad(airplane.calc.get());
    CBlockDescriptor target;
    target.AddLine({0, 0}, {1, 0}, SCadStyle(), std::string());
    ASSERT_TRUE(cad.DrawView(target, false));
    EXPECT_EQ(target.GetEntity(0).GetPenStyle(), kRed);  // held before the call, recoloured too
    const CCadEntity& body = target.GetEntity(1);
    ASSERT_EQ(body.GetKind(), eInsert);
    EXPECT_EQ(body.GetPenStyle(), kRed);
    EXPECT_DOUBLE_EQ(body.GetGeometry().insert.matrix[3], 100.0);
    EXPECT_DOUBLE_EQ(body.GetGeometry().insert.matrix[7], 50.0);
    // The clearance outline follows the inserts, placed by the body matrix in its plane.
    const CCadEntity* overlay = FindOutline(target);
    ASSERT_NE(overlay, nullptr);
    EXPECT_DOUBLE_EQ(overlay->GetPolyLine().GetTranslation().z, 0.0);

    // Lifted body: the overlays rise 0.2 above it.
    CMatrix3D lift;
    lift.Translate(0.0, 0.0, 1.0);
    airplane.calc->ApplyTransform(lift);
    CBlockDescriptor lifted;
    ASSERT_TRUE(cad.DrawView(lifted, false));
    ASSERT_NE(FindOutline(lifted), nullptr);
    EXPECT_NEAR(FindOutline(lifted)->GetPolyLine().GetTranslation().z, 1.2, 1e-12);

    // Not ready to draw: the overlays alone.
    airplane.attr.m_showState = 1;
    CBlockDescriptor overlays;
    ASSERT_TRUE(cad.DrawFullView(overlays, true));
    EXPECT_TRUE(InsertNames(overlays).empty());
    EXPECT_FALSE(overlays.IsEmpty());

    // Expanded, mode 4 is the plan view; the full view keeps the references.
    airplane.attr.m_showState = 2;
    CBlockDescriptor plan;
    ASSERT_TRUE(cad.DrawView(plan, true));
    EXPECT_TRUE(InsertNames(plan).empty());
    CBlockDescriptor full;
    ASSERT_TRUE(cad.DrawFullView(full, true));
    EXPECT_FALSE(InsertNames(full).empty());
}

TEST(AirplaneHitTest, InsideTheOutlineBoxInItsPose) {
    SBlockAirplane airplane("A320-200");
    CMatrix3D pose;
    pose.ResetToTranslation(100.0, 0.0);
    pose.RotateZ(std::numbers::pi / 2);
    airplane.calc->ApplyTransform(pose);
    const CSODefCadAirplane cad(airplane.calc.get());
    EXPECT_TRUE(cad.IsPointInside(CQM2DPoint(100.0, 1.0)));
    EXPECT_TRUE(cad.IsPointInside(CQM2DPoint(100.0 - 17.0, 0.5)));   // the left wing tip turned north
    EXPECT_FALSE(cad.IsPointInside(CQM2DPoint(100.0 + 30.0, 0.0)));  // far beside it
    EXPECT_FALSE(cad.IsPointInside(CQM2DPoint(1.0, 0.0)));           // where it stood before

    SBlockAirplane bare("A320-200");
    bare.data->m_drawings.Clear();
    const CSODefCadAirplane none(bare.calc.get());
    for (const CQM2DPoint& p : {CQM2DPoint(0.0, 0.0), CQM2DPoint(1.0, 1.0), CQM2DPoint(-5.0, 2.0)}) {
        EXPECT_FALSE(none.IsPointInside(p));
    }
}
