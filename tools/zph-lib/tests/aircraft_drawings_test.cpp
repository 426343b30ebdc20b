// The drawings made from dimensions: true to scale (extents are the published length, span and
// tail height), closed and symmetric where they must be, the half outline on its side of the centre
// line, jet-blast contours ending at their impact lengths; the store takes them with their extents;
// and gear groups survive the trip through stored wheel sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <map>

#include "tools/zph-lib/aircraft_drawings.h"
#include "tools/zph-lib/gear_layout.h"
#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "tools/zph-lib/tests/zphlib_test_util.h"

using namespace zphlib_test;

namespace {

constexpr double kTolerance = 1e-3;  // the primitives are single precision

struct SBox {
    CPoint2D minimum{DBL_MAX, DBL_MAX};
    CPoint2D maximum{-DBL_MAX, -DBL_MAX};
};

SBox BoxOf(const SDrawingElement& element) {
    SBox box;
    for (const SSODefDrawingPrim& prim : element.prims) {
        ExtendBox(prim, box.minimum, box.maximum);
    }
    return box;
}

const SDrawingElement* Find(const std::vector<SDrawingElement>& elements, int element, int view) {
    for (const SDrawingElement& e : elements) {
        if (e.element == element && e.view == view) {
            return &e;
        }
    }
    return nullptr;
}

CPoint2D Start(const SSODefDrawingPrim& line) {
    return {line.p[0], line.p[1]};
}
CPoint2D End(const SSODefDrawingPrim& line) {
    return {line.p[2], line.p[3]};
}
bool Near(const CPoint2D& a, const CPoint2D& b) {
    return GetDistance2D(a, b) < kTolerance;
}

// Lines that chain end to start and close on the first point.
bool IsClosedChain(const std::vector<SSODefDrawingPrim>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != SSODefDrawingPrim::kLine ||
            !Near(End(lines[i]), Start(lines[(i + 1) % lines.size()]))) {
            return false;
        }
    }
    return !lines.empty();
}

// Every line has a twin mirrored across the x axis.
bool IsSymmetric(const std::vector<SSODefDrawingPrim>& lines) {
    return std::all_of(lines.begin(), lines.end(), [&](const SSODefDrawingPrim& l) {
        const CPoint2D a(Start(l).x, -Start(l).y);
        const CPoint2D b(End(l).x, -End(l).y);
        return std::any_of(lines.begin(), lines.end(), [&](const SSODefDrawingPrim& m) {
            return (Near(Start(m), a) && Near(End(m), b)) || (Near(Start(m), b) && Near(End(m), a));
        });
    });
}

void CheckAirplaneDrawings(const SAirplaneSource& a) {
    SCOPED_TRACE(a.name);
    const std::vector<SDrawingElement> elements = DrawAirplane(a);
    const double noseX = a.noseToNoseGear + a.wheelbase;
    const double tailX = noseX - a.overallLength;

    const SDrawingElement* outline = Find(elements, drawing_element::kPlan, drawing_view::kOutline);
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(IsClosedChain(outline->prims));
    EXPECT_TRUE(IsSymmetric(outline->prims));
    const SBox plan = BoxOf(*outline);
    EXPECT_NEAR(plan.maximum.x, noseX, kTolerance);
    EXPECT_NEAR(plan.minimum.x, tailX, kTolerance);
    EXPECT_NEAR(plan.maximum.y, a.wingspan / 2, kTolerance);
    EXPECT_NEAR(plan.minimum.y, -a.wingspan / 2, kTolerance);
    const SDrawingElement* fill = Find(elements, drawing_element::kPlan, drawing_view::kFill);
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(IsClosedChain(fill->prims));

    const SDrawingElement* half = Find(elements, drawing_element::kHalfOutline, drawing_view::kOutline);
    ASSERT_NE(half, nullptr);
    EXPECT_TRUE(Near(Start(half->prims.front()), {noseX, 0.0}));
    EXPECT_TRUE(Near(End(half->prims.back()), {tailX, 0.0}));
    EXPECT_GE(BoxOf(*half).minimum.y, -kTolerance);

    const SDrawingElement* side = Find(elements, drawing_element::kSideElevation, drawing_view::kOutline);
    ASSERT_NE(side, nullptr);
    EXPECT_TRUE(IsClosedChain(side->prims));
    EXPECT_NEAR(BoxOf(*side).maximum.y, a.tailHeight, kTolerance);
    // Seen from the left: the nose toward -x.
    EXPECT_NEAR(BoxOf(*side).minimum.x, -noseX, kTolerance);
    EXPECT_NEAR(BoxOf(*side).maximum.x, -tailX, kTolerance);
    const SDrawingElement* sideDetails =
        Find(elements, drawing_element::kSideElevation, drawing_view::kDetails);
    ASSERT_NE(sideDetails, nullptr);
    EXPECT_NEAR(BoxOf(*sideDetails).minimum.y, 0.0, kTolerance);  // the tyres stand on the ground

    const SDrawingElement* front = Find(elements, drawing_element::kFrontElevation, drawing_view::kOutline);
    ASSERT_NE(front, nullptr);
    EXPECT_NEAR(BoxOf(*front).maximum.x, a.wingspan / 2, kTolerance);
    EXPECT_NEAR(BoxOf(*front).minimum.x, -a.wingspan / 2, kTolerance);
    EXPECT_NEAR(BoxOf(*front).maximum.y, a.tailHeight, kTolerance);
    for (const int element :
         {drawing_element::kGearPlan, drawing_element::kFrontElevation, drawing_element::kPlan}) {
        EXPECT_NE(
            Find(elements, element,
                 element == drawing_element::kFrontElevation ? drawing_view::kFill : drawing_view::kDetails),
            nullptr);
    }

    for (const SJetBlastSource& blast : a.jetBlast) {
        const SDrawingElement* contour = Find(
            elements, JetBlastElementId(blast.thrust, JetBlastSubType(blast.speed)), drawing_view::kOutline);
        ASSERT_NE(contour, nullptr);
        EXPECT_NEAR(BoxOf(*contour).minimum.x, tailX - blast.impactLength, kTolerance);
        EXPECT_NEAR(BoxOf(*contour).maximum.y, blast.halfWidth, kTolerance);
    }
}

}  // namespace

