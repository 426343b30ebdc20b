// The ground vehicles of the bundled sample library, posed as the service arrangement poses them:
// every truck and trailer stands on level ground with its axle lines resting at their radii, and
// every combination hangs straight, each unit's front coupling on the rear coupling in front.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "tools/zph-lib/source_reader.h"
#include "tools/zph-lib/testing/sample_library_open.h"
#include "tools/zph-lib/testing/sample_source.h"
#include "tools/zph-lib/vehicle_builder.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/calc_combination.h"
#include "vehicles/calc/calc_trailer.h"
#include "vehicles/calc/calc_truck.h"
#include "vehicles/calc/testing/peers.h"
#include "vehicles/library/data_combination.h"
#include "vehicles/library/data_towbar.h"
#include "vehicles/library/testing/test_library_source.h"

namespace {

bool IsFinite(const CMatrix3D& matrix) {
    for (int i = 0; i < 16; ++i) {
        if (!std::isfinite(matrix.Data()[i])) {
            return false;
        }
    }
    return true;
}

class SampleGroundVehicles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(ReadLibrarySources(SampleLibrarySource(), m_sources, error)) << error;
        ASSERT_FALSE(m_sources.trucks.empty());
    }

    SLibrarySources m_sources;
};

TEST_F(SampleGroundVehicles, TrucksRestOnLevelGroundAndSteer) {
    for (const STruckSource& source : m_sources.trucks) {
        CSODefDataTruck data;
        std::string error;
        ASSERT_TRUE(BuildTruck(source, m_sources.library, data, error)) << source.name << ": " << error;
        CSODefCalcTruck truck(data, 1);
        ASSERT_TRUE(truck.SetPose(CMatrix3D())) << source.name;
        const STruckPose& pose = truck.GetTruckPose();
        EXPECT_NEAR(pose.body.GetAngleY(), 0.0, 1e-9) << source.name;
        ASSERT_EQ(pose.axles.size(), truck.GetWheelEntries().size()) << source.name;
        for (std::size_t i = 0; i < pose.axles.size(); ++i) {
            EXPECT_NEAR(pose.axles[i](2, 3), truck.GetWheelEntries()[i].halfWidth, 1e-6) << source.name;
        }
        truck.PoseWithSteeringAngle(0.3);
        for (const CMatrix3D& wheel : truck.GetTruckPose().frontWheels) {
            EXPECT_TRUE(IsFinite(wheel)) << source.name;
            EXPECT_GT(wheel.GetAngleZ(), 0.0) << source.name;  // turning left
        }
    }
}

TEST_F(SampleGroundVehicles, TrailersHangTheirGroupsTogether) {
    for (const STrailerSource& source : m_sources.trailers) {
        CSODefDataTrailer data;
        std::string error;
        ASSERT_TRUE(BuildTrailer(source, m_sources.library, data, error)) << source.name << ": " << error;
        CSODefCalcTrailer trailer(data, 1);
        ASSERT_EQ(trailer.GetGroups().size(), source.groups.size()) << source.name;
        SCalcQuery query;
        ASSERT_TRUE(trailer.QueryInfo(query));
        EXPECT_EQ(query.unitCode, static_cast<int>(source.groups.size()) - 1) << source.name;
        EXPECT_TRUE(trailer.SetPose(CMatrix3D())) << source.name;
        for (const SAxleGroupPose& group : trailer.GetGroups()) {
            EXPECT_TRUE(IsFinite(group.plan())) << source.name;
        }
    }
}

// Serves the sample's trucks and trailers, the units of its combinations.
void ServeGroundVehicles(const SLibrarySources& sources, CTestLibrarySource& library) {
    for (const STruckSource& source : sources.trucks) {
        CSODefDataTruck data;
        std::string error;
        ASSERT_TRUE(BuildTruck(source, sources.library, data, error)) << error;
        ASSERT_TRUE(library.Add(data)) << source.name;
    }
    for (const STrailerSource& source : sources.trailers) {
        CSODefDataTrailer data;
        std::string error;
        ASSERT_TRUE(BuildTrailer(source, sources.library, data, error)) << error;
        ASSERT_TRUE(library.Add(data)) << source.name;
    }
}

