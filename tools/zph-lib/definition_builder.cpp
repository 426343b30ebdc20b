#include "tools/zph-lib/definition_builder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

#include "tools/zph-lib/aerodrome_classes.h"
#include "tools/zph-lib/aircraft_drawings.h"
#include "tools/zph-lib/airplane_planform.h"
#include "tools/zph-lib/gear_layout.h"
#include "tools/zph-lib/jet_blast_nesting.h"
#include "tools/zph-lib/source_reader.h"
#include "vehicles/library/aerodrome_codes.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::uint8_t kNewObjectChange = 3;  // revision item code: new object

float Radians(double degrees) {
    return static_cast<float>(degrees * kPi / 180.0);
}

template <class T>
void Put(std::uint8_t* bytes, std::size_t offset, T value) {
    std::memcpy(bytes + offset, &value, sizeof value);
}

SSODefRevision FirstRevision(const std::string& source, const SLibrarySource& library) {
    SSODefRevision revision;
    revision.Version = static_cast<std::uint32_t>(library.version);
    revision.Kind = kNewObjectChange;
    revision.Date = COleDateValue{OleDateOf(library.releaseDate), COleDateValue::kValid};
    SSODefRevisionItem item;
    item.Code1 = kNewObjectChange;
    item.Text1 = kNewObjectChangeKey;
    revision.Items.push_back(item);
    revision.Text = source;
    return revision;
}

// The int properties in ascending key order, leaving out absent (0) values; codes are kept as given
// (0 is class A / I / 1A and so a real value).
void SetIntProperties(CSODefDataBase& data, const SWeights& weights, int seats,
                      const std::vector<std::pair<std::uint16_t, int>>& codes) {
    data.m_intProperties.clear();
    const std::pair<std::uint16_t, int> figures[] = {{data_property::kMaxTakeOffWeight, weights.maxTakeOff},
                                                     {data_property::kMaxTaxiWeight, weights.maxTaxi},
                                                     {data_property::kMaxLandingWeight, weights.maxLanding},
                                                     {data_property::kMaxSeats, seats}};
    for (const auto& [key, value] : figures) {
        if (value > 0) {
            data.m_intProperties.emplace_back(key, value);
        }
    }
    for (const auto& [key, value] : codes) {
        data.m_intProperties.emplace_back(key, value);
    }
}

void SetDesignatorProperty(CSODefDataBase& data, const std::string& icao) {
    data.m_textProperties.clear();
    if (!icao.empty()) {
        data.m_textProperties.emplace_back(data_property::kIcaoDesignatorText, icao);
    }
}

// The code indexes after checking the published texts against the dimensions.
bool CheckCodes(const SAirplaneSource& a, std::vector<std::pair<std::uint16_t, int>>& codes,
                std::string& error) {
    const int letter = IcaoCodeLetterFromWingspan(a.wingspan);
    const int group = FaaDesignGroupFromDimensions(a.wingspan, std::max(a.tailHeight, a.tailHeightEmpty));
    if (letter < 0 || group < 0) {
        error = "dimensions_m: the airplane is larger than the largest aerodrome reference code";
        return false;
    }
    const struct {
        const char* field;
        const std::string& text;
        int regulation;
        int derived;
        std::uint16_t property;
    } published[] = {
        {"icao", a.codes.icao, regulation::kIcao, letter, data_property::kIcaoCodeLetter},
        {"easa", a.codes.easa, regulation::kEasa, letter, data_property::kEasaCodeLetter},
        {"faa_adg", a.codes.faaAdg, regulation::kFaa, group, data_property::kFaaAdg},
    };
    for (const auto& code : published) {
        const int index = ParseCodeLetter(code.text, code.regulation);
        if (index < 0) {
            error = std::string("published_codes.") + code.field + ": \"" + code.text +
                    "\" is no code of its regulation";
            return false;
        }
        if (index != code.derived) {
            error = std::string("published_codes.") + code.field + ": the published " + code.text +
                    " differs from " + CodeLetterText(code.derived, code.regulation) +
                    ", which the wingspan and tail height give";
            return false;
        }
        codes.emplace_back(code.property, index);
    }
    if (!a.codes.faaTdg.empty()) {
        const int tdg = ParseTaxiwayDesignGroup(a.codes.faaTdg);
        if (tdg < 0) {
            error = "published_codes.faa_tdg: \"" + a.codes.faaTdg + "\" is no taxiway design group";
            return false;
        }
        codes.emplace_back(data_property::kFaaTdg, tdg);
    }
    return true;
}

