// Point-path steps of the sample's ground vehicles and airplanes, alone and in chains, worked
// against the chord construction on the exact curve each path is sampled from, and repeated in
// scenes turned by 0, 30, 90, 180 and 270 degrees and moved: a turned and moved scene gives the
// turned and moved poses, steering angles and turn centres.
//
// The construction, by hand: a point that stands on the path (or beside it, a coupling behind an
// axle) has the next unit's point where the path leaves the circle of that unit's length about it,
// forward along the path. A body lies on the chord between its two points; a truck's steering is
// the angle between the heading its steered point is asked to take and the body, and its turn
// centre lies on the rear axle line at x / tan(angle) + y of that point; a towed nose gear turns
// with the unit ahead. The crossings are found here on the exact curve (straight pieces and arcs)
// by stepping along it and halving, not by the program's search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "tools/zph-lib/testing/sample_library_open.h"
#include "tools/zph-lib/testing/sample_library_suite.h"
#include "tools/zph-lib/testing/sample_variant.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/calc_combination.h"
#include "vehicles/calc/calc_trailer.h"
#include "vehicles/calc/calc_truck.h"
#include "vehicles/calc/service_layout.h"
#include "vehicles/library/data_combination.h"
#include "vehicles/library/factory_registry.h"
#include "vehicles/library/object_repository.h"
#include "vehicles/library/vehicle_dimensions.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kDeg = kPi / 180.0;
constexpr double kStraightMarker = 9999999999.0;
constexpr double kPathStep = 0.02;  // m between the points a path is sampled at

// Sample library ids.
constexpr std::uint32_t kTug = 101;
constexpr std::uint32_t kTowbar = 118001;
constexpr std::uint32_t kTractor = 201;
constexpr std::uint32_t kDolly = 301;
constexpr std::uint32_t kA320 = 1006;
constexpr std::uint32_t kB737 = 1008;
constexpr std::uint32_t kA380 = 1015;

double Wrapped(double angle) {
    return std::remainder(angle, 2.0 * kPi);
}

double Direction(const CQM2DPoint& from, const CQM2DPoint& to) {
    return std::atan2(to.y - from.y, to.x - from.x);
}

double Distance(const CQM2DPoint& a, const CQM2DPoint& b) {
    return std::hypot(b.x - a.x, b.y - a.y);
}

CQM2DPoint Along(const CQM2DPoint& from, double heading, double x, double y = 0.0) {
    return CQM2DPoint(from.x + x * std::cos(heading) - y * std::sin(heading),
                      from.y + x * std::sin(heading) + y * std::cos(heading));
}

// A curve of pieces of constant curvature (0 straight, 1 / R to the left, -1 / R to the right) from
// the origin along +x; past its end it runs straight on.
class CCurve {
public:
    struct SPiece {
        double length;
        double curvature;
    };

    CCurve(std::string name, std::vector<SPiece> pieces)
        : m_name(std::move(name)), m_pieces(std::move(pieces)) {}

    const std::string& Name() const { return m_name; }
    double Length() const {
        double length = 0.0;
        for (const SPiece& piece : m_pieces) {
            length += piece.length;
        }
        return length;
    }
    CQM2DPoint At(double s) const { return Walk(s).GetPoint(); }
    double Tangent(double s) const { return Walk(s).heading; }
    std::vector<CQM2DPoint> Polyline() const {
        std::vector<CQM2DPoint> points;
        const int steps = static_cast<int>(std::lround(Length() / kPathStep));
        for (int i = 0; i <= steps; ++i) {
            points.push_back(At(i * kPathStep));
        }
        return points;
    }
    // The first place past sFrom where the curve (or its straight continuation, up to d past its
    // end) leaves the circle of radius d about p: stepped in 5 cm and halved 60 times. NaN where it
    // never does.
    double Leave(const CQM2DPoint& p, double d, double sFrom) const {
        double s = sFrom;
        bool inside = Distance(At(s), p) < d;
        while (s < Length() + 2.0 * d) {
            const double next = s + 0.05;
            const bool nextInside = Distance(At(next), p) < d;
            if (inside && !nextInside) {
                double low = s;
                double high = next;
                for (int halving = 0; halving < 60; ++halving) {
                    const double middle = 0.5 * (low + high);
                    (Distance(At(middle), p) < d ? low : high) = middle;
                }
                return 0.5 * (low + high);
            }
            inside = nextInside;
            s = next;
        }
        return std::nan("");
    }

private:
    CQM2DLocation Walk(double s) const {
        double x = 0.0;
        double y = 0.0;
        double heading = 0.0;
        for (std::size_t i = 0; i < m_pieces.size() && s > 0.0; ++i) {
            const SPiece& piece = m_pieces[i];
            const double l = i + 1 == m_pieces.size() ? s : std::min(s, piece.length);
            if (piece.curvature == 0.0 || l > piece.length) {
                const double straight = piece.curvature == 0.0 ? l : l - piece.length;
                if (piece.curvature != 0.0) {
                    x += (std::sin(heading + piece.curvature * piece.length) - std::sin(heading)) /
                         piece.curvature;
                    y += (std::cos(heading) - std::cos(heading + piece.curvature * piece.length)) /
                         piece.curvature;
                    heading += piece.curvature * piece.length;
                }
                x += straight * std::cos(heading);
                y += straight * std::sin(heading);
            } else {
                x += (std::sin(heading + piece.curvature * l) - std::sin(heading)) / piece.curvature;
                y += (std::cos(heading) - std::cos(heading + piece.curvature * l)) / piece.curvature;
                heading += piece.curvature * l;
            }
            s -= l;
        }
        return CQM2DLocation(x, y, heading);
    }