TEST(AircraftDrawings, AirplanesAreTrueToScale) {
    SAirplaneSource fixture;
    std::string error;
    ASSERT_TRUE(ParseAirplaneSource(LoadFixture("airplane.json"), "airplane.json", fixture, error)) << error;
    CheckAirplaneDrawings(fixture);

    SLibrarySources sample;
    ASSERT_TRUE(ReadLibrarySources(SampleLibrarySource(), sample, error)) << error;
    for (const SAirplaneSource& airplane : sample.airplanes) {
        CheckAirplaneDrawings(airplane);
    }
}

// The fixture's helicopter and every sample one: the fuselage from the nose to the tail boom's end,
// and the whole plan as long as the overall length with the rotors turning, from the main rotor's
// front tip to the tail rotor's rear blade tip, and as wide as the main rotor.
TEST(AircraftDrawings, HelicopterPlanHoldsRotorAndFuselage) {
    std::vector<SHelicopterSource> helicopters(1);
    std::string error;
    ASSERT_TRUE(
        ParseHelicopterSource(LoadFixture("helicopter.json"), "helicopter.json", helicopters[0], error))
        << error;
    SLibrarySources sample;
    ASSERT_TRUE(ReadLibrarySources(SampleLibrarySource(), sample, error)) << error;
    helicopters.insert(helicopters.end(), sample.helicopters.begin(), sample.helicopters.end());
    for (const SHelicopterSource& h : helicopters) {
        SCOPED_TRACE(h.name);
        const std::vector<SDrawingElement> elements = DrawHelicopter(h);
        const SDrawingElement* outline = Find(elements, drawing_element::kPlan, drawing_view::kOutline);
        ASSERT_NE(outline, nullptr);
        EXPECT_TRUE(IsClosedChain(outline->prims));
        EXPECT_TRUE(IsSymmetric(outline->prims));
        EXPECT_NEAR(BoxOf(*outline).maximum.x, h.layout.noseX, kTolerance);
        EXPECT_NEAR(BoxOf(*outline).minimum.x, h.layout.tailX, kTolerance);
        EXPECT_NEAR(BoxOf(*outline).maximum.y, h.layout.cabinWidth / 2, kTolerance);
        const SDrawingElement* details = Find(elements, drawing_element::kPlan, drawing_view::kDetails);
        ASSERT_NE(details, nullptr);
        const SBox rotors = BoxOf(*details);
        EXPECT_NEAR(rotors.maximum.y, h.rotorDiameter / 2, kTolerance);  // the rotor disc
        EXPECT_NEAR(rotors.maximum.x, h.layout.rotorX + h.rotorDiameter / 2, kTolerance);
        EXPECT_NEAR(std::min(rotors.minimum.x, BoxOf(*outline).minimum.x), rotors.maximum.x - h.overallLength,
                    kTolerance);
    }
}