void SetMainBlock(const SAirplaneSource& a, const CAirplanePlanform& plan, CSODefDataAirplane& airplane) {
    namespace m = airplane_main;
    TFixedBlock<156>& block = airplane.m_mainBlock;
    block.SetFloat(m::kSteeringWheelbase, static_cast<float>(a.wheelbase));
    block.SetFloat(m::kMaxSteeringAngle, Radians(a.maxSteeringAngle));
    block.SetFloat(m::kNoseToMainGear, static_cast<float>(a.wheelbase));
    block.SetFloat(m::kSymmetricThrustSteering, Radians(a.symmetricThrustSteeringAngle));
    block.SetFloat(m::kValue28, 0.0f);  // the main gear reference stands at the frame's origin
    block.SetFloat(m::kHalfMainGearSpan, static_cast<float>(a.outerMainGearWheelSpan / 2));
    block.SetFloat(m::kValue44, static_cast<float>(plan.WingTipX()));
    block.SetFloat(m::kHalfWingspan, static_cast<float>(a.wingspan / 2));
    block.SetFloat(m::kNoseToMainGearCentre, static_cast<float>(plan.NoseX()));
    block.SetFloat(m::kOverallLength, static_cast<float>(a.overallLength));
    block.SetFloat(m::kCockpitToMainGear, static_cast<float>(a.cockpitToMainGear));

    namespace x = airplane_main_extra;
    block.SetFloat(x::kNoseGearHalfWheelSpan,
                   static_cast<float>(OuterWheelSpan({MakeWheelSet(a.gear[0])}) / 2));
    block.SetFloat(x::kTailEndX, static_cast<float>(plan.TailX()));
    block.SetByte(x::kExtraLayerFlags, 0);  // no extra plan layer (1, 2) is drawn

    // Engines: their count (also the reference selector), the first engine's inlet and half the
    // outer engine span as the reference point, one record {outer y, inner y, front x, rear x} each
    // and the inlet danger zone; their centre heights go to the second block.
    const std::vector<SEngineLayout>& engines = a.layout.engines;
    block.SetByte(x::kEngineCount, static_cast<std::uint8_t>(engines.size()));
    block.SetFloat(m::kRefPointX,
                   engines.empty() ? 0.0f : static_cast<float>(plan.EngineFrontX(engines.front())));
    block.SetFloat(m::kRefPointY, static_cast<float>(a.engineSpanOuter / 2));
    block.SetFloat(x::kEngineZoneRadius, static_cast<float>(a.engineInletZone.radius));
    block.SetFloat(x::kEngineZoneLength, static_cast<float>(a.engineInletZone.length));
    for (std::size_t i = 0; i < engines.size(); ++i) {
        const std::size_t at = x::kFirstEngine + x::kEngineRecordSize * i;
        block.SetFloat(at, static_cast<float>(engines[i].y + engines[i].diameter / 2));
        block.SetFloat(at + 4, static_cast<float>(engines[i].y - engines[i].diameter / 2));
        block.SetFloat(at + 8, static_cast<float>(plan.EngineFrontX(engines[i])));
        block.SetFloat(at + 12, static_cast<float>(plan.EngineRearX(engines[i])));
        airplane.m_secondBlock.SetFloat(airplane_second_extra::kEngineHeights + 4 * i,
                                        static_cast<float>(engines[i].centreHeight));
    }

    airplane.m_secondBlock.SetFloat(airplane_second::kTailHeightFull, static_cast<float>(a.tailHeight));
    airplane.m_secondBlock.SetFloat(airplane_second::kTailHeightEmpty, static_cast<float>(a.tailHeightEmpty));
    airplane.m_secondBlock.SetFloat(airplane_second_extra::kWingTipHeight1,
                                    static_cast<float>(a.wingTipHeights[0]));
    airplane.m_secondBlock.SetFloat(airplane_second_extra::kWingTipHeight2,
                                    static_cast<float>(a.wingTipHeights[1]));
}