    std::string m_name;
    std::vector<SPiece> m_pieces;
};

// A scene turned by an angle and moved as a whole.
struct SScene {
    double degrees = 0.0;
    CQM2DPoint shift{0.0, 0.0};

    double Turn() const { return degrees * kDeg; }
    CQM2DPoint Place(const CQM2DPoint& p) const { return Along(shift, Turn(), p.x, p.y); }
    CMatrix3D Matrix() const { return CQM2DLocation(shift, Turn()).GetMatrix(); }
};

// What the construction says of a unit: where its reference point stands and how it heads; for a
// truck the front axle's steering angle, for a towed airplane the nose gear's angle off the body.
struct SExpected {
    std::string unit;
    CQM2DPoint point;
    double heading = 0.0;
    bool hasSteering = false;
    double steering = 0.0;
    bool held = false;  // a truck's front axle at its limit
    // Why the step is refused: no point of the path at a unit's reach, or a towed nose gear past its
    // limit (kDone: placed).
    EStepOutcome refusal = EStepOutcome::kDone;
};

// The dimensions the construction needs, read from the units' data.
struct STugFigures {
    double wheelbase = 0.0;
    double frontEnd = 0.0;
    double rearEnd = 0.0;
    double hitch = 0.0;
    double limit = 0.0;
};

STugFigures TugFigures(const CSODefDataVehicle& data) {
    STugFigures tug;
    int part = 0;
    tug.wheelbase = data.GetValue(5, 16);
    tug.frontEnd = data.FindPartItem(1, part).x;
    tug.rearEnd = data.FindPartItem(2, part).x;
    tug.hitch = data.GetCoupling(false, 0x10000).x;
    tug.limit = data.GetValue(6, 16);
    return tug;
}

// The front axle's steering angle for the steered point's angle off the body: the centre lies at
// x / tan(angle) + y beside the rear axle; held at the limit on the centre's side.
void TruckSteering(const STugFigures& tug, double x, double angle, SExpected& out) {
    out.hasSteering = true;
    if (std::fabs(angle) < 1e-12) {
        out.steering = 0.0;
        return;
    }
    const double centre = x / std::tan(angle);
    const double front = std::copysign(std::atan2(tug.wheelbase, std::fabs(centre)), centre);
    out.held = std::fabs(front) > tug.limit;
    out.steering = out.held ? std::copysign(tug.limit, front) : front;
}

// Where the construction puts each unit of a chain of a tug, a tow-bar and perhaps an airplane (or
// a tug alone, or an airplane alone under its own steering), the path read from s0 on.
enum class EMode {
    kFromFront,  // the tug's front end on the path's start, heading back along it
    kFromRear,   // the chain's last unit's rear end on the path's start, the chain ahead along it
    kOwnSteering,
};

struct SChain {
    std::string name;
    std::vector<std::uint32_t> units;
    EMode mode;
};

class PointPathSteps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_library = std::make_unique<sample_testing::COpenSampleLibrary>(); }
    static void TearDownTestSuite() { s_library.reset(); }
    void SetUp() override { ASSERT_TRUE(s_library->Open()) << s_library->Error(); }

    static inline std::unique_ptr<sample_testing::COpenSampleLibrary> s_library;
};