TEST_F(SampleGroundVehicles, CombinationsStandStraightAndSettle) {
    CTestLibrarySource library;
    ServeGroundVehicles(m_sources, library);
    ASSERT_FALSE(m_sources.combinations.empty());
    for (const SCombinationSource& source : m_sources.combinations) {
        CSODefDataCombination data;
        std::string error;
        ASSERT_TRUE(BuildCombination(source, m_sources.library, data, error)) << source.name << ": " << error;
        CSODefCalcCombination combination(data, 1);
        const auto& units = combination.GetUnits();
        // One unit for every copy the source asks for.
        std::size_t copies = 0;
        for (const SCombinationUnitSource& unit : source.units) {
            copies += static_cast<std::size_t>(unit.count);
        }
        ASSERT_EQ(units.size(), copies) << source.name;
        ASSERT_GE(units.size(), 2u) << source.name;
        for (std::size_t i = 1; i < units.size(); ++i) {
            const CMatrix3D hitch = units[i - 1]->GetPartMatrix(4);
            const CMatrix3D eye = units[i]->GetPartMatrix(3);
            EXPECT_NEAR(eye(0, 3), hitch(0, 3), 1e-6) << source.name << " unit " << i;
            EXPECT_NEAR(eye(1, 3), hitch(1, 3), 1e-6) << source.name << " unit " << i;
            EXPECT_NEAR(units[i]->GetPartMatrix(0).GetAngleZ(), 0.0, 1e-9) << source.name << " unit " << i;
        }
        EXPECT_TRUE(combination.SetPose(CMatrix3D())) << source.name;
    }
}

// The baggage train (2301) is the baggage tractor (201) and two container dollies (301), stored as
// tractor x1 and dolly x2. Standing straight it is, front to rear: the tractor from its front end to
// its hitch, 0.72 + 1.50 + 0.65 = 2.87 m; each dolly from its tow eye to its rear end, the drawbar
// group's 1.80 m to the turntable, then 1.60 m to the rear axle and 0.50 m to the rear end, 3.90 m:
// 2.87 + 2 x 3.90 = 10.67 m, its rear end 10.67 m behind the tractor's front end.
TEST_F(SampleGroundVehicles, TheBaggageTrainIsATractorAndTwoDollies) {
    CTestLibrarySource library;
    ServeGroundVehicles(m_sources, library);
    const auto train = std::find_if(m_sources.combinations.begin(), m_sources.combinations.end(),
                                    [](const SCombinationSource& source) { return source.id == 2301; });
    ASSERT_NE(train, m_sources.combinations.end());
    CSODefDataCombination data;
    std::string error;
    ASSERT_TRUE(BuildCombination(*train, m_sources.library, data, error)) << error;
    ASSERT_EQ(data.GetUnits().size(), 2u);  // tractor x1, dolly x2
    EXPECT_EQ(data.CountUnits(false), 3);
    EXPECT_EQ(data.CountUnits(true), 5);  // the tractor and two axle groups per dolly

    CSODefCalcCombination combination(data, 1);
    ASSERT_EQ(combination.GetUnits().size(), 3u);
    // The ends the service arrangement docks with: part item 1 of the first part, item 2 of the last.
    const auto end = [&](int code) {
        int part = 0;
        const SSODefPartItem& item = data.FindPartItem(code, part);
        SPartPose pose;
        EXPECT_TRUE(combination.GetPose(part, pose)) << code;
        return pose.plan.TransformPoint2D(CPoint2D(item.x, item.y));
    };
    const CPoint3D front = end(1);
    const CPoint3D rear = end(2);
    EXPECT_NEAR(front.x - rear.x, 10.67, 1e-5);
    EXPECT_NEAR(front.y - rear.y, 0.0, 1e-9);
}

