#include "vehicles/calc/calc_vehicle.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/list_walk.h"
#include "geometry/path_segment.h"
#include "geometry/radius_segments.h"
#include "geometry/unit_client.h"
#include "vehicles/library/attr_entries.h"
#include "vehicles/library/attr_vehicle.h"
#include "vehicles/library/data_vehicle.h"

namespace {

constexpr int kVehicleShownState = 2;
constexpr int kSingleVehicleCode = 16;
constexpr double kGroundHalfLength = 200.0;  // m each side of the pose on the settling line
constexpr double kOwnGuideSpeed = 10.0;      // in the display speed unit

// Grows a coordinate by the offset away from 0 (0 counts as positive).
double AwayFromZero(double value, double offset) {
    return value >= 0.0 ? value + offset : value - offset;
}

}  // namespace

CSODefCalcVehicle::CSODefCalcVehicle(const CSODefDataVehicle& data, const CSODefAttrBase& attr,
                                     CSODefAttrBase* modifiableAttr)
    : m_data(&data), m_modifiableAttr(modifiableAttr), m_attr(&attr), m_guide(&m_ownGuide) {}

int CSODefCalcVehicle::PresetForGiven(const CSODefAttrBase& attr) {
    return !attr.m_noPreset && !attr.IsModified() ? 1 : kNoPreset;
}

void CSODefCalcVehicle::SetOwnGuideDefaults(int guideCode, int referenceCode) {
    m_ownGuide.speed = static_cast<float>(ConvertSpeedToMetersPerSecond(kOwnGuideSpeed));
    m_ownGuide.guideCode = guideCode;
    m_ownGuide.referenceCode = referenceCode;
}

bool CSODefCalcVehicle::GetActiveDimensions(CSODefSxeUserDataList& out) const {
    if (const auto* attr = dynamic_cast<const CSODefAttrVehicle*>(m_attr)) {
        const CSODefSxeUserData* entry = nullptr;
        std::size_t cursor = 0;
        CListWalk walk("CSODefCalcVehicle::GetActiveDimensions",
                       "the dimension entries of a vehicle's attributes");
        for (bool restart = true;
             walk.Step(attr->m_entries.GetEntries().size()) && attr->m_entries.Next(restart, entry, cursor);
             restart = false) {
            if (entry->state == kVehicleShownState) {
                out.GetOrAdd(entry->code) = *entry;
            }
        }
    }
    return !out.GetEntries().empty();
}

bool CSODefCalcVehicle::NextUnit(int& cursor, CSODefCalcVehicle*& unit) {
    if (cursor != 0) {
        return false;
    }
    cursor = 1;
    unit = this;
    return true;
}

bool CSODefCalcVehicle::NextParamRecord(bool restart, int kind, const SParamRecord*& record) {
    bool first = true;
    CListWalk walk("CSODefCalcVehicle::NextParamRecord", "the parameter records of a vehicle");
    for (;;) {
        const std::vector<SParamRecord>& values = GetParamValues();
        walk.Step(values.size());
        const SParamRecord* next = nullptr;
        if (!CSODefParamList::NextListed(values, m_paramCursor, restart && first, next)) {
            return false;
        }
        first = false;
        const int code = next->code;
        const bool accepted = kind == kFilterCockpit       ? code == 13
                              : kind == kFilterNoOffsets   ? IsNotCode71To75(code)
                              : kind == kFilterNoSecondary ? IsListedForKind0(code)
                                                           : true;
        if (accepted) {
            record = next;
            return true;
        }
    }
}

// --- Parameter lists ---------------------------------------------------------------------------------

const std::vector<SParamRecord>& CSODefCalcVehicle::GetParamValues() {
    if (m_paramValues.empty()) {
        GetParamValues(m_paramValues);
    }
    return m_paramValues;
}

const std::vector<SParamRecord>& CSODefCalcVehicle::GetParamRecords() {
    if (m_paramRecords.empty()) {
        GetParamRecords(m_paramRecords);
        CSODefParamList::Merge(m_paramRecords, m_data->GetParamRecords());
        m_paramRecordIndex.fill(0);
        const std::size_t indexed = std::min(m_paramRecords.size(), std::size_t{UINT8_MAX});
        for (std::size_t i = indexed; i-- > 0;) {  // backwards: the first record of a code wins
            const int code = m_paramRecords[i].code;
            if (code >= 0 && code < static_cast<int>(m_paramRecordIndex.size())) {
                m_paramRecordIndex[static_cast<std::size_t>(code)] = static_cast<std::uint8_t>(i + 1);
            }
        }
    }
    return m_paramRecords;
}