// The construction of a chain from the front (the first unit's steered point, its front end, at the
// location) or from the rear (the last unit's docking point at the location). It ends at the first
// unit that finds no place, or whose towed nose gear would turn past its limit, with the refusal
// on that unit. A trailer gives one unit per axle group, each on the chord of its couplings.
std::vector<SExpected> Construct(const CSODefDataTempCombination& chain, EMode mode, const CCurve& curve,
                                 double s0) {
    std::vector<SExpected> expected;
    const int count = chain.CountUnits(false);
    CQM2DPoint known = curve.At(s0);
    double from = s0;
    const auto reach = [&](SExpected& unit, double distance) {
        from = curve.Leave(known, distance, from);
        if (std::isnan(from)) {
            unit.refusal = EStepOutcome::kNoPathPoint;
            return false;
        }
        unit.point = curve.At(from);
        return true;
    };
    const auto refused = [&expected] {
        return std::any_of(expected.begin(), expected.end(),
                           [](const SExpected& e) { return e.refusal != EStepOutcome::kDone; });
    };
    if (mode == EMode::kFromFront) {
        double heading = curve.Tangent(s0) + kPi;  // the heading the first unit's front end takes
        for (int i = 0; i < count && !refused(); ++i) {
            const CSODefDataVehicle& data = *chain.GetUnit(i);
            if (const auto* trailer = dynamic_cast<const CSODefDataTrailer*>(&data)) {
                for (int g = 0; g < trailer->CountAxleGroups() && !refused(); ++g) {
                    SExpected group;
                    group.unit = "trailer group " + std::to_string(g);
                    const double rear = trailer->GetRearCoupling(g).x;
                    if (reach(group, trailer->GetFrontCoupling(g).x - rear)) {
                        group.heading = Direction(group.point, known);
                        known = group.point;
                        group.point = Along(known, group.heading, -rear);
                        heading = group.heading;
                    }
                    expected.push_back(group);
                }
                continue;
            }
            SExpected unit;
            if (const auto* airplane = dynamic_cast<const CSODefDataAirplane*>(&data)) {
                unit.unit = "airplane";
                if (reach(unit, airplane->GetCoupling(true, 16).x)) {
                    unit.heading = Direction(unit.point, known);
                    unit.hasSteering = true;
                    unit.steering = Wrapped(heading - unit.heading);
                    if (std::fabs(unit.steering) > airplane->GetValue(6, 16)) {
                        unit.refusal = EStepOutcome::kBeyondLimit;
                    }
                }
            } else {
                const STugFigures tug = TugFigures(data);
                unit.unit = "tug";
                if (reach(unit, tug.frontEnd)) {
                    unit.heading = Direction(unit.point, known);
                    TruckSteering(tug, tug.frontEnd, Wrapped(heading - unit.heading), unit);
                    known = Along(unit.point, unit.heading, tug.hitch);
                    heading = unit.heading;
                }
            }
            expected.push_back(unit);
        }
        return expected;
    }
    // From the rear: the units from the last to the first, each trailer's groups from its last.
    for (int i = count - 1; i >= 0 && !refused(); --i) {
        const CSODefDataVehicle& data = *chain.GetUnit(i);
        const bool docked = i == count - 1;
        if (const auto* trailer = dynamic_cast<const CSODefDataTrailer*>(&data)) {
            int part = 0;
            for (int g = trailer->CountAxleGroups() - 1; g >= 0 && !refused(); --g) {
                SExpected group;
                group.unit = "trailer group " + std::to_string(g);
                const double back = docked && g == trailer->CountAxleGroups() - 1
                                        ? trailer->FindPartItem(2, part).x
                                        : trailer->GetRearCoupling(g).x;
                const CQM2DPoint rear = known;
                if (reach(group, trailer->GetFrontCoupling(g).x - back)) {
                    known = group.point;
                    group.heading = Direction(rear, known);
                    group.point = Along(rear, group.heading, -back);
                }
                expected.push_back(group);
            }
        } else if (const auto* airplane = dynamic_cast<const CSODefDataAirplane*>(&data)) {
            SExpected unit;
            unit.unit = "airplane";
            if (reach(unit, -GetTailEndX(*airplane))) {
                unit.heading = Direction(known, unit.point);
                known = Along(unit.point, unit.heading, airplane->GetCoupling(true, 16).x);
            }
            expected.push_back(unit);
            continue;
        } else {
            const STugFigures tug = TugFigures(data);
            const double lever = docked ? tug.rearEnd : tug.hitch;
            SExpected unit;
            unit.unit = "tug";
            const CQM2DPoint steered = known;
            const double ahead = expected.empty() ? curve.Tangent(s0) : expected.back().heading;
            if (reach(unit, -lever)) {
                unit.heading = Direction(steered, unit.point);
                TruckSteering(tug, lever, Wrapped(ahead - unit.heading), unit);
            }
            expected.push_back(unit);
        }
        // Once this unit stands, a towed airplane behind it turns its nose gear with it.
        const auto towed = std::find_if(expected.rbegin(), expected.rend(),
                                        [](const SExpected& e) { return e.unit == "airplane"; });
        if (!refused() && towed != expected.rend() && !towed->hasSteering) {
            towed->hasSteering = true;
            towed->steering = Wrapped(expected.back().heading - towed->heading);
            if (std::fabs(towed->steering) > chain.GetUnit(i + 1)->GetValue(6, 16)) {
                towed->refusal = EStepOutcome::kBeyondLimit;
            }
        }
    }
    std::reverse(expected.begin(), expected.end());
    return expected;
}

// What the program made of each unit, in the order of SExpected, and every matrix and turn centre
// of the pose for the comparison between scenes.
struct SPosed {
    std::vector<SExpected> units;
    std::vector<CMatrix3D> matrices;
    std::vector<CQM2DPoint> centres;  // in the world, those within 100 m of their axle
    std::vector<double> curvatures;   // 1 / the centre's distance beside its axle; 0 straight
};

void AddCentre(SPosed& posed, const CMatrix3D& body, double lateral) {
    posed.curvatures.push_back(std::fabs(lateral) >= kStraightMarker ? 0.0 : 1.0 / lateral);
    // A centre far beside its axle moves with the noise of the angle times the square of its
    // distance: its curvature is compared instead.
    if (std::fabs(lateral) < 100.0) {
        const CPoint3D centre = body.TransformPoint(CPoint3D(0.0, lateral, 0.0));
        posed.centres.emplace_back(centre.x, centre.y);
    }
}

SExpected Mark(const char* name, const CMatrix3D& m) {
    SExpected mark;
    mark.unit = name;
    const CPoint3D origin = m.GetTranslation();
    mark.point = CQM2DPoint(origin.x, origin.y);
    mark.heading = m.GetAngleZ();
    return mark;
}

SPosed Posed(const std::vector<CSODefCalcVehicle*>& units) {
    SPosed posed;
    for (CSODefCalcVehicle* unit : units) {
        if (const auto* truck = dynamic_cast<const CSODefCalcTruck*>(unit)) {
            const STruckPose& pose = truck->GetTruckPose();
            SExpected mark = Mark("tug", pose.body);
            const double lateral = pose.centre.y;
            mark.hasSteering = true;
            mark.steering =
                std::fabs(lateral) >= kStraightMarker
                    ? 0.0
                    : std::copysign(std::atan2(truck->GetWheelbase(), std::fabs(lateral)), lateral);
            posed.units.push_back(mark);
            posed.matrices.push_back(pose.body);
            posed.matrices.insert(posed.matrices.end(), pose.frontWheels.begin(), pose.frontWheels.end());
            AddCentre(posed, pose.body, lateral);
        } else if (const auto* trailer = dynamic_cast<const CSODefCalcTrailer*>(unit)) {
            for (std::size_t g = 0; g < trailer->GetGroups().size(); ++g) {
                const CMatrix3D& plan = trailer->GetGroups()[g].plan();
                posed.units.push_back(Mark(("trailer group " + std::to_string(g)).c_str(), plan));
                posed.matrices.push_back(plan);
            }
        } else if (const auto* airplane = dynamic_cast<const CSODefCalcAirplane*>(unit)) {
            const SAirplanePose& pose = airplane->GetAirplanePose();
            SExpected mark = Mark("airplane", pose.body);
            mark.hasSteering = true;
            mark.steering = Wrapped(pose.noseGear.GetAngleZ() - pose.body.GetAngleZ());
            posed.units.push_back(mark);
            posed.matrices.push_back(pose.body);
            posed.matrices.push_back(pose.noseGear);
            posed.matrices.insert(posed.matrices.end(), pose.gearGroups.begin(), pose.gearGroups.end());
            AddCentre(posed, pose.body, pose.turnCentre.y);
        }
    }
    return posed;
}

