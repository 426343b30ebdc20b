#include "tools/zph-lib/vehicle_builder.h"

#include <cmath>
#include <numbers>

#include "tools/zph-lib/definition_builder.h"
#include "tools/zph-lib/drawing_elements.h"
#include "tools/zph-lib/gear_layout.h"

namespace {

constexpr double kVehicleNameHeight = 0.25;  // text height of the name in the plan details, m
constexpr int kGroupElements = 20;           // a trailer's axle group g numbers its elements 20 g + n
constexpr int kBodyElement = 1;
constexpr int kDimensionElement = 2;

float RadiansOf(double degrees) {
    return static_cast<float>(degrees * std::numbers::pi / 180.0);
}

SSODefPartItem PointItem(int code, double x) {
    SSODefPartItem item;
    item.x = static_cast<float>(x);
    item.codeBits = static_cast<std::uint16_t>(code);
    return item;
}

SSODefCoupling Coupling(double x, double z, double steeringLimit) {
    SSODefCoupling coupling;
    coupling.x = static_cast<float>(x);
    coupling.z = static_cast<float>(z);
    coupling.steeringLimit = static_cast<float>(steeringLimit);
    coupling.codeBits = kHitchCoupling;
    return coupling;
}

void AddBox(std::vector<SSODefDrawingPrim>& prims, double front, double rear, double halfWidth) {
    AddRectangle(prims, {rear, -halfWidth}, {front, halfWidth});
}

}  // namespace

std::vector<CPoint2D> DefaultTruckHalfOutline(const STruckSource& t) {
    return {{t.wheelbase + t.frontOverhang, t.width / 2}, {-t.rearOverhang, t.width / 2}};
}

std::vector<CPoint2D> TruckOutline(const STruckSource& t) {
    const std::vector<CPoint2D> half = t.planOutline.empty() ? DefaultTruckHalfOutline(t) : t.planOutline;
    std::vector<CPoint2D> outline = half;
    for (auto it = half.rbegin(); it != half.rend(); ++it) {
        outline.emplace_back(it->x, -it->y);
    }
    outline.push_back(outline.front());
    return outline;
}

bool BuildTruck(const STruckSource& t, const SLibrarySource& library, CSODefDataTruck& truck,
                std::string& error) {
    SetObjectHeader(truck.m_objectInfo, t.id, t.name, t.maker, object_flags::kHiddenInPane, t.source,
                    library);
    namespace b = truck_block;
    namespace x = truck_block_extra;
    truck.m_dimensions.SetFloat(b::kWheelbase, static_cast<float>(t.wheelbase));
    truck.m_dimensions.SetFloat(b::kMaxSteeringAngle, RadiansOf(t.maxSteeringAngle));
    truck.m_dimensions.SetFloat(b::kFrontOverhang, static_cast<float>(t.frontOverhang));
    truck.m_dimensions.SetFloat(b::kRearOverhang, static_cast<float>(t.rearOverhang));
    truck.m_dimensions.SetFloat(x::kHeight, static_cast<float>(t.height));
    truck.m_dimensions.SetFloat(x::kWidth, static_cast<float>(t.width));
    truck.m_wheelsA.sets.clear();
    truck.m_wheelsB.sets.clear();
    for (const SVehicleAxleSource& axle : t.axles) {
        (axle.steered ? truck.m_wheelsA : truck.m_wheelsB).sets.push_back(MakeWheelSet(axle.wheels));
        if (std::abs(axle.wheels.x - t.wheelbase) < 0.01) {
            truck.m_dimensions.SetFloat(x::kHalfFrontTrack, static_cast<float>(axle.wheels.track / 2));
        }
    }
    truck.m_partItems = {PointItem(SSODefPartItem::kFrontAttachment, t.wheelbase + t.frontOverhang),
                         PointItem(SSODefPartItem::kRearAttachment, -t.rearOverhang)};
    truck.m_rearCoupling = SSODefCoupling();
    if (t.hasRearCoupling) {
        truck.m_rearCoupling = Coupling(t.rearCouplingX, t.rearCouplingHeight, 0.0);
    }

    const double front = t.wheelbase + t.frontOverhang;
    SDrawingElement outline{kBodyElement, drawing_view::kOutline, {}};
    AddPolyline(outline.prims, TruckOutline(t));
    SDrawingElement fill{kBodyElement, drawing_view::kFill, outline.prims};
    SDrawingElement details{kBodyElement, drawing_view::kDetails, {}};
    for (const SVehicleAxleSource& axle : t.axles) {
        const double reach = axle.wheels.track / 2;
        details.prims.push_back(LinePrim({axle.wheels.x, reach}, {axle.wheels.x, -reach}));
    }
    details.prims.push_back(TextPrim({(front - t.rearOverhang) / 2, 0.0}, 0.0, kVehicleNameHeight, t.name));
    SDrawingElement box{kDimensionElement, drawing_view::kOutline, {}};
    AddBox(box.prims, front, -t.rearOverhang, t.width / 2);
    if (!FillDrawingStore(truck.m_drawings, {outline, fill, details, box}, t.height, error)) {
        error = "plan_outline_m: " + error;
        return false;
    }
    return true;
}