// A towed airplane hangs on its tow-bar at the nose gear: the tow coupling stands on the centre line
// at the nose gear, at its axle's height, and turns no further than the nose gear steers.
void SetTowCoupling(const SAirplaneSource& a, CSODefDataAirplane& airplane) {
    SSODefCoupling coupling;
    coupling.x = static_cast<float>(a.wheelbase);
    coupling.z = static_cast<float>(a.gear.front().tyreDiameter / 2);
    coupling.steeringLimit = Radians(a.maxSteeringAngle);
    coupling.codeBits = kHitchCoupling;
    airplane.m_towCoupling = coupling;
}

void SetDoors(const SAirplaneSource& a, const CAirplanePlanform& plan, CSODefDataAirplane& airplane) {
    airplane.m_labelledItems.clear();
    for (const SDoorSource& door : a.doors) {
        SSODefLabelledItem item;
        std::uint8_t* bytes = item.bytes.data();
        Put(bytes, door_record::kNumber, static_cast<std::int32_t>(door.number));
        Put(bytes, door_record::kX, static_cast<float>(plan.FrameX(door.x)));
        Put(bytes, door_record::kY, static_cast<float>(door.y));
        Put(bytes, door_record::kHeading, static_cast<float>(door.y >= 0.0 ? kPi / 2 : -kPi / 2));
        Put(bytes, door_record::kSillMax, static_cast<float>(door.sillMax));
        Put(bytes, door_record::kSillMin, static_cast<float>(door.sillMin));
        Put(bytes, door_record::kWidth, static_cast<float>(door.width));
        Put(bytes, door_record::kHeight, static_cast<float>(door.height));
        item.text = door.name;
        airplane.m_labelledItems.push_back(item);
    }
}

void SetServicePoints(const SAirplaneSource& a, const CAirplanePlanform& plan, CSODefDataAirplane& airplane) {
    airplane.m_servicePoints.points.clear();
    for (const SServicePointSource& source : a.servicePoints) {
        SSODefServicePoint point;
        point.type = static_cast<std::uint16_t>(source.type);
        point.x = static_cast<float>(plan.FrameX(source.x));
        point.y = static_cast<float>(source.y);
        point.value12 = static_cast<float>(source.height);        // the pages' first height
        point.value16 = static_cast<float>(source.secondHeight);  // the pages' second height
        // Offset 20: the pages' label direction, never negative unless the point has none.
        point.height =
            source.labelDirection < 0.0 ? -1.0f : Radians(NormalisedDirection(source.labelDirection));
        airplane.m_servicePoints.points.push_back(point);
    }
}

