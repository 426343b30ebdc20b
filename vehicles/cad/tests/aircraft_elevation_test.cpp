// The front and side elevations that the airplane and the helicopter draw with one body
// (CSODefCadAircraft): each layer in its own style, and the whole placed by the body.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

#include "geometry/testing/block_dump.h"
#include "testing/same_bytes.h"
#include "tools/zph-lib/testing/sample_types.h"
#include "vehicles/cad/cad_airplane.h"
#include "vehicles/cad/tests/helicopter_fixtures.h"
#include "vehicles/library/drawing_numbers.h"

namespace {

constexpr std::uint32_t kOutlinePen = 0x0000FF;
constexpr std::uint32_t kDetailPen = 0x00FF00;
constexpr std::uint32_t kFillColour = 0xFF0000;

// An aircraft of either kind in the elevation styles: the outline pen, the detail pen (key 2) and
// the fill (key 3) each in a colour of its own.
struct SElevationKind {
    std::string name;
    std::function<void(const CMatrix3D& placement)> pose;
    std::function<CBlockDescriptor(int mode)> draw;
    std::function<const CBlockDescriptor&(int element, int view)> stored;
    std::function<const CMatrix3D&()> body;
};

template <class TAttr>
void SetElevationStyles(TAttr& attr) {
    attr.m_display.style = heli_test::Drawn(kOutlinePen);
    attr.SetItemStyle(style_key::kDetail, heli_test::Drawn(kDetailPen));
    attr.SetItemStyle(style_key::kFill, heli_test::Drawn(kFillColour));
}

struct SAirplaneKind {
    std::unique_ptr<CSODefDataAirplane> data = sample_types::Airplane("A320-200");
    CSODefAttrAirplane attr;
    std::unique_ptr<CSODefCalcAirplane> calc = std::make_unique<CSODefCalcAirplane>(*data, attr);

    SElevationKind Kind() {
        SetElevationStyles(attr);
        return {"A320-200",
                [this](const CMatrix3D& placement) {
                    calc->SolveGearPoses(placement, CPoint3D(0, 0, 0), GetUndefinedCentre());
                },
                [this](int mode) {
                    attr.SetDisplayMode(mode);
                    CBlockDescriptor block;
                    EXPECT_TRUE(CSODefCadAirplane(calc.get()).DrawView(block, true));
                    return block;
                },
                [this](int element, int view) -> const CBlockDescriptor& {
                    return data->GetDrawing(element, view);
                },
                [this]() -> const CMatrix3D& { return calc->GetAirplanePose().body; }};
    }
};

struct SHelicopterKind {
    heli_test::SDrawnHelicopter heli{"AW139", heli_test::Elevations()};

    SElevationKind Kind() {
        SetElevationStyles(heli.attr);
        return {"AW139 with elevations",
                [this](const CMatrix3D& placement) {
                    heli.calc->SolvePose(placement, CPoint3D(0, 0, 0), GetUndefinedCentre());
                },
                [this](int mode) {
                    bool ok = false;
                    CBlockDescriptor block = heli.Draw(mode, &ok);
                    EXPECT_TRUE(ok);
                    return block;
                },
                [this](int element, int view) -> const CBlockDescriptor& {
                    return heli.data->GetDrawing(element, view);
                },
                [this]() -> const CMatrix3D& { return heli.calc->GetHelicopterPose().body; }};
    }
};

CMatrix3D Placement(double x, double y, double heading) {
    CMatrix3D m;
    m.ResetToTranslation(x, y);
    m.RotateZ(heading);
    return m;
}

int CountInPen(const CBlockDescriptor& block, std::uint32_t colour) {
    int n = 0;
    for (const CCadEntity& e : block.GetEntities()) {
        n += e.GetPenStyle() == heli_test::Drawn(colour) ? 1 : 0;
    }
    return n;
}

}  // namespace

// Fill first (one area filled in the fill style), then the stored details in the detail pen, then the
// stored outline in the outline pen; nothing else.
TEST(AircraftElevation, EachLayerInItsOwnStyle) {
    SAirplaneKind airplane;
    SHelicopterKind helicopter;
    for (const SElevationKind& kind : {airplane.Kind(), helicopter.Kind()}) {
        for (const auto& [mode, element] :
             {std::pair{CSODefAttrVehicle::kDisplayModeFront, drawing_element::kFrontElevation},
              std::pair{CSODefAttrVehicle::kDisplayModeSide, drawing_element::kSideElevation}}) {
            SCOPED_TRACE(kind.name + ", mode " + std::to_string(mode));
            const CBlockDescriptor drawn = kind.draw(mode);
            const int details = static_cast<int>(kind.stored(element, drawing_view::kDetails).GetCount());
            const int outline = static_cast<int>(kind.stored(element, drawing_view::kOutline).GetCount());
            ASSERT_GT(details, 0);
            ASSERT_GT(outline, 0);
            ASSERT_EQ(drawn.GetCount(), static_cast<std::size_t>(1 + details + outline));
            EXPECT_EQ(drawn.GetEntity(0).GetKind(), eArea);
            EXPECT_EQ(drawn.GetEntity(0).GetFillStyle(), heli_test::Drawn(kFillColour));
            EXPECT_EQ(CountInPen(drawn, kDetailPen), details);
            EXPECT_EQ(CountInPen(drawn, kOutlinePen), outline);
            EXPECT_EQ(drawn.GetEntity(static_cast<int>(drawn.GetCount()) - 1).GetPenStyle(),
                      heli_test::Drawn(kOutlinePen));
        }
    }
}

// The front elevation turns and moves with the body; the side elevation moves along with the body's
// x (heading pi: not mirrored).
TEST(AircraftElevation, PlacedByTheBody) {
    SAirplaneKind airplane;
    SHelicopterKind helicopter;
    for (const SElevationKind& kind : {airplane.Kind(), helicopter.Kind()}) {
        SCOPED_TRACE(kind.name);
        kind.pose(Placement(0.0, 0.0, 0.0));
        CBlockDescriptor front = kind.draw(CSODefAttrVehicle::kDisplayModeFront);
        kind.pose(Placement(10.0, 5.0, 2.5));
        front.Transform(kind.body());
        EXPECT_SAME_BYTES(DumpBlock(kind.draw(CSODefAttrVehicle::kDisplayModeFront)), DumpBlock(front));

        kind.pose(Placement(0.0, 0.0, std::numbers::pi));
        CBlockDescriptor side = kind.draw(CSODefAttrVehicle::kDisplayModeSide);
        side.Transform(CMatrix3D(CPoint3D(-7.0, 0.0, 0.0)));
        kind.pose(Placement(-7.0, 3.0, std::numbers::pi));
        EXPECT_SAME_BYTES(DumpBlock(kind.draw(CSODefAttrVehicle::kDisplayModeSide)), DumpBlock(side));
    }
}