// The largest deviations found over the table, for the record.
struct SDeviations {
    double fromConstruction = 0.0;  // m or rad
    double betweenScenes = 0.0;     // matrix elements: m or rad
    double centres = 0.0;           // m
    double curvature = 0.0;         // 1/m
};

// Every path step of the table: chains led by the tug from the front, pushed back from the rear,
// a tug alone docked by either end, and the 737 under its own steering; on a straight path, arcs
// to either side and an S-bend; started at the path's start and 5 and 50 m along it; in five turned
// and moved scenes.
TEST_F(PointPathSteps, EveryStepTurnsAndMovesWithTheSceneAndFollowsTheChordConstruction) {
    const CCurve curves[] = {
        CCurve("straight", {{130.0, 0.0}}),
        CCurve("60 m arc left", {{130.0, 1.0 / 60.0}}),
        CCurve("30 m arc right", {{130.0, -1.0 / 30.0}}),
        CCurve("S-bend", {{30.0, 1.0 / 40.0}, {100.0, -1.0 / 40.0}}),
    };
    const SChain chains[] = {
        {"tug, tow-bar and 737-800 from the front", {kTug, kTowbar, kB737}, EMode::kFromFront},
        {"tug, tow-bar and A320 from the front", {kTug, kTowbar, kA320}, EMode::kFromFront},
        {"tug, tow-bar and A380 from the front", {kTug, kTowbar, kA380}, EMode::kFromFront},
        {"tug alone from the front", {kTug}, EMode::kFromFront},
        {"tug and tow-bar from the rear", {kTug, kTowbar}, EMode::kFromRear},
        {"tug, tow-bar and 737-800 from the rear", {kTug, kTowbar, kB737}, EMode::kFromRear},
        {"tug alone from the rear", {kTug}, EMode::kFromRear},
        {"tractor and two dollies from the front", {kTractor, kDolly, kDolly}, EMode::kFromFront},
        {"tractor and two dollies from the rear", {kTractor, kDolly, kDolly}, EMode::kFromRear},
        {"737-800 under its own steering", {kB737}, EMode::kOwnSteering},
    };
    const SScene scenes[] = {
        {0.0, {0.0, 0.0}},        {30.0, {250.5, -117.25}}, {90.0, {-33.0, 1044.125}},
        {180.0, {-512.0, -64.5}}, {270.0, {0.75, 0.0}},
    };
    SDeviations worst;
    int steps = 0;
    int refusals = 0;
    for (const CCurve& curve : curves) {
        const std::vector<CQM2DPoint> base = curve.Polyline();
        for (const SChain& c : chains) {
            for (const double s0 : {0.0, 5.0, 50.0}) {
                const std::string name =
                    c.name + " on the " + curve.Name() + " from " + std::to_string(s0) + " m";
                CSODefDataTempCombination chain;
                for (const std::uint32_t id : c.units) {
                    ASSERT_TRUE(chain.AddUnits(CVehHandle(id), 1)) << id;
                }
                std::vector<SExpected> expected;
                if (c.mode == EMode::kOwnSteering) {
                    const auto& airplane = dynamic_cast<const CSODefDataAirplane&>(*chain.GetUnit(0));
                    const double wb = airplane.GetValue(5, 16);
                    const double h = curve.Tangent(s0);
                    const CQM2DPoint ahead = curve.At(curve.Leave(curve.At(s0), wb, s0));
                    SExpected unit;
                    unit.unit = "airplane";
                    unit.point = Along(curve.At(s0), h, -wb);
                    unit.heading = h;
                    unit.hasSteering = true;
                    unit.steering = Wrapped(Direction(curve.At(s0), ahead) - h);
                    expected.push_back(unit);
                } else {
                    expected = Construct(chain, c.mode, curve, s0);
                }
                SPosed reference;
                for (const SScene& scene : scenes) {
                    const std::string at = name + ", scene turned by " + std::to_string(scene.degrees);
                    std::vector<CQM2DPoint> path;
                    for (const CQM2DPoint& p : base) {
                        path.push_back(scene.Place(p));
                    }
                    SPathFollowRequest request;
                    request.path = &path;
                    const double start =
                        c.mode == EMode::kFromFront ? curve.Tangent(s0) + kPi : curve.Tangent(s0);
                    request.location = CQM2DLocation(scene.Place(curve.At(s0)), start + scene.Turn());
                    request.fromRear = c.mode == EMode::kFromRear;
                    std::vector<CSODefCalcVehicle*> units;
                    std::unique_ptr<CSODefCalcCombination> combination;
                    std::unique_ptr<CSODefCalcBase> single;
                    const CSODefDataVehicle& first = *chain.GetUnit(0);
                    if (c.units.size() > 1) {
                        combination = std::make_unique<CSODefCalcCombination>(chain, 0);
                        ASSERT_TRUE(combination->IsComplete()) << at;
                        for (const auto& unit : combination->GetUnits()) {
                            units.push_back(unit.get());
                        }
                    } else {
                        single = CreateCalc(first);
                        units.push_back(dynamic_cast<CSODefCalcVehicle*>(single.get()));
                        ASSERT_NE(units.back(), nullptr) << at;
                    }
                    // The docking point: the tug's front or rear end, the tow-bar's rear end, the
                    // airplane's tail.
                    const CSODefDataVehicle& last = *chain.GetUnit(chain.CountUnits(false) - 1);
                    if (c.mode == EMode::kFromFront) {
                        request.steeredPoint = CQM2DPoint(TugFigures(first).frontEnd, 0.0);
                    } else if (const auto* airplane = dynamic_cast<const CSODefDataAirplane*>(&last)) {
                        request.steeredPoint = CQM2DPoint(GetTailEndX(*airplane), 0.0);
                    } else {
                        int part = 0;
                        request.steeredPoint = CQM2DPoint(last.FindPartItem(2, part).x, 0.0);
                    }
                    CSODefCalcVehicleIface& follower =
                        combination ? static_cast<CSODefCalcVehicleIface&>(*combination) : *units.front();
                    ++steps;
                    const auto refusal =
                        std::find_if(expected.begin(), expected.end(),
                                     [](const SExpected& e) { return e.refusal != EStepOutcome::kDone; });
                    if (refusal != expected.end()) {
                        // Refused as a whole: every unit stands as it stood, the request as asked.
                        const SPosed before = Posed(units);
                        const SPathFollowRequest asked = request;
                        EXPECT_FALSE(follower.FollowPointPath(request)) << at;
                        EXPECT_EQ(request.outcome, refusal->refusal) << at;
                        EXPECT_EQ(request.location.x, asked.location.x) << at;
                        EXPECT_EQ(request.location.y, asked.location.y) << at;
                        EXPECT_EQ(request.index, asked.index) << at;
                        const SPosed after = Posed(units);
                        ASSERT_EQ(after.matrices.size(), before.matrices.size()) << at;
                        for (std::size_t m = 0; m < after.matrices.size(); ++m) {
                            for (int k = 0; k < 16; ++k) {
                                EXPECT_EQ(after.matrices[m].Data()[k], before.matrices[m].Data()[k]) << at;
                            }
                        }
                        ++refusals;
                        continue;
                    }
                    ASSERT_TRUE(follower.FollowPointPath(request))
                        << at << " outcome " << static_cast<int>(request.outcome);
                    const bool anyHeld = std::any_of(expected.begin(), expected.end(),
                                                     [](const SExpected& e) { return e.held; });
                    EXPECT_EQ(request.outcome, anyHeld ? EStepOutcome::kHeldAtLimit : EStepOutcome::kDone)
                        << at;

                    const SPosed posed = Posed(units);
                    ASSERT_EQ(posed.units.size(), expected.size()) << at;
                    for (std::size_t i = 0; i < expected.size(); ++i) {
                        const SExpected& e = expected[i];
                        const SExpected& got = posed.units[i];
                        ASSERT_EQ(got.unit, e.unit) << at;
                        const CQM2DPoint point = scene.Place(e.point);
                        const double off =
                            std::max({Distance(point, got.point),
                                      std::fabs(Wrapped(got.heading - e.heading - scene.Turn()))});
                        worst.fromConstruction = std::max(worst.fromConstruction, off);
                        EXPECT_LT(off, 1e-4) << at << ": " << e.unit;
                        if (e.hasSteering) {
                            const double steering = std::fabs(got.steering - e.steering);
                            worst.fromConstruction = std::max(worst.fromConstruction, steering);
                            EXPECT_LT(steering, 1e-4) << at << ": " << e.unit << " steering";
                        }
                    }
                    // The same step in another scene: everything turned and moved with it.
                    if (scene.degrees == 0.0) {
                        reference = posed;
                        continue;
                    }
                    ASSERT_EQ(posed.matrices.size(), reference.matrices.size()) << at;
                    const CMatrix3D move = scene.Matrix();
                    for (std::size_t m = 0; m < posed.matrices.size(); ++m) {
                        const CMatrix3D moved = move * reference.matrices[m];
                        for (int k = 0; k < 16; ++k) {
                            const double off = std::fabs(posed.matrices[m].Data()[k] - moved.Data()[k]);
                            worst.betweenScenes = std::max(worst.betweenScenes, off);
                            EXPECT_LT(off, 1e-9) << at << ": matrix " << m << " element " << k;
                        }
                    }
                    ASSERT_EQ(posed.centres.size(), reference.centres.size()) << at;
                    for (std::size_t k = 0; k < posed.centres.size(); ++k) {
                        const double off = Distance(posed.centres[k], scene.Place(reference.centres[k]));
                        worst.centres = std::max(worst.centres, off);
                        EXPECT_LT(off, 1e-9) << at << ": centre " << k;
                    }
                    for (std::size_t k = 0; k < posed.curvatures.size(); ++k) {
                        const double off = std::fabs(posed.curvatures[k] - reference.curvatures[k]);
                        worst.curvature = std::max(worst.curvature, off);
                        EXPECT_LT(off, 1e-12) << at << ": curvature " << k;
                    }
                }
            }
        }
    }
    RecordProperty("steps", steps);
    RecordProperty("refusals", refusals);
    const auto figure = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3g", value);
        return std::string(text);
    };
    RecordProperty("largest_deviation_from_construction", figure(worst.fromConstruction));
    RecordProperty("largest_deviation_between_scenes", figure(worst.betweenScenes));
    RecordProperty("largest_centre_deviation", figure(worst.centres));
    RecordProperty("largest_curvature_deviation", figure(worst.curvature));
}