const SParamRecord& CSODefCalcVehicle::FindParamRecordBuilding(int code) {
    const std::vector<SParamRecord>& records = GetParamRecords();
    if (code >= 0 && code < static_cast<int>(m_paramRecordIndex.size()) && records.size() < UINT8_MAX) {
        const std::uint8_t position = m_paramRecordIndex[static_cast<std::size_t>(code)];
        return position != 0 ? records[position - 1U] : CSODefParamList::GetEmptyRecord();
    }
    return CSODefParamList::Find(records, code);
}

std::vector<SParamRecord>::const_iterator CSODefCalcVehicle::FindParamRecordByCode(int code) {
    return CSODefParamList::FindOrEnd(GetParamRecords(), code);
}

// --- Guide point -------------------------------------------------------------------------------------

const SParamRecord& CSODefCalcVehicle::GetGuideRecord() {
    return CSODefParamList::Find(GetParamValues(), m_guide->guideCode);
}

const SParamRecord& CSODefCalcVehicle::GetGuideSettingsRecord() {
    return CSODefParamList::Find(GetParamValues(), m_guide->referenceCode);
}

CQM2DPoint CSODefCalcVehicle::GetOffsetReferencePoint() {
    const SParamRecord& record = GetGuideSettingsRecord();
    CQM2DPoint point(record.x, record.y);
    const double offset = m_guide->offset;
    if (IsLateralOffsetCode(record.code)) {
        point.y = AwayFromZero(point.y, offset);
    } else if (IsLongitudinalOffsetCode(record.code)) {
        point.x = AwayFromZero(point.x, offset);
    }
    return point;
}

CQM2DPoint CSODefCalcVehicle::GetGuidePoint() {
    if (IsOffsetGuideCode(m_guide->guideCode)) {
        return GetOffsetReferencePoint();
    }
    const SParamRecord& record = GetGuideRecord();
    return CQM2DPoint(record.x, record.y);
}

int CSODefCalcVehicle::GetGuideUnitCode() {
    return IsReversedGuideCode(m_guide->guideCode) ? QueryUnitCode() : kSingleVehicleCode;
}

int CSODefCalcVehicle::QueryUnitCode() {
    SCalcQuery query;
    query.what = SCalcQuery::kRearMostPart;
    return QueryInfo(query) ? query.unitCode : 0;
}

double CSODefCalcVehicle::QueryCharacteristicLength() {
    SCalcQuery query;
    query.what = SCalcQuery::kFrontAxleX;
    return QueryInfo(query) ? query.value : 0.0;
}

// --- Coupling and placement ----------------------------------------------------------------------

void CSODefCalcVehicle::SetCoupling(const SCalcCoupling& coupling) {
    m_coupling = coupling;
    m_paramRecords.clear();
    m_paramValues.clear();
    m_paramCursor = 0;
}

CSODefCalcVehicle::SCorePlacement CSODefCalcVehicle::PlacementAtLocation(const CQM2DLocation& pose,
                                                                         const CQM2DPoint& guidePoint,
                                                                         SSteeringInput& steering) {
    return {pose.GetMatrix(), CPoint3D(guidePoint.x, guidePoint.y, 0.0), steering.NextCentre()};
}

CSODefCalcVehicle::SCorePlacement CSODefCalcVehicle::PlacementWithDirection(bool forward,
                                                                            const CQM2DLocation& pose,
                                                                            SSteeringInput& steering) {
    CQM2DPoint centre = steering.NextCentre();
    double a = steering.GetFirstAngle().GetValue();
    if (!forward) {
        a = -a;
        centre.y = -centre.y;
    }
    CQM2DLocation turned(pose.GetPoint(), pose.heading - a);
    turned.NormalizeHeading();
    CQM2DPoint guide = GetGuidePoint();
    if (!forward) {
        guide.y = -guide.y;
    }
    return {turned.GetMatrix(), CPoint3D(guide.x, guide.y, 0.0), centre};
}

bool CSODefCalcVehicle::CheckPlacement(IPlacementRequest& request, const CMatrix3D& placement) {
    m_unplaced = false;
    if (request.IsSkipped()) {
        return true;
    }
    const bool placed = CheckGearPoints(request, placement);
    m_unplaced = !placed;
    return placed;
}

