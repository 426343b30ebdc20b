// Small ground vehicles for the tests of the truck, trailer, tow-bar and combination calculations,
// built with the library classes: trucks with chosen axle lists, trailers of one to three axle
// groups with chosen couplings and steering, ground profiles for the side-view step, and the
// combination units served through a test library source.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/matrix3d.h"
#include "geometry/path_segment.h"
#include "geometry/radius_segments.h"
#include "vehicles/library/axle_group_steering.h"
#include "vehicles/library/data_combination.h"
#include "vehicles/library/data_towbar.h"
#include "vehicles/library/data_trailer.h"
#include "vehicles/library/data_truck.h"
#include "vehicles/library/testing/steering_record.h"

namespace ground_fixture {

constexpr double kStraight = 9999999999.0;

// One wheel set at (x, y) with one tyre of the diameter: its axle line's radius is half of it.
inline CSODefGearGroup WheelSet(double x, double y, double diameter = 1.0, double width = 0.3) {
    CSODefGearGroup set;
    set.x = static_cast<float>(x);
    set.y = static_cast<float>(y);
    SSODefWheel tyre;
    tyre.flags = 1;
    tyre.length = static_cast<float>(diameter);
    tyre.width = static_cast<float>(width);
    set.wheels.push_back(tyre);
    return set;
}

inline SSODefCoupling Coupling(double x, double y, double z, int code, double pivotX = -1.0,
                               double pitch = 0.0, double deviceValue = -1.0) {
    SSODefCoupling coupling;
    coupling.x = static_cast<float>(x);
    coupling.y = static_cast<float>(y);
    coupling.z = static_cast<float>(z);
    coupling.value12 = static_cast<float>(pivotX);
    coupling.value16 = static_cast<float>(pitch);
    coupling.codeBits = static_cast<std::uint16_t>(code);
    coupling.extraDrawing = static_cast<float>(deviceValue);
    return coupling;
}

// A truck of the wheelbase whose lists hold the given sets (list 1 steered front, list 2 fixed,
// list 3 steered rear); its rear coupling (the hitch) lies at x, 0, z.
inline std::unique_ptr<CSODefDataTruck> MakeTruck(double wheelbase, std::vector<CSODefGearGroup> front,
                                                  std::vector<CSODefGearGroup> fixed,
                                                  std::vector<CSODefGearGroup> rearSteered = {},
                                                  SSODefCoupling hitch = Coupling(-1.0, 0.0, 0.6, 1)) {
    auto truck = std::make_unique<CSODefDataTruck>();
    truck->m_dimensions.SetFloat(truck_block::kWheelbase, static_cast<float>(wheelbase));
    truck->m_wheelsA.sets = std::move(front);
    truck->m_wheelsB.sets = std::move(fixed);
    truck->m_wheelsC.sets = std::move(rearSteered);
    truck->m_rearCoupling = hitch;
    return truck;
}

// The two-axle truck most tests use: front axle at 4.0 (steered, wheels at y +-1), rear at 0.0,
// tyres of diameter 1.0 (radius 0.5).
inline std::unique_ptr<CSODefDataTruck> MakeTwoAxleTruck(SSODefCoupling hitch = Coupling(-1.0, 0.0, 0.6, 1)) {
    return MakeTruck(4.0, {WheelSet(4.0, 1.0), WheelSet(4.0, -1.0)},
                     {WheelSet(0.0, 1.0), WheelSet(0.0, -1.0)}, {}, hitch);
}

struct SGroupSpec {
    SSODefCoupling front;
    SSODefCoupling rear;
    std::vector<CSODefGearGroup> fixed;    // list A
    std::vector<CSODefGearGroup> steered;  // list B
    SAxleGroupSteering steering;
};

inline std::unique_ptr<CSODefDataTrailer> MakeTrailer(const std::vector<SGroupSpec>& groups) {
    auto trailer = std::make_unique<CSODefDataTrailer>();
    for (const SGroupSpec& spec : groups) {
        SSODefAxleGroup group;
        group.frontCoupling = spec.front;
        group.rearCoupling = spec.rear;
        group.wheelsA.sets = spec.fixed;
        group.wheelsB.sets = spec.steered;
        group.partRecord = SteeringPartRecord(spec.steering);
        trailer->m_axleGroups.push_back(group);
    }
    return trailer;
}

// A drawbar trailer: group 0 is the drawbar with its turntable axle at x 0 (eye at x 3, pivot at
// x 0.5, height 0.5; rear coupling at x 0), group 1 the body with its axle 4 behind its front
// coupling and a rear hitch of the given code at x -5.5, height 0.5.
inline std::unique_ptr<CSODefDataTrailer> MakeDrawbarTrailer(int rearCode = 1) {
    SGroupSpec drawbar{Coupling(3.0, 0.0, 0.5, 1, 0.5, 0.2),
                       Coupling(0.0, 0.0, 0.5, 1),
                       {WheelSet(0.0, 0.8), WheelSet(0.0, -0.8)},
                       {},
                       {}};
    SGroupSpec body{Coupling(0.0, 0.0, 0.5, 1),
                    Coupling(-5.5, 0.0, 0.5, rearCode),
                    {WheelSet(-4.0, 0.8), WheelSet(-4.0, -0.8)},
                    {},
                    {}};
    return MakeTrailer({drawbar, body});
}

// The tow-bar of 4.0 m and 0.10 m that the handle 100000 + 4 x 4000 + 1 names.
inline std::unique_ptr<CSODefDataTowbar> MakeTowbar() {
    return std::make_unique<CSODefDataTowbar>(CVehHandle(100000 + 4 * 4000 + 1));
}

// A ground profile: straight segments through the points, in order.
class CProfile {
public:
    explicit CProfile(const std::vector<CQM2DPoint>& points) {
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            SPathSegment segment;
            segment.InitLine(points[i], points[i + 1]);
            m_segments.push_back(segment);
        }
        m_calc = std::make_unique<CRadiusSegmentsCalc>(m_segments);
    }
    CRadiusSegmentsCalc* Get() { return m_calc.get(); }

private:
    std::vector<SPathSegment> m_segments;
    std::unique_ptr<CRadiusSegmentsCalc> m_calc;
};

inline CMatrix3D Translation(double x, double y, double z) {
    CMatrix3D matrix;
    matrix.Translate(x, y, z);
    return matrix;
}

}  // namespace ground_fixture