// Tug 101 (front end 3.7 m ahead of its rear axle, hitch 1.0 m behind it), tow-bar 118001 (4.5 m)
// and an airplane (tow coupling at its nose gear, 15.60 m ahead of the main gear on the 737-800,
// 12.64 m on the A320) on paths along +x of 1 to 8 m: the units beyond the path's end stand on its
// straight continuation. By hand, laid from the front facing -x: the tug's rear axle at 3.7, its
// hitch at 4.7, the tow-bar's end at 9.2, the main gear at 24.8 (737-800) or 21.84 (A320); every
// heading pi, no steering. Pushed back from the rear (the tow-bar's end on the path's start, facing
// +x): the tow-bar's front at 4.5, the tug's rear axle at 5.5. The same chains on 8 m of a 60 m arc
// run on along the arc's tangent at its end (the chord construction against the curve).
TEST_F(PointPathSteps, ChainsOnShortPathsStandOnTheirContinuation) {
    const struct {
        std::uint32_t airplane;
        double mainGear;  // m along x, by hand
    } airplanes[] = {{kB737, 24.8}, {kA320, 21.84}};
    for (const double length : {1.0, 3.0, 5.0, 8.0}) {
        std::vector<CQM2DPoint> path;
        for (double x = 0.0; x < length; x += 0.5) {
            path.emplace_back(x, 0.0);
        }
        path.emplace_back(length, 0.0);
        for (const auto& a : airplanes) {
            const std::string name = std::to_string(a.airplane) + " on " + std::to_string(length) + " m";
            CSODefDataTempCombination chain;
            for (const std::uint32_t id : {kTug, kTowbar, a.airplane}) {
                ASSERT_TRUE(chain.AddUnits(CVehHandle(id), 1)) << id;
            }
            CSODefCalcCombination combination(chain, 0);
            ASSERT_TRUE(combination.IsComplete()) << name;
            SPathFollowRequest request;
            request.path = &path;
            request.steeredPoint = CQM2DPoint(3.7, 0.0);
            request.location = CQM2DLocation(0.0, 0.0, kPi);
            ASSERT_TRUE(combination.FollowPointPath(request)) << name;
            EXPECT_EQ(request.outcome, EStepOutcome::kDone) << name;
            std::vector<CSODefCalcVehicle*> units;
            for (const auto& unit : combination.GetUnits()) {
                units.push_back(unit.get());
            }
            const SPosed posed = Posed(units);
            const double along[] = {3.7, 9.2, a.mainGear};
            for (std::size_t i = 0; i < 3; ++i) {
                // The library keeps the figures in single precision.
                EXPECT_NEAR(posed.units[i].point.x, along[i], 1e-6) << name << " " << posed.units[i].unit;
                EXPECT_NEAR(posed.units[i].point.y, 0.0, 1e-9) << name << " " << posed.units[i].unit;
                EXPECT_NEAR(Wrapped(posed.units[i].heading - kPi), 0.0, 1e-9)
                    << name << " " << posed.units[i].unit;
                EXPECT_EQ(posed.units[i].steering, 0.0) << name << " " << posed.units[i].unit;
            }
        }
        CSODefDataTempCombination pushback;
        ASSERT_TRUE(pushback.AddUnits(CVehHandle(kTug), 1));
        ASSERT_TRUE(pushback.AddUnits(CVehHandle(kTowbar), 1));
        CSODefCalcCombination combination(pushback, 0);
        SPathFollowRequest request;
        request.path = &path;
        request.location = CQM2DLocation(0.0, 0.0, 0.0);
        request.fromRear = true;
        ASSERT_TRUE(combination.FollowPointPath(request)) << length;
        std::vector<CSODefCalcVehicle*> units;
        for (const auto& unit : combination.GetUnits()) {
            units.push_back(unit.get());
        }
        const SPosed posed = Posed(units);
        EXPECT_NEAR(posed.units[0].point.x, 5.5, 1e-9) << length;
        EXPECT_NEAR(posed.units[1].point.x, 0.0, 1e-9) << length;
        EXPECT_NEAR(Wrapped(posed.units[0].heading), 0.0, 1e-9) << length;
        EXPECT_NEAR(Wrapped(posed.units[1].heading), 0.0, 1e-9) << length;
    }

    const CCurve arc("8 m of a 60 m arc", {{8.0, 1.0 / 60.0}, {0.02, 0.0}});
    const std::vector<CQM2DPoint> path = arc.Polyline();
    for (const auto& a : airplanes) {
        CSODefDataTempCombination chain;
        for (const std::uint32_t id : {kTug, kTowbar, a.airplane}) {
            ASSERT_TRUE(chain.AddUnits(CVehHandle(id), 1)) << id;
        }
        CSODefCalcCombination combination(chain, 0);
        SPathFollowRequest request;
        request.path = &path;
        request.steeredPoint = CQM2DPoint(3.7, 0.0);
        request.location = CQM2DLocation(0.0, 0.0, kPi);
        ASSERT_TRUE(combination.FollowPointPath(request)) << a.airplane;
        std::vector<CSODefCalcVehicle*> units;
        for (const auto& unit : combination.GetUnits()) {
            units.push_back(unit.get());
        }
        const SPosed posed = Posed(units);
        const std::vector<SExpected> expected = Construct(chain, EMode::kFromFront, arc, 0.0);
        ASSERT_EQ(expected.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(Distance(posed.units[i].point, expected[i].point), 0.0, 1e-4)
                << a.airplane << " " << i;
            EXPECT_NEAR(Wrapped(posed.units[i].heading - expected[i].heading), 0.0, 1e-4)
                << a.airplane << " " << i;
        }
    }
}

