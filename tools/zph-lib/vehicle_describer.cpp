#include "tools/zph-lib/vehicle_describer.h"

#include <cmath>
#include <numbers>

#include "geometry/list_walk.h"
#include "tools/zph-lib/drawing_elements.h"
#include "tools/zph-lib/gear_layout.h"
#include "tools/zph-lib/source_writer.h"
#include "tools/zph-lib/vehicle_builder.h"
#include "tools/zph-lib/vehicle_source_reader.h"

namespace {

constexpr double kVehicleDegreesPerRadian = 180.0 / std::numbers::pi;
constexpr double kSame = 1e-3;  // single-precision storage

std::string VehicleSourceOf(const CSODefObjectInfo& info) {
    return info.Revisions.empty() ? std::string() : info.Revisions.front().Text;
}

void DescribeCommon(const CSODefObjectInfo& info, SGroundVehicleCommon& v) {
    v.id = static_cast<int>(info.Handle.GetId());
    v.maker = info.Title;
    v.name = info.Name;
    v.source = VehicleSourceOf(info);
}

bool DescribeAxles(const CSODefGearList& list, bool steered, std::vector<SVehicleAxleSource>& axles,
                   std::string& error) {
    for (const CSODefGearGroup& set : list.sets) {
        SVehicleAxleSource axle;
        axle.steered = steered;
        if (!DescribeWheelSet(set, axle.wheels, error)) {
            error = "axles[" + std::to_string(axles.size()) + "]: " + error;
            return false;
        }
        axles.push_back(axle);
    }
    return true;
}

// The starting points of the first half of a closed outline's lines: the left half it was made of.
std::vector<CPoint2D> HalfOutlineOf(const SSODefDrawingElem& element) {
    std::vector<CPoint2D> half;
    const CSODefDrawingPrimList& list = element.primitives;
    const std::size_t count = list.prims.size() / 2;
    if (count == 0) {
        return half;
    }
    CListWalk walk("HalfOutlineOf", "the primitives of a drawing element");
    for (int kind = list.Next(true);
         walk.Step(list.prims.size()) && kind != SSODefDrawingPrim::kNone && half.size() < count;
         kind = list.Next(false)) {
        half.emplace_back(list.GetStartX(), list.GetStartY());
    }
    return half;
}

bool SamePoints(const std::vector<CPoint2D>& a, const std::vector<CPoint2D>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::abs(a[i].x - b[i].x) > kSame || std::abs(a[i].y - b[i].y) > kSame) {
            return false;
        }
    }
    return true;
}

Json::Value AxleToJson(const SVehicleAxleSource& axle) {
    const SGearGroupSource& g = axle.wheels;
    Json::Value object(Json::objectValue);
    object["x"] = RoundedValue(g.x);
    if (g.track > 0.0) {
        object["track"] = RoundedValue(g.track);
    }
    if (g.wheelsAcross > 1) {
        object["wheels_across"] = g.wheelsAcross;
        object["wheel_spacing"] = RoundedValue(g.wheelSpacing);
    }
    object["tyre_m"].append(RoundedValue(g.tyreDiameter));
    object["tyre_m"].append(RoundedValue(g.tyreWidth));
    if (axle.steered) {
        object["steered"] = true;
    }
    return object;
}

void CommonToJson(const SGroundVehicleCommon& v, const char* kind, Json::Value& object) {
    object["kind"] = kind;
    object["id"] = v.id;
    object["maker"] = v.maker;
    object["name"] = v.name;
    object["source"] = v.source;
}

}  // namespace

Json::Value RoundedValue(double value) {
    const double rounded = std::round(value * 1e4) / 1e4;
    return Json::Value(rounded == 0.0 ? 0.0 : rounded);
}

bool DescribeTruck(const CSODefDataTruck& truck, STruckSource& t, std::string& error) {
    t = STruckSource();
    DescribeCommon(truck.m_objectInfo, t);
    namespace b = truck_block;
    t.wheelbase = truck.m_dimensions.GetFloat(b::kWheelbase);
    t.maxSteeringAngle = truck.m_dimensions.GetFloat(b::kMaxSteeringAngle) * kVehicleDegreesPerRadian;
    t.frontOverhang = truck.m_dimensions.GetFloat(b::kFrontOverhang);
    t.rearOverhang = truck.m_dimensions.GetFloat(b::kRearOverhang);
    t.height = truck.m_dimensions.GetFloat(truck_block_extra::kHeight);
    t.width = truck.m_dimensions.GetFloat(truck_block_extra::kWidth);
    // The source lists steered and fixed axles in any order; the library keeps them in two lists.
    std::vector<SVehicleAxleSource> steered;
    std::vector<SVehicleAxleSource> fixed;
    if (!DescribeAxles(truck.m_wheelsA, true, steered, error) ||
        !DescribeAxles(truck.m_wheelsB, false, fixed, error)) {
        return false;
    }
    t.axles = steered;
    t.axles.insert(t.axles.end(), fixed.begin(), fixed.end());
    if (truck.m_rearCoupling.GetCode() != 0) {
        t.hasRearCoupling = true;
        t.rearCouplingX = truck.m_rearCoupling.x;
        t.rearCouplingHeight = truck.m_rearCoupling.z;
    }
    const std::vector<CPoint2D> half = HalfOutlineOf(truck.m_drawings.Find(1, drawing_view::kOutline));
    if (!SamePoints(half, DefaultTruckHalfOutline(t))) {
        t.planOutline = half;
    }
    return true;
}