TEST(AircraftDrawings, StoreKeepsElementsWithTheirExtents) {
    SAirplaneSource a;
    std::string error;
    ASSERT_TRUE(ParseAirplaneSource(LoadFixture("airplane.json"), "airplane.json", a, error)) << error;
    const std::vector<SDrawingElement> elements = DrawAirplane(a);
    CSODefDrawingStore store;
    ASSERT_TRUE(FillDrawingStore(store, elements, a.tailHeight, error)) << error;
    ASSERT_EQ(store.Elements().size(), elements.size());
    for (const SDrawingElement& e : elements) {
        const SSODefDrawingElem& stored = store.Find(e.element, e.view);
        EXPECT_EQ(stored.refId, e.element);
        EXPECT_EQ(stored.refKind, e.view);
        EXPECT_EQ(stored.primitives.prims.size(), e.prims.size());
        SBox2D box;
        ASSERT_TRUE(stored.GetExtent2D(box));
        const SBox expected = BoxOf(e);
        EXPECT_NEAR(box.minimum.x, expected.minimum.x, kTolerance);
        EXPECT_NEAR(box.maximum.y, expected.maximum.y, kTolerance);
        EXPECT_FLOAT_EQ((*stored.extent)[5], static_cast<float>(a.tailHeight));
    }

    const struct {
        const char* name;
        std::vector<SDrawingElement> elements;
    } refused[] = {
        {"view beyond one byte", {{1, 300, {}}}},
        {"element beyond 16 bits", {{70000, 5, {}}}},
        {"the same element twice", {{1, 5, {}}, {1, 5, {}}}},
    };
    for (const auto& c : refused) {
        CSODefDrawingStore other;
        EXPECT_FALSE(FillDrawingStore(other, c.elements, 1.0, error)) << c.name;
    }
}

TEST(GearLayout, GroupsComeBackFromTheirWheelSets) {
    const struct {
        const char* name;
        SGearGroupSource group;
        std::size_t storedWheels;
        double outerSpan;
    } cases[] = {
        {"twin nose wheels on the centre line", {12.0, 0.0, 2, 0.6, 1, 0.0, 0.7, 0.2}, 2, 0.8},
        {"single wheel a side", {0.0, 3.0, 1, 0.0, 1, 0.0, 0.6, 0.2}, 1, 3.2},
        {"six-wheel bogies", {0.0, 10.97, 2, 1.4, 3, 1.45, 1.27, 0.51}, 6, 12.88},
        {"single wheel on the centre line", {-2.0, 0.0, 1, 0.0, 1, 0.0, 0.5, 0.15}, 1, 0.15},
        {"four across, two axles", {1.5, 12.0, 4, 0.5, 2, 1.2, 1.0, 0.3}, 8, 13.8},
    };
    for (const auto& c : cases) {
        const CSODefGearGroup set = MakeWheelSet(c.group);
        EXPECT_EQ(set.wheels.size(), c.storedWheels) << c.name;
        EXPECT_NEAR(OuterWheelSpan({set}), c.outerSpan, 1e-5) << c.name;
        EXPECT_EQ(PlaceWheels(c.group).size(), c.storedWheels * (c.group.track > 0.0 ? 2 : 1)) << c.name;
        SGearGroupSource back;
        std::string error;
        ASSERT_TRUE(DescribeWheelSet(set, back, error)) << c.name << ": " << error;
        EXPECT_NEAR(back.x, c.group.x, 1e-5) << c.name;
        EXPECT_NEAR(back.track, c.group.track, 1e-5) << c.name;
        EXPECT_EQ(back.wheelsAcross, c.group.wheelsAcross) << c.name;
        EXPECT_NEAR(back.wheelSpacing, c.group.wheelSpacing, 1e-5) << c.name;
        EXPECT_EQ(back.axles, c.group.axles) << c.name;
        EXPECT_NEAR(back.axleSpacing, c.group.axleSpacing, 1e-5) << c.name;
        EXPECT_NEAR(back.tyreDiameter, c.group.tyreDiameter, 1e-6) << c.name;
    }

    CSODefGearGroup mixed = MakeWheelSet({0.0, 3.0, 2, 0.6, 1, 0.0, 0.6, 0.2});
    mixed.wheels[1].flags = 1;  // one wheel no longer mirrored
    SGearGroupSource back;
    std::string error;
    EXPECT_FALSE(DescribeWheelSet(mixed, back, error));
    EXPECT_FALSE(DescribeWheelSet(CSODefGearGroup(), back, error));
}