bool CSODefCalcVehicle::PlaceByRequest(double defaultHeight, IPlacementRequest& request,
                                       const CMatrix3D& placement) {
    m_unplaced = false;
    if (request.IsSkipped()) {
        return true;
    }
    return PlaceOnSurface(request, defaultHeight, placement);
}

bool CSODefCalcVehicle::AcceptsGearPoints(IPlacementRequest& request, const CMatrix3D& placement,
                                          const CMatrix3D& body, const SGearTriangle& gear) {
    const CMatrix3D frame = placement * body;
    for (const CPoint2D& local : {CPoint2D(gear.front, 0.0), CPoint2D(gear.rear, gear.halfTrack),
                                  CPoint2D(gear.rear, -gear.halfTrack)}) {
        const CPoint3D placed = frame.TransformPoint2D(local);
        if (!request.TestPoint(CPoint2D(placed.x, placed.y))) {
            return false;
        }
    }
    return true;
}

bool CSODefCalcVehicle::RestOnSurface(IPlacementRequest& request, double defaultHeight,
                                      const CMatrix3D& placement, const CMatrix3D& body,
                                      const SGearTriangle& gear, CMatrix3D& surface) {
    const CMatrix3D frame = placement * body;
    std::vector<CPoint2D> points;
    for (const CPoint2D& local : {CPoint2D(gear.front, 0.0), CPoint2D(gear.rear, gear.halfTrack),
                                  CPoint2D(gear.rear, -gear.halfTrack)}) {
        const CPoint3D placed = frame.TransformPoint2D(local);
        points.emplace_back(placed.x, placed.y);
    }
    std::vector<SSurfaceHeight> heights;
    bool complete = false;
    FillSurfaceHeights(heights, request, points, defaultHeight, &complete);
    const auto height = [&heights, defaultHeight](std::size_t i) {
        return i < heights.size() ? heights[i].height : defaultHeight;
    };
    const double rearHeight = (height(1) + height(2)) / 2.0;
    surface =
        CMatrix3D(CPoint3D((points[1].x + points[2].x) / 2.0, (points[1].y + points[2].y) / 2.0, rearHeight));
    surface.RotateZ(frame.GetAngleZ());
    const double lateralArm = 2.0 * gear.halfTrack;
    if (lateralArm != 0.0) {
        surface.RotateX(std::atan2(height(1) - height(2), lateralArm));
    }
    const double longitudinalArm = gear.front - gear.rear;
    if (longitudinalArm != 0.0) {
        surface.RotateY(std::atan2(rearHeight - height(0), longitudinalArm));
    }
    surface.Translate(-gear.rear, 0.0, 0.0);
    if (!placement.IsIdentity()) {
        CMatrix3D inverse = placement;
        inverse.InvertRigid();
        surface = inverse * surface;
    }
    return complete;
}

bool CSODefCalcVehicle::FillSurfaceHeights(std::vector<SSurfaceHeight>& heights, IPlacementRequest& request,
                                           const std::vector<CPoint2D>& points, double defaultHeight,
                                           bool* complete) {
    m_unplaced = false;
    request.GetHeights(points, heights);
    bool searched = false;
    double fill = defaultHeight;
    bool allPresent = true;
    for (SSurfaceHeight& height : heights) {
        if (height.present) {
            continue;
        }
        if (!searched) {
            searched = true;
            for (const SSurfaceHeight& candidate : heights) {
                if (candidate.present) {
                    fill = candidate.height;
                    break;
                }
            }
        }
        height.height = fill;
        allPresent = false;
        m_unplaced = true;
    }
    if (complete) {
        *complete = allPresent;
    }
    return allPresent;
}

const CMatrix3D& CSODefCalcVehicle::GetIdentityMatrix() {
    static const CMatrix3D identity;
    return identity;
}

// --- Straight settling -------------------------------------------------------------------------------

bool CSODefCalcVehicle::StraightenOnPose(const CMatrix3D& pose) {
    const double length = QueryCharacteristicLength();
    CMatrix3D rear = pose;
    rear.Translate(length - kGroundHalfLength, 0.0, 0.0);
    CMatrix3D front = pose;
    front.Translate(kGroundHalfLength - length, 0.0, 0.0);

    std::vector<SPathSegment> ground(1);
    ground.front().InitLine(CQM2DPoint(rear(0, 3), rear(2, 3)), CQM2DPoint(front(0, 3), front(2, 3)));
    CRadiusSegmentsCalc profile(ground);

    SPathPosition position;
    position.path = &profile;
    position.distance = kGroundHalfLength;
    return FollowPathStep(position);
}
