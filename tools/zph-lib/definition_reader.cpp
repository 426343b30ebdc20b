/*
 * Turns a built airplane or helicopter object back into its readable source form, reversing the
 * builder's conversions. Frame x values measured forward of the main gear become distances back
 * from the nose (noseX minus x), and stored radians become degrees. Gear sets, doors, service
 * points, jet-blast entries and arrangement entries are each rebuilt from their stored records. A
 * jet-blast contour that matches the tool's default strip within 1 mm is dropped, so the source
 * again leaves it out. DateTextOf formats a stored day count as YYYY-MM-DD text.
 */
#include "tools/zph-lib/definition_reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "geometry/list_walk.h"
#include "tools/zph-lib/aerodrome_classes.h"
#include "tools/zph-lib/aircraft_drawings.h"
#include "tools/zph-lib/definition_builder.h"
#include "tools/zph-lib/gear_layout.h"
#include "tools/zph-lib/source_reader.h"
#include "vehicles/library/aerodrome_codes.h"

namespace {

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Reads a T at a byte offset with memcpy, so the offset need not be aligned; the caller must keep
// offset plus sizeof(T) inside the buffer.
template <class T>
T Get(const std::uint8_t* bytes, std::size_t offset) {
    T value{};
    std::memcpy(&value, bytes + offset, sizeof value);
    return value;
}

std::string SourceOf(const CSODefObjectInfo& info) {
    // The source document is the text of the first revision; an object without revisions gives an
    // empty source.
    return info.Revisions.empty() ? std::string() : info.Revisions.front().Text;
}

SWeights WeightsOf(const CSODefDataBase& data) {
    // A weight the object lacks reads as 0.
    return {data.GetIntProperty(data_property::kMaxTakeOffWeight, 0),
            data.GetIntProperty(data_property::kMaxTaxiWeight, 0),
            data.GetIntProperty(data_property::kMaxLandingWeight, 0)};
}

bool DescribeGear(const CSODefGearList& list, std::vector<SGearGroupSource>& gear, std::string& error) {
    gear.clear();
    for (const CSODefGearGroup& set : list.sets) {
        SGearGroupSource group;
        if (!DescribeWheelSet(set, group, error)) {
            // gear.size() is the index of the failing set, because each earlier set has already
            // been pushed, so the error reads for example "gear[2]: ...".
            error = "gear[" + std::to_string(gear.size()) + "]: " + error;
            return false;
        }
        gear.push_back(group);
    }
    return true;
}

// The frame x where the contours start: the rearmost engine exhaust, or the tail without engines.
double JetBlastStartOf(const CSODefDataAirplane& airplane, double tailX) {
    namespace x = airplane_main_extra;
    const int engines = airplane.m_mainBlock.GetByte(x::kEngineCount);
    // With no engines, the contours start at the tail.
    double start = tailX;
    // At most three engine records are read, however large the stored count byte is.
    for (int i = 0; i < engines && i < 3; ++i) {
        const double rear = airplane.m_mainBlock.GetFloat(
            x::kFirstEngine + x::kEngineRecordSize * static_cast<std::size_t>(i) + 12);
        // Frame x grows forward, so the smallest rear x is the rearmost exhaust.
        start = i == 0 ? rear : std::min(start, rear);
    }
    return start;
}

// The outermost engine's outer edge, as the drawn contours start.
double JetBlastStartHalfWidthOf(const CSODefDataAirplane& airplane) {
    namespace x = airplane_main_extra;
    const int engines = airplane.m_mainBlock.GetByte(x::kEngineCount);
    double outer = kJetBlastTailHalfWidth;
    for (int i = 0; i < engines && i < 3; ++i) {
        const double y = airplane.m_mainBlock.GetFloat(x::kFirstEngine +
                                                       x::kEngineRecordSize * static_cast<std::size_t>(i));
        // The largest outer y among the engines; kJetBlastTailHalfWidth is kept only when there
        // are no engines.
        outer = i == 0 ? y : std::max(outer, y);
    }
    return outer;
}

// A stored contour drawing back as steps in (behind the tail, lateral) coordinates.
std::vector<SContourStep> ContourOf(const SSODefDrawingElem& element, double tailX) {
    std::vector<SContourStep> steps;
    // Maps frame x to distance behind the tail, tailX - x; for example, with tailX = -20, a point
    // at x = -30 becomes 10.
    const auto local = [tailX](double x, double y) { return CPoint2D(tailX - x, y); };
    const CSODefDrawingPrimList& list = element.primitives;
    if (list.prims.empty()) {
        return steps;
    }
    CListWalk walk("ContourOf", "the primitives of a drawing element");
    // The loop ends when Next returns kNone or when the walk's Step check, given the primitive
    // count, fails.
    for (int kind = list.Next(true); walk.Step(list.prims.size()) && kind != SSODefDrawingPrim::kNone;
         kind = list.Next(false)) {
        SContourStep step;
        if (kind == SSODefDrawingPrim::kLine) {
            step.to = local(list.GetEndX(), list.GetEndY());
        } else if (kind == SSODefDrawingPrim::kArc3Points) {
            step.arc = true;
            step.through = local(list.GetMidX(), list.GetMidY());
            step.to = local(list.GetEndX(), list.GetEndY());
        } else {
            // Only lines and three-point arcs become steps; any other primitive is skipped.
            continue;
        }
        // Before the first kept step, its start point is pushed as a plain step, so the contour
        // opens with the point it leaves from.
        if (steps.empty()) {
            SContourStep start;
            start.to = local(list.GetStartX(), list.GetStartY());
            steps.push_back(start);
        }
        steps.push_back(step);
    }
    return steps;
}

bool SamePoint(const CPoint2D& a, const CPoint2D& b) {
    constexpr double kSame = 1e-3;  // single-precision storage of the frame coordinates
    return std::abs(a.x - b.x) < kSame && std::abs(a.y - b.y) < kSame;
}

// Compares step by step: the arc flags and end points must match, and through points are compared
// only for arcs.
bool SameContour(const std::vector<SContourStep>& a, const std::vector<SContourStep>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].arc != b[i].arc || !SamePoint(a[i].to, b[i].to) ||
            (a[i].arc && !SamePoint(a[i].through, b[i].through))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string DateTextOf(double oleDate) {
    using namespace std::chrono;
    constexpr double kLatestDay = 2958465.0;  // 31 December 9999
    // Rejects NaN, infinite, negative or out-of-range day counts and returns empty text for them.
    if (!std::isfinite(oleDate) || oleDate < 0.0 || oleDate > kLatestDay) {
        return {};  // a date from a library is outside input
    }
    const year_month_day epoch{year{1899}, month{12}, day{30}};
    // The fractional time of day is floored away; for example, 2.75 gives 1900-01-01.
    const year_month_day date{sys_days(epoch) + days(static_cast<int>(std::floor(oleDate)))};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

bool DescribeAirplane(const CSODefDataAirplane& airplane, const std::string& maker, SAirplaneSource& a,
                      std::string& error) {
    namespace m = airplane_main;
    const CSODefObjectInfo& info = airplane.m_objectInfo;
    const TFixedBlock<156>& block = airplane.m_mainBlock;
    // Resets the output so no field from an earlier call survives.
    a = SAirplaneSource();
    a.id = static_cast<int>(info.Handle.GetId());
    a.maker = maker;
    a.series = info.Title;
    a.name = info.Name;
    a.source = SourceOf(info);
    a.designators = {airplane.m_icaoDesignator, airplane.m_iataTypeCode, airplane.m_wakeCategory};
    a.codes.icao = CodeLetterText(airplane.GetIcaoCat(), regulation::kIcao);
    a.codes.easa = CodeLetterText(airplane.GetEasaCat(), regulation::kEasa);
    a.codes.faaAdg = CodeLetterText(airplane.GetFaaAdg(), regulation::kFaa);
    // The taxiway design group is written only when the object holds that property; otherwise it
    // stays at its default.
    if (airplane.HasIntProperty(data_property::kFaaTdg)) {
        a.codes.faaTdg = TaxiwayDesignGroupText(airplane.GetFaaTdg());
    }
    a.weights = WeightsOf(airplane);
    a.maxSeats = airplane.GetIntProperty(data_property::kMaxSeats, 0);

    const double noseX = block.GetFloat(m::kNoseToMainGearCentre);
    a.overallLength = block.GetFloat(m::kOverallLength);
    // The block stores half the wingspan.
    a.wingspan = 2.0 * block.GetFloat(m::kHalfWingspan);
    a.tailHeight = airplane.m_secondBlock.GetFloat(airplane_second::kTailHeightFull);
    a.tailHeightEmpty = airplane.m_secondBlock.GetFloat(airplane_second::kTailHeightEmpty);
    // The double{} makes the subtraction run in double rather than float.
    a.wheelbase = double{block.GetFloat(m::kNoseToMainGear)} - block.GetFloat(m::kValue28);
    a.noseToNoseGear = noseX - block.GetFloat(m::kNoseToMainGear);
    a.outerMainGearWheelSpan = GetOuterMainGearWheelSpan(airplane);
    a.cockpitToMainGear = block.GetFloat(m::kCockpitToMainGear);
    a.engineSpanOuter = 2.0 * block.GetFloat(m::kRefPointY);
    // Stored in radians; for example, 1.2217 rad gives 70 degrees.
    a.maxSteeringAngle = block.GetFloat(m::kMaxSteeringAngle) * kDegreesPerRadian;
    a.symmetricThrustSteeringAngle = block.GetFloat(m::kSymmetricThrustSteering) * kDegreesPerRadian;

    if (!DescribeGear(airplane.m_wheelSets, a.gear, error)) {
        return false;
    }

    for (const SSODefLabelledItem& item : airplane.m_labelledItems) {
        const std::uint8_t* bytes = item.bytes.data();
        SDoorSource door;
        door.number = Get<std::int32_t>(bytes, door_record::kNumber);
        door.name = item.text;
        // The door record's x is measured forward of the main gear, so subtracting it from noseX
        // gives its distance back from the nose.
        door.x = noseX - Get<float>(bytes, door_record::kX);
        door.y = Get<float>(bytes, door_record::kY);
        door.width = Get<float>(bytes, door_record::kWidth);
        door.height = Get<float>(bytes, door_record::kHeight);
        door.sillMin = Get<float>(bytes, door_record::kSillMin);
        door.sillMax = Get<float>(bytes, door_record::kSillMax);
        a.doors.push_back(door);
    }
    for (const SSODefServicePoint& point : airplane.m_servicePoints.points) {
        // A negative stored value means the point has no label direction; any other value is
        // converted to degrees and normalised.
        const double direction =
            point.height < 0.0f ? kNoLabelDirection : NormalisedDirection(point.height * kDegreesPerRadian);
        a.servicePoints.push_back(
            {point.type, noseX - point.x, point.y, point.value12, point.value16, direction});
    }
    const std::vector<double>& speeds = JetBlastSpeeds();
    const double tailX = noseX - a.overallLength;
    const double startBehindTail = tailX - JetBlastStartOf(airplane, tailX);
    const double startHalfWidth = JetBlastStartHalfWidthOf(airplane);
    for (const SSODefJetBlastEntry& entry : airplane.m_jetBlast.entries) {
        const auto subType = static_cast<std::size_t>(entry.GetSubIndex());
        // The sub index selects the contour speed from JetBlastSpeeds(), and the first distance is
        // the impact length; an entry lacking either cannot be described.
        if (subType >= speeds.size() || entry.distances.empty()) {
            error = "jet_blast: an entry without contour speed or impact length";
            return false;
        }
        SJetBlastSource blast;
        blast.thrust = entry.GetSetting();
        blast.speed = speeds[subType];
        blast.impactLength = entry.distances.front();
        blast.halfWidth = entry.GetHeadFloat(jet_blast_head::kHalfWidth);
        const int element = Get<std::uint16_t>(entry.head.data(), jet_blast_head::kElementId);
        blast.contour = ContourOf(airplane.m_drawings.Find(element, drawing_view::kOutline), tailX);
        // The default strip is rebuilt from the same start, start half width, impact length and
        // half width, so only a contour that differs from it is kept.
        if (SameContour(blast.contour, DefaultJetBlastContour(startBehindTail, startHalfWidth,
                                                              blast.impactLength, blast.halfWidth))) {
            blast.contour.clear();  // the tool's own strip: the source left it out
        }
        a.jetBlast.push_back(blast);
    }

    const CSODefServiceArr& arrangement = airplane.m_serviceArr;
    for (const SSODefServiceArrEntry& entry : arrangement.entries) {
        SServiceArrangementEntrySource source;
        source.key = entry.objectId;
        source.type = entry.serviceType;
        source.rearDocking = entry.rearAttach;
        source.x = noseX - entry.location.x;
        source.y = entry.location.y;
        // Undoes the builder's half turn for front docking; a rear-docking heading is kept as
        // stored. The sum is wrapped to [-pi, pi] before it is converted to degrees.
        const double heading = entry.location.heading + (entry.rearAttach ? 0.0 : kFrontDockingTurn);
        source.heading = WrapToPi(heading) * kDegreesPerRadian;
        for (std::size_t i = 0; i < entry.objectIds.size(); ++i) {
            // The first unit always counts 1, and unit i takes bytes[i-1]; with three ids and
            // bytes {2, 4} the counts are 1, 2 and 4, and a unit past the end of bytes counts 1.
            const int count = i == 0 || i > entry.bytes.size() ? 1 : entry.bytes[i - 1];
            source.units.push_back({static_cast<int>(entry.objectIds[i].GetId()), count});
        }
        source.label = entry.text;
        for (const CQM2DPoint& point : entry.points) {
            source.points.emplace_back(point.x, point.y);
        }
        for (const CQMDiffAngle& angle : entry.angles) {
            source.angles.push_back(angle.GetValue() * kDegreesPerRadian);
        }
        a.serviceArrangement.push_back(source);
    }

    namespace x = airplane_main_extra;
    // The engine inlet danger zone as its radius and its length back along the engine.
    a.engineInletZone = {block.GetFloat(x::kEngineZoneRadius), block.GetFloat(x::kEngineZoneLength)};
    a.wingTipHeights[0] = airplane.m_secondBlock.GetFloat(airplane_second_extra::kWingTipHeight1);
    a.wingTipHeights[1] = airplane.m_secondBlock.GetFloat(airplane_second_extra::kWingTipHeight2);
    return true;
}

bool DescribeHelicopter(const CSODefDataHelicopter& helicopter, const std::string& maker,
                        SHelicopterSource& h, std::string& error) {
    namespace b = helicopter_block;
    const CSODefObjectInfo& info = helicopter.m_objectInfo;
    h = SHelicopterSource();
    h.id = static_cast<int>(info.Handle.GetId());
    h.maker = maker;
    h.name = info.Name;
    h.source = SourceOf(info);
    // An object without an ICAO designator gives an empty string.
    h.designators.icao = helicopter.GetIcaoDesignator("");
    // Only the maximum take-off weight is read for a helicopter; the other weights stay at their
    // defaults.
    h.weights.maxTakeOff = helicopter.GetIntProperty(data_property::kMaxTakeOffWeight, 0);
    h.maxSeats = helicopter.GetIntProperty(data_property::kMaxSeats, 0);
    h.overallLength = helicopter.m_block.GetFloat(b::kOverallLength);
    h.rotorDiameter = helicopter.m_block.GetFloat(b::kRotorDiameter);
    h.skidLength = helicopter.m_block.GetFloat(b::kSkidLength);
    h.skidWidth = helicopter.m_block.GetFloat(b::kSkidWidth);
    h.maxSteeringAngle = helicopter.m_block.GetFloat(b::kMaxSteeringAngle) * kDegreesPerRadian;
    h.layout.rotorX = helicopter.m_block.GetFloat(helicopter_block_extra::kRotorX);
    h.layout.skidX = helicopter.m_block.GetFloat(helicopter_block_extra::kSkidCentreX);
    // The helicopter's success is that of its gear description, and the error names the failing
    // gear set.
    return DescribeGear(helicopter.m_wheelSets, h.gear, error);
}