bool BuildTrailer(const STrailerSource& t, const SLibrarySource& library, CSODefDataTrailer& trailer,
                  std::string& error) {
    SetObjectHeader(trailer.m_objectInfo, t.id, t.name, t.maker, object_flags::kHiddenInPane, t.source,
                    library);
    trailer.m_trailerBlock.SetFloat(trailer_block_extra::kWidth, static_cast<float>(t.width));
    trailer.m_trailerBlock.SetFloat(trailer_block_extra::kHeight, static_cast<float>(t.height));
    trailer.m_axleGroups.clear();
    std::vector<SDrawingElement> elements;
    const double halfWidth = t.width / 2;
    for (std::size_t g = 0; g < t.groups.size(); ++g) {
        const STrailerGroupSource& source = t.groups[g];
        SSODefAxleGroup group;
        for (const SVehicleAxleSource& axle : source.axles) {
            (axle.steered ? group.wheelsB : group.wheelsA).sets.push_back(MakeWheelSet(axle.wheels));
        }
        group.frontCoupling = Coupling(source.frontCouplingX, 0.0, RadiansOf(source.steeringLimit));
        group.rearCoupling = Coupling(source.rearCouplingX, 0.0, 0.0);
        const bool hasBody = source.bodyFront != source.bodyRear;
        if (g == 0) {
            group.partItems.push_back(PointItem(SSODefPartItem::kFrontAttachment, source.frontCouplingX));
        }
        if (g + 1 == t.groups.size()) {
            group.partItems.push_back(
                PointItem(SSODefPartItem::kRearAttachment,
                          hasBody ? std::min(source.bodyRear, source.rearCouplingX) : source.rearCouplingX));
        }
        trailer.m_axleGroups.push_back(std::move(group));

        const int base = kGroupElements * static_cast<int>(g);
        SDrawingElement outline{base + kBodyElement, drawing_view::kOutline, {}};
        SDrawingElement details{base + kBodyElement, drawing_view::kDetails, {}};
        SDrawingElement box{base + kDimensionElement, drawing_view::kOutline, {}};
        const double bodyFront = hasBody ? source.bodyFront : 0.0;
        details.prims.push_back(LinePrim({source.frontCouplingX, 0.0}, {bodyFront, 0.0}));  // the drawbar
        for (const SVehicleAxleSource& axle : source.axles) {
            const double reach = axle.wheels.track / 2;
            details.prims.push_back(LinePrim({axle.wheels.x, reach}, {axle.wheels.x, -reach}));
        }
        if (hasBody) {
            AddBox(outline.prims, source.bodyFront, source.bodyRear, halfWidth);
            AddBox(box.prims, source.frontCouplingX, std::min(source.bodyRear, source.rearCouplingX),
                   halfWidth);
            details.prims.push_back(
                TextPrim({(source.bodyFront + source.bodyRear) / 2, 0.0}, 0.0, kVehicleNameHeight, t.name));
            elements.push_back({base + kBodyElement, drawing_view::kFill, outline.prims});
        } else {
            // A turntable axle without a body: its drawbar and axle are its outline.
            outline.prims = details.prims;
            AddBox(box.prims, source.frontCouplingX, source.rearCouplingX, halfWidth);
        }
        elements.push_back(std::move(outline));
        elements.push_back(std::move(details));
        elements.push_back(std::move(box));
    }
    if (!FillDrawingStore(trailer.m_drawings, elements, t.height, error)) {
        error = "groups: " + error;
        return false;
    }
    return true;
}

bool BuildCombination(const SCombinationSource& c, const SLibrarySource& library,
                      CSODefDataCombination& combination, std::string& error) {
    (void)error;  // every unit was checked against the library's vehicles by the source reader
    SetObjectHeader(combination.m_objectInfo, c.id, c.name, std::string(), object_flags::kHiddenInPane,
                    c.source, library);
    for (const SCombinationUnitSource& unit : c.units) {
        combination.AppendLibraryUnit(static_cast<std::uint32_t>(unit.id),
                                      static_cast<std::uint16_t>(unit.count));
    }
    return true;
}