void SetJetBlast(const SAirplaneSource& a, const CAirplanePlanform& plan, CSODefDataAirplane& airplane) {
    airplane.m_jetBlast.entries.clear();
    for (const SJetBlastSource& blast : a.jetBlast) {
        const int subType = JetBlastSubType(blast.speed);
        SSODefJetBlastEntry entry;
        entry.SetKey(static_cast<std::uint16_t>(blast.thrust | (subType << 4)));
        Put(entry.head.data(), jet_blast_head::kElementId,
            static_cast<std::uint16_t>(JetBlastElementId(blast.thrust, subType)));
        Put(entry.head.data(), jet_blast_head::kFarEndX,
            static_cast<float>(plan.TailX() - blast.impactLength));
        Put(entry.head.data(), jet_blast_head::kHalfWidth, static_cast<float>(blast.halfWidth));
        entry.distances = {static_cast<float>(blast.impactLength)};
        // The contour's corner points in the frame, for readers that want points, not the drawing.
        for (const SContourStep& step : JetBlastContour(a, blast)) {
            entry.contour.emplace_back(static_cast<float>(plan.TailX() - step.to.x),
                                       static_cast<float>(step.to.y));
        }
        airplane.m_jetBlast.entries.push_back(entry);
    }
}

void SetServiceArrangement(const SAirplaneSource& a, const CAirplanePlanform& plan,
                           CSODefDataAirplane& airplane) {
    CSODefServiceArr& arrangement = airplane.m_serviceArr;
    arrangement.entries.clear();
    for (const SServiceArrangementEntrySource& source : a.serviceArrangement) {
        SSODefServiceArrEntry entry;
        entry.objectId = source.key;
        entry.serviceType = source.type;
        const double heading = source.heading * kPi / 180.0 - (source.rearDocking ? 0.0 : kFrontDockingTurn);
        entry.location = CQM2DLocation(plan.FrameX(source.x), source.y, WrapToPi(heading));
        entry.rearAttach = source.rearDocking;
        for (std::size_t i = 0; i < source.units.size(); ++i) {
            entry.objectIds.push_back(CVehHandle(static_cast<std::uint32_t>(source.units[i].id)));
            if (i > 0) {
                entry.bytes.push_back(static_cast<std::uint8_t>(source.units[i].count));
            }
        }
        entry.text = source.label;
        for (const CPoint2D& point : source.points) {
            entry.points.emplace_back(point.x, point.y);
        }
        for (const double degrees : source.angles) {
            entry.angles.emplace_back(degrees * kPi / 180.0);
        }
        arrangement.entries.push_back(std::move(entry));
    }
}

bool SetDrawings(CSODefDataBase& data, const std::vector<SDrawingElement>& elements, double topZ,
                 std::string& error) {
    if (!FillDrawingStore(data.m_drawings, elements, topZ, error)) {
        error = "layout: " + error;
        return false;
    }
    return true;
}

}  // namespace

void SetObjectHeader(CSODefObjectInfo& info, int id, const std::string& name, const std::string& title,
                     std::uint64_t flags, const std::string& source, const SLibrarySource& library) {
    info.Handle = CVehHandle(static_cast<std::uint32_t>(id));
    info.Name = name;
    info.Title = title;
    info.Flags = flags;
    info.Revisions = {FirstRevision(source, library)};
}

double OleDateOf(const std::string& date) {
    using namespace std::chrono;
    const year_month_day day{year{std::stoi(date.substr(0, 4))},
                             month{static_cast<unsigned>(std::stoi(date.substr(5, 2)))},
                             std::chrono::day{static_cast<unsigned>(std::stoi(date.substr(8, 2)))}};
    const year_month_day epoch{year{1899}, month{12}, std::chrono::day{30}};
    return static_cast<double>((sys_days(day) - sys_days(epoch)).count());
}