bool DescribeTrailer(const CSODefDataTrailer& trailer, STrailerSource& t, std::string& error) {
    t = STrailerSource();
    DescribeCommon(trailer.m_objectInfo, t);
    t.width = trailer.m_trailerBlock.GetFloat(trailer_block_extra::kWidth);
    t.height = trailer.m_trailerBlock.GetFloat(trailer_block_extra::kHeight);
    for (std::size_t g = 0; g < trailer.m_axleGroups.size(); ++g) {
        const SSODefAxleGroup& group = trailer.m_axleGroups[g];
        STrailerGroupSource source;
        source.frontCouplingX = group.frontCoupling.x;
        source.rearCouplingX = group.rearCoupling.x;
        source.steeringLimit = group.frontCoupling.steeringLimit * kVehicleDegreesPerRadian;
        if (!DescribeAxles(group.wheelsB, true, source.axles, error) ||
            !DescribeAxles(group.wheelsA, false, source.axles, error)) {
            error = "groups[" + std::to_string(g) + "]." + error;
            return false;
        }
        SBox2D body;
        if (trailer.m_drawings.Find(20 * static_cast<int>(g) + 1, drawing_view::kFill).GetExtent2D(body)) {
            source.bodyFront = body.maximum.x;
            source.bodyRear = body.minimum.x;
        }
        t.groups.push_back(std::move(source));
    }
    return true;
}

void DescribeCombination(const CSODefDataCombination& combination, SCombinationSource& c) {
    c = SCombinationSource();
    c.id = static_cast<int>(combination.m_objectInfo.Handle.GetId());
    c.name = combination.m_objectInfo.Name;
    c.source = VehicleSourceOf(combination.m_objectInfo);
    std::uint32_t id = 0;
    std::uint16_t count = 0;
    CListWalk walk("DescribeCombination", "the unit entries of a combination");
    for (bool first = true;
         walk.Step(combination.GetUnits().size()) && combination.GetNextUnit(first, id, count);
         first = false) {
        c.units.push_back({static_cast<int>(id), count});
    }
}

STowbarSource DescribeTowbar(int id) {
    STowbarSource t;
    t.id = id;
    DecodeTowbarId(id, t.length, t.barWidth);
    return t;
}

Json::Value TruckToJson(const STruckSource& t) {
    Json::Value object(Json::objectValue);
    CommonToJson(t, "truck", object);
    Json::Value& dims = object["dimensions_m"];
    dims["wheelbase"] = RoundedValue(t.wheelbase);
    dims["front_overhang"] = RoundedValue(t.frontOverhang);
    dims["rear_overhang"] = RoundedValue(t.rearOverhang);
    dims["width"] = RoundedValue(t.width);
    if (t.height > 0.0) {
        dims["height"] = RoundedValue(t.height);
    }
    if (t.maxSteeringAngle > 0.0) {
        object["steering_deg"]["max"] = RoundedValue(t.maxSteeringAngle);
    }
    for (const SVehicleAxleSource& axle : t.axles) {
        object["axles"].append(AxleToJson(axle));
    }
    if (t.hasRearCoupling) {
        object["rear_coupling"]["x"] = RoundedValue(t.rearCouplingX);
        object["rear_coupling"]["height"] = RoundedValue(t.rearCouplingHeight);
    }
    for (const CPoint2D& p : t.planOutline) {
        Json::Value point(Json::arrayValue);
        point.append(RoundedValue(p.x));
        point.append(RoundedValue(p.y));
        object["plan_outline_m"].append(point);
    }
    return object;
}

Json::Value TrailerToJson(const STrailerSource& t) {
    Json::Value object(Json::objectValue);
    CommonToJson(t, "trailer", object);
    object["dimensions_m"]["width"] = RoundedValue(t.width);
    if (t.height > 0.0) {
        object["dimensions_m"]["height"] = RoundedValue(t.height);
    }
    for (const STrailerGroupSource& g : t.groups) {
        Json::Value group(Json::objectValue);
        group["front_coupling_x"] = RoundedValue(g.frontCouplingX);
        group["rear_coupling_x"] = RoundedValue(g.rearCouplingX);
        if (g.steeringLimit > 0.0) {
            group["steering_limit_deg"] = RoundedValue(g.steeringLimit);
        }
        if (g.bodyFront != g.bodyRear) {
            group["body_m"].append(RoundedValue(g.bodyFront));
            group["body_m"].append(RoundedValue(g.bodyRear));
        }
        for (const SVehicleAxleSource& axle : g.axles) {
            group["axles"].append(AxleToJson(axle));
        }
        object["groups"].append(group);
    }
    return object;
}

Json::Value TowbarToJson(const STowbarSource& t) {
    Json::Value object(Json::objectValue);
    object["kind"] = "towbar";
    object["id"] = t.id;
    if (!t.maker.empty()) {
        object["maker"] = t.maker;
        object["name"] = t.name;
        object["source"] = t.source;
    }
    object["length_m"] = RoundedValue(t.length);
    object["bar_width_m"] = RoundedValue(t.barWidth);
    return object;
}

Json::Value CombinationToJson(const SCombinationSource& c) {
    Json::Value object(Json::objectValue);
    object["kind"] = "combination";
    object["id"] = c.id;
    object["name"] = c.name;
    object["source"] = c.source;
    object["units"] = UnitsToJson(c.units);
    return object;
}