// The towbar tractor (101) with the narrow-body tow-bar (118001) towing the 737-800 (1008), each read
// from the sample library as the tool built it. Standing straight, the tow-bar's rear end is the
// airplane's nose gear, 4.5 m behind the tractor's hitch, and the tractor stands clear ahead of the
// airplane's nose: the nose tip lies 4.0 m ahead of the nose gear, the tractor's rear end 0.5 m
// further ahead, at its hitch (the tow-bar falls from the 0.5 m high hitch to the nose gear's axle,
// which shortens it by about 3 mm in plan).
TEST_F(SampleGroundVehicles, TheTowbarTractorTowsThe737AtItsNoseGear) {
    const sample_testing::COpenSampleLibrary library;
    ASSERT_TRUE(library.Open()) << library.Error();
    CSODefDataTempCombination chain;
    for (const std::uint32_t id : {101u, 118001u, 1008u}) {
        ASSERT_TRUE(chain.AddUnits(CVehHandle(id), 1)) << id;
    }
    const CSODefCalcCombination combination(chain, 0);
    ASSERT_TRUE(combination.IsComplete());
    const auto& units = combination.GetUnits();
    ASSERT_EQ(units.size(), 3u);
    const auto* airplane = dynamic_cast<const CSODefCalcAirplane*>(units[2].get());
    ASSERT_NE(airplane, nullptr);
    const SAirplanePose& pose = airplane->GetAirplanePose();

    const CPoint3D barEnd = units[1]->GetPartMatrix(4).GetTranslation();
    const CPoint3D noseGear = pose.noseGear.GetTranslation();
    EXPECT_NEAR(barEnd.x, noseGear.x, 1e-6);
    EXPECT_NEAR(barEnd.y, noseGear.y, 1e-6);
    const CPoint3D hitch = units[0]->GetPartMatrix(4).GetTranslation();
    EXPECT_NEAR(hitch.x - noseGear.x, 4.5, 0.01);
    EXPECT_NEAR(hitch.y - noseGear.y, 0.0, 1e-9);
    EXPECT_NEAR(pose.body.GetAngleZ(), 0.0, 1e-9);

    const CPoint3D noseTip = pose.body.TransformPoint2D(CPoint2D(airplane->GetData().GetValue(17, 16), 0.0));
    EXPECT_NEAR(noseTip.x - noseGear.x, 4.0, 1e-5);
    const double tractorRear = units[0]->GetPartMatrix(0).TransformPoint2D(CPoint2D(-1.0, 0.0)).x;
    EXPECT_NEAR(tractorRear - noseTip.x, 0.5, 0.01);
}

// A path that runs from the origin along +x, straight or bending on a circle to one side; the tug of
// a chain stands at its start facing -x, its units trail along it.
struct SChainPath {
    double radius = 0.0;  // 0: straight
    double side = 0.0;    // +1 the path bends left, -1 right

    CQM2DPoint At(double s) const {
        if (radius == 0.0) {
            return CQM2DPoint(s, 0.0);
        }
        return CQM2DPoint(radius * std::sin(s / radius), side * radius * (1.0 - std::cos(s / radius)));
    }
    // How far a point lies off the path.
    double Offset(const CQM2DPoint& p) const {
        if (radius == 0.0) {
            return std::abs(p.y);
        }
        return std::abs(std::hypot(p.x, p.y - side * radius) - radius);
    }
    std::vector<CQM2DPoint> Polyline(double length, double step) const {
        std::vector<CQM2DPoint> points;
        for (double s = 0.0; s <= length; s += step) {
            points.push_back(At(s));
        }
        return points;
    }
};

