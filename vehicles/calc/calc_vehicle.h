// CSODefCalcVehicle: the common part of every vehicle calculation (airplane, helicopter, truck,
// trailer, tow-bar, combination). A calculation object poses a vehicle from its data object and
// reads a display-attribute object; it owns neither. Kinds derive from it and implement the slots of
// CSODefCalcVehicleIface; the services here are what their bodies share: parameter lists, the
// guide point, the coupling inside a combination, placement requests, the look-ahead solver of
// point-path following and the straight settling on a pose.
//
// Calculation objects are used from one thread at a time. The cursor of NextParamRecord belongs to
// the object: one walk over its value list runs at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "vehicles/calc/calc_records.h"
#include "vehicles/calc/calc_vehicle_iface.h"
#include "vehicles/calc/param_list.h"
#include "vehicles/library/role_bases.h"

class CSODefDataVehicle;
class CSODefSxeUserDataList;
struct SSODefWheelEntry;

// A copy of what a vehicle's pose is made of (CSODefCalcVehicle::KeepPose), which Restore puts
// back: a chain whose step one unit refuses puts every unit back where it stood.
class CKeptPose {
public:
    virtual ~CKeptPose() = default;
    virtual void Restore() = 0;
};

// Copies of a vehicle's pose members, put back through references to them; the vehicle must
// outlive the copy.
template <typename... TMembers>
class TKeptMembers final : public CKeptPose {
public:
    explicit TKeptMembers(TMembers&... members) : m_members(members...), m_copies(members...) {}
    void Restore() override { m_members = m_copies; }

private:
    std::tuple<TMembers&...> m_members;
    std::tuple<TMembers...> m_copies;
};

// Where a point found on a point path lies along it, seen from where the reference stands on the
// path (CSODefCalcVehicle::MeasurePathTo).
struct SPathReach {
    double along = 0.0;    // m of path from the reference's foot to the point; past the path's end,
                           // on along the last segment's extension
    double turn = 0.0;     // rad the path turns from the reference's heading to the point's segment
    bool pastEnd = false;  // the point lies on the extension beyond the path's last point
};

class CSODefCalcVehicle : public CSODefCalcBase, public CSODefCalcVehicleIface {
public:
    // Kind filters of NextParamRecord.
    static constexpr int kFilterNoSecondary = 0;  // every listed code but 20, 80, 81 and 111
    static constexpr int kFilterNoOffsets = 1;    // every listed code but 71 to 75
    static constexpr int kFilterCockpit = 4;      // code 13 only

    // modifiableAttr is null for a read-only attribute object; otherwise it is attr itself.
    CSODefCalcVehicle(const CSODefDataVehicle& data, const CSODefAttrBase& attr,
                      CSODefAttrBase* modifiableAttr);
    CSODefCalcVehicle(const CSODefCalcVehicle&) = delete;
    CSODefCalcVehicle& operator=(const CSODefCalcVehicle&) = delete;
    ~CSODefCalcVehicle() override = default;

    // --- Operations every kind shares --------------------------------------------------------------
    // Copies every entry of the attribute object in state 2 (shown) into out under its code; true
    // when out holds an entry afterwards.
    virtual bool GetActiveDimensions(CSODefSxeUserDataList& out) const;
    // A single vehicle yields itself once: cursor 0 becomes 1 with unit = this.
    virtual bool NextUnit(int& cursor, CSODefCalcVehicle*& unit);
    // The next record of the value list (filled first when empty) whose code is listed and passes
    // the kind filter; restart begins at the first record.
    virtual bool NextParamRecord(bool restart, int kind, const SParamRecord*& record);

    const CSODefAttrBase* GetAttributes() const override { return m_attr; }

    // --- Parameter lists -----------------------------------------------------------------------------
    // Slots 18 and 19 fill the lists; the forms without an argument give the lists themselves. A
    // kind that overrides a slot names the list form again (using CSODefCalcVehicle::...).
    using CSODefCalcVehicleIface::GetParamRecords;
    using CSODefCalcVehicleIface::GetParamValues;
    // The value list, filled through slot 19 when empty (an empty result is asked for again).
    const std::vector<SParamRecord>& GetParamValues();
    // The record list, filled through slot 18 and merged with the data object's stored records.
    const std::vector<SParamRecord>& GetParamRecords();
    // The first record of the code in GetParamRecords(), or the shared empty record. The
    // drawing and the presets ask by the hundred: a code of a built index is answered inline.
    const SParamRecord& FindParamRecord(int code) {
        if (!m_paramRecords.empty() && code >= 0 && code < static_cast<int>(m_paramRecordIndex.size()) &&
            m_paramRecords.size() < UINT8_MAX) {
            const std::uint8_t position = m_paramRecordIndex[static_cast<std::size_t>(code)];
            return position != 0 ? m_paramRecords[position - 1U] : CSODefParamList::GetEmptyRecord();
        }
        return FindParamRecordBuilding(code);
    }
    // The position of the first record of the code in GetParamRecords(), or its end.
    std::vector<SParamRecord>::const_iterator FindParamRecordByCode(int code);