// The tug (wheelbase 2.6 m, front axle limit 35 degrees) docked by its front end (3.7 m ahead of its
// rear axle) heading -x, on paths its body cannot lie along with the front end heading so. By hand:
// a 60 m arc whose first leg runs along +y puts the rear axle 3.7 m up the path, the body heading
// about -y: the front end would have to turn 90 degrees to its right; on a 2 m arc along +x to the
// left the body lies on a chord 67.7 degrees off -x (asin(3.7 / 4)), its front axle would steer by
// atan(2.6 / 1.52) = 59.7 degrees to the right. Either way the front axle holds at 35 degrees on
// the side the path turns the tug, the centre 2.6 / tan 35 = 3.7132 m to its right, and the step
// says so; the same in a turned and moved scene.
TEST_F(PointPathSteps, ATugHoldsItsFrontAxleAtItsLimitOnTheSideThePathTurns) {
    const struct {
        const char* name;
        CCurve curve;
        double startHeading;  // the path's first leg, in the path's frame
    } cases[] = {
        {"60 m arc leaving along +y, bending left", CCurve("arc", {{40.0, 1.0 / 60.0}}), kPi / 2.0},
        {"60 m arc leaving along +y, bending right", CCurve("arc", {{40.0, -1.0 / 60.0}}), kPi / 2.0},
        {"2 m arc to the left", CCurve("arc", {{6.0, 1.0 / 2.0}}), 0.0},
    };
    CSODefDataTempCombination alone;
    ASSERT_TRUE(alone.AddUnits(CVehHandle(kTug), 1));
    const STugFigures tug = TugFigures(*alone.GetUnit(0));
    ASSERT_NEAR(tug.limit, 35.0 * kDeg, 1e-6);
    ASSERT_NEAR(tug.frontEnd, 3.7, 1e-6);
    for (const auto& c : cases) {
        for (const SScene& scene : {SScene{0.0, {0.0, 0.0}}, SScene{120.0, {40.0, -75.5}}}) {
            const std::string name =
                std::string(c.name) + ", scene turned by " + std::to_string(scene.degrees);
            std::vector<CQM2DPoint> path;
            for (const CQM2DPoint& p : c.curve.Polyline()) {
                path.push_back(scene.Place(Along(CQM2DPoint(0.0, 0.0), c.startHeading, p.x, p.y)));
            }
            const std::unique_ptr<CSODefCalcBase> calc = CreateCalc(*alone.GetUnit(0));
            auto* truck = dynamic_cast<CSODefCalcTruck*>(calc.get());
            ASSERT_NE(truck, nullptr);
            SPathFollowRequest request;
            request.path = &path;
            request.steeredPoint = CQM2DPoint(tug.frontEnd, 0.0);
            request.location = CQM2DLocation(scene.Place(CQM2DPoint(0.0, 0.0)), kPi + scene.Turn());
            ASSERT_TRUE(truck->FollowPointPath(request)) << name;
            EXPECT_EQ(request.outcome, EStepOutcome::kHeldAtLimit) << name;
            const STruckPose& pose = truck->GetTruckPose();
            EXPECT_NEAR(pose.centre.y, -2.6 / std::tan(35.0 * kDeg), 1e-5) << name;
            EXPECT_NEAR(pose.centre.y, -3.7132, 1e-4) << name;
            // The front end stands on the docking point, the rear axle on the path.
            const CPoint3D front = pose.body.TransformPoint(CPoint3D(tug.frontEnd, 0.0, 0.0));
            EXPECT_NEAR(front.x, request.path->front().x, 1e-9) << name;
            EXPECT_NEAR(front.y, request.path->front().y, 1e-9) << name;
            const CQM2DPoint rear(pose.body.GetTranslation().x, pose.body.GetTranslation().y);
            double nearest = 1e9;
            for (const CQM2DPoint& p : path) {
                nearest = std::min(nearest, Distance(p, rear));
            }
            EXPECT_LT(nearest, 0.02) << name;
            // Both front wheels steer to the right.
            for (const CMatrix3D& wheel : pose.frontWheels) {
                EXPECT_LT(Wrapped(wheel.GetAngleZ() - pose.body.GetAngleZ()), 0.0) << name;
            }
        }
    }
}