// Every unit's part matrices, bit for bit, as text: equal texts are equal poses.
std::vector<std::string> UnitPoses(CSODefCalcCombination& combination) {
    std::vector<std::string> poses;
    for (const auto& unit : combination.GetUnits()) {
        std::vector<SPartTransform> parts;
        unit->GetPartTransforms(parts);
        std::string text;
        for (const CMatrix3D& m : {unit->GetPartMatrix(0), unit->GetPartMatrix(4)}) {
            for (int i = 0; i < 16; ++i) {
                text += std::to_string(std::bit_cast<std::uint64_t>(m.Data()[i])) + " ";
            }
        }
        for (const SPartTransform& part : parts) {
            for (int i = 0; i < 16; ++i) {
                text += std::to_string(std::bit_cast<std::uint64_t>(part.matrix.Data()[i])) + " ";
            }
        }
        poses.push_back(text);
    }
    return poses;
}

double Direction(const CQM2DPoint& from, const CQM2DPoint& to) {
    return std::atan2(to.y - from.y, to.x - from.x);
}

double Wrapped(double angle) {
    return std::remainder(angle, 2.0 * std::numbers::pi);
}

// A tug, a tow-bar and an airplane laid on a point path, each unit following the point the one ahead
// hands on. The airplane hangs with its tow coupling (its nose gear) on the point P the tow-bar hands
// on, its main gear on the path a coupling's length L behind. Worked by hand: on the straight path
// the main gear lies L further along it; on an arc of radius R, P and the main gear are the ends of
// a chord of length L, which spans the central angle 2 asin(L / 2R) and lies asin(L / 2R) off the
// tangent at P (the tangent-chord angle):
//   737-800 (L = 15.60 m): R = 60: 7.4696 degrees, R = 30: 15.07, R = 15: 31.33;
//   A380-800 (L = 31.88 m): R = 60: 15.41 degrees, R = 30: 32.10; R = 15: none, the arc being only
//   30 m across: no main gear position lies on it.
// The nose gear turns with the tow-bar (from P to the tug's hitch), its angle off the body within the
// airplane's limit (78 and 70 degrees), and the turn centre lies w / tan(angle) beside the main gear;
// the body gears steer about it by atan2(gx, |cy - gy|). Where no place on the path lies at the
// reach (the A380 on 15 m: the point found past the end of the looping path lies some 80 m of path
// behind the nose gear, where no main gear can stand), the step is refused, saying so, and the
// chain stays where it stood as a whole: the tug and the tow-bar as well as the airplane, and the
// request as it was asked.
TEST_F(SampleGroundVehicles, ATowedAirplaneFollowsThePath) {
    const sample_testing::COpenSampleLibrary library;
    ASSERT_TRUE(library.Open()) << library.Error();
    struct SCase {
        const char* name;
        std::uint32_t airplane;
        SChainPath path;
        double chordDegrees;  // asin(L / 2R), by hand; < 0: no chord
    };
    const SCase cases[] = {
        {"737-800 straight", 1008u, {0.0, 0.0}, 0.0},
        {"737-800 on a 60 m arc left", 1008u, {60.0, 1.0}, 7.4696},
        {"737-800 on a 30 m arc right", 1008u, {30.0, -1.0}, 15.0701},
        {"737-800 on a 15 m arc left", 1008u, {15.0, 1.0}, 31.3323},
        {"737-800 on a 15 m arc right", 1008u, {15.0, -1.0}, 31.3323},
        {"A380-800 straight", 1015u, {0.0, 0.0}, 0.0},
        {"A380-800 on a 60 m arc right", 1015u, {60.0, -1.0}, 15.4066},
        {"A380-800 on a 30 m arc left", 1015u, {30.0, 1.0}, 32.0956},
        {"A380-800 on a 30 m arc right", 1015u, {30.0, -1.0}, 32.0956},
        {"A380-800 on a 15 m arc left", 1015u, {15.0, 1.0}, -1.0},
        {"A380-800 on a 15 m arc right", 1015u, {15.0, -1.0}, -1.0},
    };
    for (const SCase& c : cases) {
        const std::string name = c.name;
        CSODefDataTempCombination chain;
        for (const std::uint32_t id : {101u, 118001u, c.airplane}) {
            ASSERT_TRUE(chain.AddUnits(CVehHandle(id), 1)) << id;
        }
        CSODefCalcCombination combination(chain, 0);
        ASSERT_TRUE(combination.IsComplete()) << name;
        const auto* airplane = dynamic_cast<const CSODefCalcAirplane*>(combination.GetUnits()[2].get());
        ASSERT_NE(airplane, nullptr) << name;
        const CSODefDataAirplane& data = airplane->GetAirplaneData();
        const double reach = double{data.GetCoupling(true, 16).x};
        ASSERT_NEAR(reach, c.airplane == 1008u ? 15.6 : 31.88, 1e-5) << name;
        const std::vector<std::string> before = UnitPoses(combination);

        const std::vector<CQM2DPoint> points = c.path.Polyline(90.0, 0.5);
        SPathFollowRequest request;
        request.path = &points;
        request.steeredPoint = CQM2DPoint(chain.GetUnit(0)->GetValue(5, 16), 0.0);
        request.location = CQM2DLocation(c.path.At(0.0), std::numbers::pi);
        const bool followed = combination.FollowPointPath(request);
        const SAirplanePose& pose = airplane->GetAirplanePose();
        if (c.chordDegrees < 0.0) {
            EXPECT_FALSE(followed) << name;
            EXPECT_EQ(request.outcome, EStepOutcome::kNoPathPoint) << name;
            EXPECT_EQ(SAirplaneCalcPeer::GetSteeringOutcome(*airplane), EStepOutcome::kNoPathPoint) << name;
            EXPECT_EQ(UnitPoses(combination), before) << name;
            EXPECT_EQ(request.index, 0u) << name;
            EXPECT_EQ(request.location.x, c.path.At(0.0).x) << name;
            EXPECT_EQ(request.location.y, c.path.At(0.0).y) << name;
            EXPECT_EQ(request.location.heading, std::numbers::pi) << name;
            EXPECT_EQ(request.centre.y, DBL_MAX) << name;
            continue;
        }
        ASSERT_TRUE(followed) << name;
        EXPECT_EQ(request.outcome, EStepOutcome::kDone) << name;

        // P, where the tow-bar ends, and the bar's heading towards the tug's hitch.
        const CPoint3D barEnd = combination.GetUnits()[1]->GetPartMatrix(4).GetTranslation();
        const CPoint3D hitch = combination.GetUnits()[0]->GetPartMatrix(4).GetTranslation();
        const CQM2DPoint p(barEnd.x, barEnd.y);
        const double barHeading = Direction(p, CQM2DPoint(hitch.x, hitch.y));
        ASSERT_LT(c.path.Offset(p), 0.01) << name;
        // The main gear by hand: L along the straight path, or P turned about the arc's centre by
        // the chord's central angle, onwards along the path.
        CQM2DPoint mainGear(p.x + reach, p.y);
        if (c.path.radius != 0.0) {
            const CQM2DPoint centre(0.0, c.path.side * c.path.radius);
            const double turn = c.path.side * 2.0 * c.chordDegrees * std::numbers::pi / 180.0;
            mainGear = CQM2DPoint(p.x - centre.x, p.y - centre.y).GetGlobal(turn, centre);
            // The chord lies asin(L / 2R) off the tangent at P.
            const double tangent = Direction(centre, p) + c.path.side * std::numbers::pi / 2.0;
            EXPECT_NEAR(Wrapped(Direction(p, mainGear) - tangent) * 180.0 / std::numbers::pi,
                        c.path.side * c.chordDegrees, 1e-3)
                << name;
        }
        const double bodyHeading = Direction(mainGear, p);
        const CPoint3D gear = pose.body.GetTranslation();
        EXPECT_NEAR(gear.x, mainGear.x, 0.01) << name;
        EXPECT_NEAR(gear.y, mainGear.y, 0.01) << name;
        EXPECT_NEAR(Wrapped(pose.body.GetAngleZ() - bodyHeading), 0.0, 1e-3) << name;
        const CPoint3D nose = pose.noseGear.GetTranslation();
        EXPECT_NEAR(nose.x, p.x, 0.01) << name;
        EXPECT_NEAR(nose.y, p.y, 0.01) << name;
        EXPECT_NEAR(Wrapped(pose.noseGear.GetAngleZ() - barHeading), 0.0, 1e-3) << name;

        const double steering = Wrapped(barHeading - bodyHeading);
        const double limit = data.GetValue(6, 16);
        EXPECT_LE(std::abs(steering), limit) << name;
        const std::vector<CSODefGearGroup>& groups = data.m_wheelSets.sets;
        ASSERT_EQ(pose.gearGroups.size(), groups.size() > 2 ? groups.size() - 2 : 0u) << name;
        if (c.path.radius == 0.0) {
            EXPECT_NEAR(steering, 0.0, 1e-9) << name;
            EXPECT_GE(std::abs(pose.turnCentre.y), 9999999999.0) << name;
            continue;
        }
        // Towards the side the path bends to: the airplane faces back along the path, towards the
        // tug, so a path bending left lies to its right.
        EXPECT_GT(-steering * c.path.side, 0.1) << name;
        const double wheelbase = data.GetValue(5, 16);
        const double cy = wheelbase / std::tan(steering);
        EXPECT_NEAR(pose.turnCentre.y / cy, 1.0, 1e-3) << name;
        for (std::size_t i = 2; i < groups.size(); ++i) {
            const double gx = groups[i].x;
            const double gy = groups[i].y;
            const double expected = (cy < 0 ? -1.0 : 1.0) * std::atan2(gx, std::abs(cy - gy));
            const double angle = Wrapped(pose.gearGroups[i - 2].GetAngleZ() - pose.body.GetAngleZ());
            EXPECT_NEAR(angle, expected, 1e-3) << name << " gear group " << i;
        }
    }
}