    // --- Guide point -----------------------------------------------------------------------------
    const SGuidePointSettings& GetGuideSettings() const { return *m_guide; }
    SGuidePointSettings& GetOwnGuideSettings() { return m_ownGuide; }
    // Null points the object back at its own settings.
    void SetActiveGuideSettings(SGuidePointSettings* settings) {
        m_guide = settings ? settings : &m_ownGuide;
    }
    const SParamRecord& GetGuideRecord();
    const SParamRecord& GetGuideSettingsRecord();
    // The reference code's point, shifted by the settings offset away from the axis (lateral
    // codes) or from the reference point (longitudinal codes).
    CQM2DPoint GetOffsetReferencePoint();
    CQM2DPoint GetGuidePoint();
    int GetGuideUnitCode();
    int QueryUnitCode();
    double QueryCharacteristicLength();

    // --- Coupling and placement ------------------------------------------------------------------
    const SCalcCoupling& GetCoupling() const { return m_coupling; }
    // Takes the unit code and neighbours and empties both parameter lists.
    void SetCoupling(const SCalcCoupling& coupling);
    bool IsUnplaced() const { return m_unplaced; }
    // A combination clears its units' flag before it places them.
    void ClearUnplaced() { m_unplaced = false; }
    // A vehicle whose placement was refused stands where it stood, marked.
    void MarkUnplaced() { m_unplaced = true; }
    // A copy of the pose, to put back when a step of the chain the vehicle belongs to is refused.
    virtual std::unique_ptr<CKeptPose> KeepPose() = 0;
    // In a chain followed from its rear end (SPathFollowRequest::fromRear) each unit steps before
    // the unit ahead of it; once that one has stepped, what of this unit turns with it follows it.
    // False, with the refusal in the request's outcome, where that turn is past a limit. A kind
    // with nothing that turns with the unit ahead has nothing to do.
    virtual bool TurnWithUnitAhead(SPathFollowRequest& request) {
        static_cast<void>(request);
        return true;
    }
    // Skipped requests pass; otherwise CheckGearPoints, marking the vehicle unplaced on failure.
    bool CheckPlacement(IPlacementRequest& request, const CMatrix3D& placement);
    // Skipped requests pass; otherwise PlaceOnSurface.
    bool PlaceByRequest(double defaultHeight, IPlacementRequest& request, const CMatrix3D& placement);
    // The request's heights of the points; missing heights take the first present height, or
    // defaultHeight when none is present, keep their missing mark and mark the vehicle unplaced.
    // Returns (and writes to complete when given) whether no height was missing.
    bool FillSurfaceHeights(std::vector<SSurfaceHeight>& heights, IPlacementRequest& request,
                            const std::vector<CPoint2D>& points, double defaultHeight, bool* complete);

    // The three points a vehicle rests on, in its own frame: the front point (front, 0) on the centre
    // line and the rear pair (rear, +-halfTrack).
    struct SGearTriangle {
        double front = 0.0;
        double rear = 0.0;
        double halfTrack = 0.0;
    };
    // Whether the request takes the gear points placed by placement x body, front point first; the
    // first point refused ends the test.
    static bool AcceptsGearPoints(IPlacementRequest& request, const CMatrix3D& placement,
                                  const CMatrix3D& body, const SGearTriangle& gear);
    // The frame that rests the gear points, placed by placement x body, on the request's surface: its
    // origin on the rear line midway between the rear points at their mean height, turned to the
    // heading of placement x body, rolled across the track and pitched between the front point and
    // the rear line (a zero lever arm leaves that axis level), relative to `placement`. Returns
    // whether every height was found (FillSurfaceHeights).
    bool RestOnSurface(IPlacementRequest& request, double defaultHeight, const CMatrix3D& placement,
                       const CMatrix3D& body, const SGearTriangle& gear, CMatrix3D& surface);