bool BuildAirplane(const SAirplaneSource& a, const SLibrarySource& library, CSODefDataAirplane& airplane,
                   std::string& error) {
    std::vector<std::pair<std::uint16_t, int>> codes;
    if (!CheckCodes(a, codes, error)) {
        return false;
    }
    airplane.m_wheelSets.sets.clear();
    for (const SGearGroupSource& group : a.gear) {
        airplane.m_wheelSets.sets.push_back(MakeWheelSet(group));
    }
    const std::vector<CSODefGearGroup> mainGroups(airplane.m_wheelSets.sets.begin() + 1,
                                                  airplane.m_wheelSets.sets.end());
    const double span = OuterWheelSpan(mainGroups);
    if (std::abs(span - a.outerMainGearWheelSpan) > kWheelSpanTolerance) {
        error = "dimensions_m.outer_main_gear_wheel_span: " + std::to_string(a.outerMainGearWheelSpan) +
                " m differs from the " + std::to_string(span) + " m of the main gear's tyres";
        return false;
    }

    SetObjectHeader(
        airplane.m_objectInfo, a.id, a.name, a.series,
        object_flags::kAirplane | built_object_flags::kHasSideElevation | built_object_flags::kHasElevations,
        a.source, library);
    SetIntProperties(airplane, a.weights, a.maxSeats, codes);
    SetDesignatorProperty(airplane, a.designators.icao);
    airplane.m_icaoDesignator = a.designators.icao;
    airplane.m_iataTypeCode = a.designators.iata;
    airplane.m_wakeCategory = a.designators.wake;

    for (std::size_t i = 0; i < a.jetBlast.size(); ++i) {
        if (JetBlastContour(a, a.jetBlast[i]).empty()) {
            error = "jet_blast[" + std::to_string(i) +
                    "].half_width: the contour would be wider than it is long from the rearmost exhaust";
            return false;
        }
    }
    if (std::string crossing = WhyJetBlastContoursCross(a); !crossing.empty()) {
        error = std::move(crossing);
        return false;
    }
    const CAirplanePlanform plan(a);
    SetMainBlock(a, plan, airplane);
    SetTowCoupling(a, airplane);
    SetDoors(a, plan, airplane);
    SetServicePoints(a, plan, airplane);
    SetJetBlast(a, plan, airplane);
    SetServiceArrangement(a, plan, airplane);
    return SetDrawings(airplane, DrawAirplane(a), a.tailHeight, error);
}

bool BuildHelicopter(const SHelicopterSource& h, const SLibrarySource& library,
                     CSODefDataHelicopter& helicopter, std::string& error) {
    SetObjectHeader(helicopter.m_objectInfo, h.id, h.name, h.maker, object_flags::kHelicopter, h.source,
                    library);
    SetIntProperties(helicopter, h.weights, h.maxSeats, {});
    SetDesignatorProperty(helicopter, h.designators.icao);

    namespace b = helicopter_block;
    helicopter.m_wheelSets.sets.clear();
    if (h.OnWheels()) {
        helicopter.m_wheelSets.sets = {MakeWheelSet(h.gear[0]), MakeWheelSet(h.gear[1])};
        helicopter.m_block.SetFloat(b::kWheelbase, static_cast<float>(std::abs(h.gear[0].x)));
        helicopter.m_block.SetFloat(b::kMaxSteeringAngle, Radians(h.maxSteeringAngle));
        helicopter.m_block.SetFloat(b::kOnWheels, static_cast<float>(h.gear[0].x));  // the steered wheels' x
    }
    helicopter.m_block.SetFloat(b::kOverallLength, static_cast<float>(h.overallLength));
    helicopter.m_block.SetFloat(b::kRotorDiameter, static_cast<float>(h.rotorDiameter));
    helicopter.m_block.SetFloat(b::kSkidLength, static_cast<float>(h.skidLength));
    helicopter.m_block.SetFloat(b::kSkidWidth, static_cast<float>(h.skidWidth));
    helicopter.m_block.SetFloat(helicopter_block_extra::kRotorX, static_cast<float>(h.layout.rotorX));
    helicopter.m_block.SetFloat(helicopter_block_extra::kSecondRotorX,
                                0.0f);  // the sample's have one main rotor
    helicopter.m_block.SetFloat(helicopter_block_extra::kSkidCentreX, static_cast<float>(h.layout.skidX));
    return SetDrawings(helicopter, DrawHelicopter(h), 0.0, error);
}
