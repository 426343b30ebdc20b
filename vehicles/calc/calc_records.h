// The argument records of the calculation interface (calc_vehicle_iface.h) and the part codes they
// carry. All records live in memory only.
//
// Frames and units: metres and radians; the vehicle frame has x forward along the body axis, y to
// the left, z up, angles counter-clockwise. A turn centre is a CQM2DPoint on the reference axle
// line; the point (0, 9999999999) means straight travel (GetUndefinedCentre).
//
// Part codes: 16 the vehicle itself; inside a combination the unit at position n (from 1) is 16 n,
// 0x10000 the last unit, and the low four bits select an axle group of a trailer (15 = its last
// group). The data layer uses the same codes (vehicle_part in data_vehicle.h).
#pragma once

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "geometry/matrix3d.h"
#include "geometry/point3d.h"
#include "geometry/qm_angles.h"
#include "geometry/qm_values.h"

class CRadiusSegmentsCalc;
class CSODefCalcVehicle;
class CSODefSxeUserData;

// The point a vehicle steers or follows with, and the speed of a path simulation. A combination
// points all its units at its own record.
struct SGuidePointSettings {
    float speed = -1.0f;             // m/s; -1 = not set
    std::int32_t guideCode = 0;      // parameter code of the followed point; 0 = none
    std::int32_t referenceCode = 0;  // code whose point, shifted by offset, serves offset guide codes
    std::int32_t unitCode = 16;      // kept with the settings; not read by the framework
    float offset = 0.0f;             // m
    std::int32_t spare = 0;          // kept with the settings; not read by the framework
};

// The place of a vehicle in a combination.
struct SCalcCoupling {
    std::int32_t unitCode = 0;           // 0 stand-alone; inside a combination 16 x position (from 1)
    CSODefCalcVehicle* front = nullptr;  // the unit that tows this one; not owned
    CSODefCalcVehicle* rear = nullptr;   // the unit this one tows; not owned
};

// A reference point of a vehicle under a parameter code.
struct SParamRecord {
    std::int32_t code = 0;  // parameter code
    std::int32_t part = 0;  // unit code of the vehicle that produced it
    float x = 0.0f;         // m, vehicle frame
    float y = 0.0f;         // m, vehicle frame
};

// Steering angles between consecutive parts and turn centres per part, read in order. A missing
// centre means straight ahead. Not owned: the lists outlive the input.
class SSteeringInput {
public:
    // Refers to two shared empty lists: every reader sees straight steering.
    SSteeringInput();
    // The angle cursor starts at the second angle (the first belongs to the part in front) when
    // the list is not empty.
    SSteeringInput(const std::vector<CQMDiffAngle>& angles, const std::vector<CQM2DPoint>& centres);

    bool HasAngle() const { return m_nextAngle < m_angles->size(); }
    bool HasCentre() const { return m_nextCentre < m_centres->size(); }
    // The angle under the cursor, which advances; the caller checks HasAngle first.
    CQMDiffAngle NextAngle();
    // The centre under the cursor, which advances; the straight marker when none is left.
    CQM2DPoint NextCentre();
    // The first angle of the list, whatever the cursor; a zero angle for an empty list.
    CQMDiffAngle GetFirstAngle() const;
    // The lists the input reads, whatever the cursors.
    const std::vector<CQMDiffAngle>& GetAngles() const { return *m_angles; }
    const std::vector<CQM2DPoint>& GetCentres() const { return *m_centres; }

private:
    const std::vector<CQMDiffAngle>* m_angles;
    const std::vector<CQM2DPoint>* m_centres;
    std::size_t m_nextAngle = 0;
    std::size_t m_nextCentre = 0;
};

// Steering angles and turn centres written per part (GetSteeringState).
struct SSteeringState {
    std::vector<CQMDiffAngle>* angles = nullptr;  // not owned
    std::vector<CQM2DPoint>* centres = nullptr;   // not owned
    bool frontWritten = false;

    // On an empty list appends the angle; else the first call inserts it at the front and every
    // later call overwrites the front entry (value and defined flags).
    void SetFrontAngle(const CQMDiffAngle& angle);
};

// How a pose or a path step came out against the steered gear's limit, and why one was refused.
enum class EStepOutcome : std::uint8_t {
    kDone,             // posed as asked, the steered gear within its limit
    kHeldAtLimit,      // asked past the limit: the steered gear stands at its limit, the turn is wider
    kBeyondLimit,      // refused: the steered gear would stand past its limit (a towed gear cannot be held)
    kShortPath,        // refused: the path has fewer than two points
    kNoPathPoint,      // refused: no point of the path lies at the distance looked for
    kNoPathFollowing,  // refused: the vehicle follows no point path (a helicopter, a combination of no units)
};

// Whether the outcome refused the step (the vehicle stands as it stood).
inline bool IsRefusal(EStepOutcome outcome) {
    return outcome == EStepOutcome::kBeyondLimit || outcome == EStepOutcome::kShortPath ||
           outcome == EStepOutcome::kNoPathPoint || outcome == EStepOutcome::kNoPathFollowing;
}