    // --- Path following --------------------------------------------------------------------------
    // The point at the distance from the reference point on the point path, searched from segment
    // index on; index becomes the segment where it was found. Beyond the path's end the last
    // segment's extension is used and index stays. Needs at least two points.
    static bool FindLookAheadPoint(const CQM2DPoint& reference, double distance,
                                   const std::vector<CQM2DPoint>& path, unsigned& index, CQM2DPoint& found);
    // Where the point found from the reference (searched from segment index on) lies along the path,
    // measured from the reference's foot on the path (the nearest point of the segments from index
    // on, or of the last segment's extension): never along path behind the reference.
    static SPathReach MeasurePathTo(const std::vector<CQM2DPoint>& path, unsigned index,
                                    const CQM2DLocation& reference, const CQM2DPoint& found);
    // Whether a point found at the distance stands for a place on the path: a point past the path's
    // end does only where the path up to it spans no more than half a circle over the distance (a
    // path looping tighter than the distance has no point at it, and the extension of its last
    // segment leads anywhere).
    static bool IsPlaceOnPath(const SPathReach& reach, double distance);
    // Rests a rigid body with several axle lines on the position's ground profile in the side view
    // (axle_chain.cpp): the target, a body point (x along, y across, z height) that is absent when
    // all three coordinates are 0 and the front-most line's wheel centre then takes its place,
    // lies on the anchor; the rear-most line stands on the profile; every line is probed straight
    // down, the lines are grouped by their spacing, and the body settles on the line of each group
    // under which the profile stands highest. entries: one per axle line, front to rear (xAbs and
    // the radius halfWidth are read). result: written only on success, T(X, 0, Z) x Ry(-H) for the
    // solved side-view location. False for an empty entry list, a position without a profile,
    // when the rear half circle meets no profile, or at the first probe without a crossing. The
    // work lists are those of the calling thread (CAxleChainWork): solves on it run one at a time.
    static bool SolveAxleChainOnPath(const CPoint3D& target, const SPathPosition& position,
                                     const std::vector<SSODefWheelEntry>& entries,
                                     const CQM2DLocation& anchor, CMatrix3D& result);
    // Rests the vehicle on a flat ground line through the pose (side view) through FollowPathStep:
    // the front-most axle stands at the pose's longitudinal position plus the characteristic length.
    bool StraightenOnPose(const CMatrix3D& pose);

    // The identity matrix that GetPartMatrix answers for types a kind does not know.
    static const CMatrix3D& GetIdentityMatrix();

    const CSODefDataVehicle& GetData() const { return *m_data; }
    CSODefAttrBase* GetModifiableAttributes() const { return m_modifiableAttr; }

protected:
    // No preset: what the construction steps of a kind get when none applies.
    static constexpr int kNoPreset = -1;
    // The preset a modifiable constructor gives the caller's attribute object: 1 to a fresh one (not
    // locked against presets, holding no value), none to any other.
    static int PresetForGiven(const CSODefAttrBase& attr);
    // The own guide settings every kind is built with: its guide and reference codes and a speed of
    // 10 in the display speed unit (kept in metres per second).
    void SetOwnGuideDefaults(int guideCode, int referenceCode);

    // What the placing slots of a rigid vehicle (airplane, helicopter) hand its kinematic core: the
    // placement, the body-frame point that lands on the placement's origin, and the turn centre.
    struct SCorePlacement {
        CMatrix3D placement;
        CPoint3D guidePoint;
        CQM2DPoint centre;
    };
    // Slot 0: the given point lands on the location; the centre is the input's next one.
    static SCorePlacement PlacementAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint,
                                              SSteeringInput& steering);
    // Slot 1: the guide point lands on the location, whose heading is reduced by the vehicle's own
    // steering angle (the input's first, whatever its angle cursor, which starts past it for the units
    // of a chain); backwards mirrors the angle, the centre and the guide point across the centre line.
    SCorePlacement PlacementWithDirection(bool forward, const CQM2DLocation& pose, SSteeringInput& steering);

    const CSODefDataVehicle* m_data;   // not owned; the same object as the base's data
    CSODefAttrBase* m_modifiableAttr;  // not owned; null for a read-only attribute object
    const CSODefAttrBase* m_attr;      // not owned; always set
    SGuidePointSettings* m_guide;      // the active settings: m_ownGuide or a combination's
    SGuidePointSettings m_ownGuide;    // the object's own settings
    SCalcCoupling m_coupling;          // place in a combination
    bool m_unplaced = false;           // the last placement request could not be met completely
    const SParamRecord& FindParamRecordBuilding(int code);

    std::vector<SParamRecord> m_paramRecords;  // codes with dimensions; filled on first use
    // Position + 1 of the first record of each code below 256 in m_paramRecords, 0 for none; built
    // with the list. The drawing and the presets look codes up by the hundred.
    std::array<std::uint8_t, 256> m_paramRecordIndex{};
    std::int32_t m_spare[2] = {0, 0};         // kept with the object; not read here
    std::vector<SParamRecord> m_paramValues;  // reference points; filled on first use
    std::size_t m_paramCursor = 0;            // NextParamRecord's place in m_paramValues
};