// Arrangement entries of the A320-200 that follow paths, written into the sample's sources and built
// by the library tool: its pushback (tug and 6 m tow-bar) docked by the tow-bar's end at the nose
// gear along 12 m of a 60 m arc ahead; the tug alone docked by its front end 30 m to the left of the
// nose, facing the airplane, along a straight path; and by its rear end 30 m to its right, along
// 20 m of a 40 m arc. Each stands its docking end on the docking point and its next point (the
// tow-bar's front, the tug's rear axle) on its path, the path taken from the docking frame.
void AddDockingPaths(Json::Value& root) {
    if (root["id"].asInt() != 1006) {
        return;
    }
    const auto point = [](double x, double y) {
        Json::Value p(Json::arrayValue);
        p.append(x);
        p.append(y);
        return p;
    };
    const auto arc = [&point](double radius, double length) {
        Json::Value points(Json::arrayValue);
        for (int i = 0; i * 0.5 <= length; ++i) {
            points.append(
                point(radius * std::sin(i * 0.5 / radius), radius * (1.0 - std::cos(i * 0.5 / radius))));
        }
        return points;
    };
    Json::Value& arrangement = root["service_arrangement"];
    for (Json::Value& entry : arrangement) {
        if (entry["key"].asInt() == 2401) {
            entry["points"] = arc(60.0, 12.0);
        }
    }
    Json::Value front(Json::objectValue);
    front["key"] = 2402;
    front["type"] = 1;
    front["units"].append(Json::Value(Json::objectValue));
    front["units"][0]["id"] = 101;
    front["x"] = 0.0;
    front["y"] = 30.0;
    front["heading_deg"] = -90.0;
    front["docking"] = "front";
    front["points"].append(point(0.0, 0.0));
    front["points"].append(point(10.0, 0.0));
    Json::Value rear = front;
    rear["key"] = 2403;
    rear["y"] = -30.0;
    rear["docking"] = "rear";
    rear["points"] = arc(-40.0, 20.0);
    arrangement.append(front);
    arrangement.append(rear);
}