// A point path for a vehicle to follow (FollowPointPath).
struct SPathFollowRequest {
    const std::vector<CQM2DPoint>* path = nullptr;  // world coordinates; not owned
    std::uint32_t index = 0;                        // segment of the last look-ahead point; in/out
    CQM2DPoint steeredPoint{0.0, 0.0};              // steered axle relative to the reference point
    CQM2DLocation location;                         // pose of the reference point; in/out
    CQM2DPoint centre{0.0, DBL_MAX};                // turn centre; out
    EStepOutcome outcome =
        EStepOutcome::kDone;  // out: why a step was refused, or how it met a steering limit
    // The steered point is the last unit's (a chain docked by its rear end): the path leads from it
    // along the chain, whose units follow it from the last to the first, each handing on where its
    // front coupling stands. Otherwise the first unit's, and each unit hands on its rear coupling.
    bool fromRear = false;
};

// A place on a ground profile (side view) for FollowPathStep.
struct SPathPosition {
    CRadiusSegmentsCalc* path = nullptr;  // the profile; not owned
    double distance = 0.0;                // m along the profile
    std::int32_t segment = 0;             // profile item where crossing searches start; -1 reads as 0
    CMatrix3D pose = CEmptyMatrix();      // all elements 0 = not given
    double deviceValue = 0.0;             // m; handed on from unit to unit

    int GetStartSegment() const { return segment < 0 ? 0 : segment; }
};

struct SPartPose {
    CMatrix3D plan;
    CMatrix3D elevation;
    CQM2DPoint centre;
    std::vector<CMatrix3D> axles;
};

struct SSavedPartPose {
    std::int32_t part = 0;
    CMatrix3D plan;
    CMatrix3D elevation;
    std::vector<CMatrix3D> axles;
};

struct SPartLocation {
    CQM2DLocation location;  // reference point of the part and its heading
    CQM2DPoint centre;       // its turn centre
};

struct SPartTransform {
    std::int32_t part = 0;
    CMatrix3D matrix;
    CQM2DPoint centre;
};

struct SCalcQuery {
    static constexpr int kRearMostPart = 0;  // answer in unitCode
    static constexpr int kUnitByCode = 1;    // unitCode in, answer in calc
    static constexpr int kFrontAxleX = 2;    // answer in value

    std::int32_t what = kRearMostPart;
    std::int32_t unitCode = 0;
    CSODefCalcVehicle* calc = nullptr;
    double value = 0.0;
};

// A surface height asked of a placement request; present false when the request has none.
struct SSurfaceHeight {
    double height = 0.0;
    bool present = false;
};

// The caller's view of the ground a vehicle is placed on (service vehicles around an airplane).
class IPlacementRequest {
public:
    virtual ~IPlacementRequest() = default;
    // Fills one height per point (the list is replaced).
    virtual void GetHeights(const std::vector<CPoint2D>& points, std::vector<SSurfaceHeight>& heights) = 0;
    // Whether the point may be stood on.
    virtual bool TestPoint(const CPoint2D& point) = 0;
    // Whether the request is to be skipped altogether.
    virtual bool IsSkipped() = 0;
};

// Points by group key, in key order. A request holds a handful, so they are kept in one sorted
// list in the object itself; only a request with more than kInline points allocates.
class CDimensionPointsByGroup {
public:
    using value_type = std::pair<int, CPoint3D>;
    using const_iterator = const value_type*;
    static constexpr std::size_t kInline = 4;

    // The point of the key, added as (0, 0, 0) when missing.
    CPoint3D& operator[](int key) {
        value_type* first = Data();
        value_type* last = first + m_size;
        value_type* it =
            std::lower_bound(first, last, key, [](const value_type& held, int k) { return held.first < k; });
        if (it != last && it->first == key) {
            return it->second;
        }
        const auto at = static_cast<std::size_t>(it - first);
        if (m_spilled.empty() && m_size < kInline) {
            std::move_backward(it, last, last + 1);
            m_inline[at] = value_type(key, CPoint3D());
            ++m_size;
            return m_inline[at].second;
        }
        if (m_spilled.empty()) {
            m_spilled.reserve(2 * kInline);
            m_spilled.assign(m_inline.begin(), m_inline.begin() + static_cast<std::ptrdiff_t>(m_size));
        }
        m_spilled.insert(m_spilled.begin() + static_cast<std::ptrdiff_t>(at), value_type(key, CPoint3D()));
        ++m_size;
        return m_spilled[at].second;
    }
    std::size_t count(int key) const {
        const value_type* first = begin();
        const value_type* last = end();
        const value_type* it =
            std::lower_bound(first, last, key, [](const value_type& held, int k) { return held.first < k; });
        return it != last && it->first == key ? 1U : 0U;
    }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() {
        m_size = 0;
        m_spilled.clear();
    }
    const_iterator begin() const { return m_spilled.empty() ? m_inline.data() : m_spilled.data(); }
    const_iterator end() const { return begin() + m_size; }

private:
    value_type* Data() { return m_spilled.empty() ? m_inline.data() : m_spilled.data(); }

    std::array<value_type, kInline> m_inline{};
    std::vector<value_type> m_spilled;  // every point, once there are more than kInline
    std::size_t m_size = 0;
};

// A request for the positions of the points of one attribute entry under a placement.
struct SCadPlacementRequest {
    const CSODefSxeUserData* entry = nullptr;  // the requesting entry; not owned
    CMatrix3D placement;
    CQM2DPoint point;                // undefined when none
    CDimensionPointsByGroup points;  // filled by GetDimensionPoints
};