// Placed as a chain by the angles between its units, the towed airplane's nose gear turns with the
// tow-bar: an angle within its limit (30 degrees) places it so; one past the limit (100 degrees, the
// 737 reaching 78) is refused, saying so, and leaves every unit where it stood.
TEST_F(SampleGroundVehicles, AChainPlacementPastTheTowedNoseGearsLimitIsRefused) {
    const sample_testing::COpenSampleLibrary library;
    ASSERT_TRUE(library.Open()) << library.Error();
    CSODefDataTempCombination chain;
    for (const std::uint32_t id : {101u, 118001u, 1008u}) {
        ASSERT_TRUE(chain.AddUnits(CVehHandle(id), 1)) << id;
    }
    CSODefCalcCombination combination(chain, 0);
    ASSERT_TRUE(combination.IsComplete());
    const auto* airplane = dynamic_cast<const CSODefCalcAirplane*>(combination.GetUnits()[2].get());
    ASSERT_NE(airplane, nullptr);
    const auto place = [&](double degrees) {
        const std::vector<CQMDiffAngle> angles{CQMDiffAngle(0.0), CQMDiffAngle(0.0),
                                               CQMDiffAngle(degrees * std::numbers::pi / 180.0)};
        const std::vector<CQM2DPoint> centres;
        SSteeringInput input(angles, centres);
        return combination.PlaceAtLocation(CQM2DLocation(0.0, 0.0, 0.0), CQM2DPoint(0.0, 0.0), 16, input);
    };
    ASSERT_TRUE(place(30.0));
    EXPECT_EQ(SAirplaneCalcPeer::GetSteeringOutcome(*airplane), EStepOutcome::kDone);
    const SAirplanePose& pose = airplane->GetAirplanePose();
    EXPECT_NEAR(
        std::abs(Wrapped(pose.noseGear.GetAngleZ() - pose.body.GetAngleZ())) * 180.0 / std::numbers::pi, 30.0,
        1e-6);
    const std::vector<std::string> before = UnitPoses(combination);
    EXPECT_FALSE(place(100.0));
    EXPECT_EQ(SAirplaneCalcPeer::GetSteeringOutcome(*airplane), EStepOutcome::kBeyondLimit);
    EXPECT_EQ(UnitPoses(combination), before);
}

}  // namespace