class CDockingPathLibrary : public sample_testing::COpenSampleVariant {
public:
    CDockingPathLibrary() : COpenSampleVariant(AddDockingPaths) {}
};

class DockingPaths : public sample_testing::CSampleLibrarySuite<::testing::Test, CDockingPathLibrary> {
protected:
    void SetUp() override { ASSERT_TRUE(SampleLibrary().Open()) << SampleLibrary().Error(); }
};

// The least distance from the point to the entry's path, taken from the docking frame.
double OffPath(const SSODefServiceArrEntry& entry, const CQM2DPoint& p) {
    double nearest = 1e9;
    for (std::size_t i = 0; i + 1 < entry.points.size(); ++i) {
        const CPoint3D a =
            entry.location.GetMatrix().TransformPoint(CPoint3D(entry.points[i].x, entry.points[i].y, 0.0));
        const CPoint3D b = entry.location.GetMatrix().TransformPoint(
            CPoint3D(entry.points[i + 1].x, entry.points[i + 1].y, 0.0));
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return nearest;
}

CQM2DPoint At(const CMatrix3D& m, double x) {
    const CPoint3D p = m.TransformPoint(CPoint3D(x, 0.0, 0.0));
    return CQM2DPoint(p.x, p.y);
}

TEST_F(DockingPaths, FrontAndRearDockingStandTheVehicleOnItsDockingPoint) {
    const std::shared_ptr<CSODefDataBase> base = GetDataByHandle(CVehHandle(1006));
    const auto* data = dynamic_cast<const CSODefDataAirplane*>(base.get());
    ASSERT_NE(data, nullptr);
    CSODefCalcAirplane airplane(*data, 1);
    airplane.GetModifiableAirplaneAttributes()->m_gadgets.SetGroupShown(CSODefAttrGadgetList::kAllGroups,
                                                                        true);
    CSODefServiceLayout& layout = *airplane.GetServiceLayout();
    layout.PlaceVehicles(false);
    const CSODefServiceArr& arrangement = *layout.GetArrangement();

    // The pushback: the tow-bar's end on the docking point, its front on the path, the tug ahead.
    const SSODefServiceArrEntry& pushback = arrangement.FindEntry(2401);
    ASSERT_FALSE(pushback.points.empty());
    const SSODefPlacedVehicle* placed = layout.FindPlaced(2401);
    ASSERT_NE(placed, nullptr);
    ASSERT_NE(placed->calc, nullptr);
    EXPECT_EQ(placed->placement, EStepOutcome::kDone);
    const auto* chain = dynamic_cast<const CSODefCalcCombination*>(placed->calc.get());
    ASSERT_NE(chain, nullptr);
    const auto* towbar = dynamic_cast<const CSODefCalcTrailer*>(chain->GetUnits()[1].get());
    ASSERT_NE(towbar, nullptr);
    const CMatrix3D& bar = towbar->GetGroups().front().plan();
    const double length = towbar->GetTrailerData().GetFrontCoupling(0).x;
    EXPECT_NEAR(Distance(At(bar, 0.0), pushback.location.GetPoint()), 0.0, 1e-6);
    EXPECT_LT(OffPath(pushback, At(bar, length)), 1e-3);
    EXPECT_GT(std::fabs(Wrapped(bar.GetAngleZ() - pushback.location.heading)), 0.01);  // along the arc

    // The tug alone: its front end, or its rear end, on the docking point; its rear axle on the path.
    for (const std::int32_t key : {2402, 2403}) {
        const SSODefServiceArrEntry& entry = arrangement.FindEntry(key);
        const SSODefPlacedVehicle* tug = layout.FindPlaced(key);
        ASSERT_NE(tug, nullptr) << key;
        ASSERT_NE(tug->calc, nullptr) << key;
        EXPECT_EQ(tug->placement, EStepOutcome::kDone) << key;
        const auto* truck = dynamic_cast<const CSODefCalcTruck*>(tug->calc.get());
        ASSERT_NE(truck, nullptr) << key;
        const STugFigures figures = TugFigures(truck->GetData());
        const CMatrix3D& body = truck->GetTruckPose().body;
        const double end = entry.rearAttach ? figures.rearEnd : figures.frontEnd;
        EXPECT_NEAR(Distance(At(body, end), entry.location.GetPoint()), 0.0, 1e-6) << key;
        EXPECT_LT(OffPath(entry, At(body, 0.0)), 1e-3) << key;
    }
}

}  // namespace
