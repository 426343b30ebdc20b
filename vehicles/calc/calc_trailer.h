// CSODefCalcTrailer: the calculation of trailers, chains of axle groups that hang behind one
// another, each group's front coupling on the rear coupling of the group in front. From a
// placement, one articulation angle per coupling between groups and one turn centre per group it
// computes every group's plan matrix, drawbar (elevation) matrix, steered-wheel matrices, side-view
// axle lines and, for the last group, the guide-point matrix.
//
// CSODefCalcTowbar is the same calculation for tow-bars (one group without wheels); it differs in
// its class identity and in reporting no part transforms.
//
// Frames: metres and radians; each group has its own frame (x forward, y left, z up); a location
// (x, y, heading) stands for T(x, y, 0) x Rz(heading). A trailer without axle groups cannot be
// placed: the placing and stepping slots answer false and move nothing.
#pragma once

#include <memory>
#include <vector>

#include "geometry/point3d.h"
#include "vehicles/calc/calc_axle_group.h"
#include "vehicles/calc/calc_kind.h"
#include "vehicles/library/attr_truck_trailer.h"
#include "vehicles/library/data_towbar.h"
#include "vehicles/library/data_trailer.h"
#include "vehicles/library/wheel_sets.h"

class CSODefCalcTrailer : public TSODefCalcKind<CSODefDataTrailer, CSODefAttrTruckAndTrailer> {
public:
    static constexpr int kClassId = 21;
    static constexpr int kGuideCode = 100;
    static constexpr int kReferenceCode = 111;

    // With a preset, the caller's attribute object read-only, or the caller's to change: calc_kind.h.
    CSODefCalcTrailer(const CSODefDataTrailer& data, const TSODefGivenAttr<CSODefAttrTruckAndTrailer>& given);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCalcTrailer"; }

    // calc_truck_presets.cpp
    void ApplyPreset(int preset) override;
    bool BuildAttributeList(int option) override;
    bool GetParamRecords(std::vector<SParamRecord>& out) override;
    bool GetParamValues(std::vector<SParamRecord>& out) override;
    // The cached lists beside the slots (CSODefCalcVehicle).
    using CSODefCalcVehicle::GetParamRecords;
    using CSODefCalcVehicle::GetParamValues;

    bool PlaceAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint, int part,
                         SSteeringInput& steering) override;
    bool PlaceWithDirection(bool forward, const CQM2DLocation& pose, SSteeringInput& steering) override;
    bool FollowPointPath(SPathFollowRequest& request) override;
    // Group 0 swings off the unit ahead no further than its front coupling lets it.
    bool TurnWithUnitAhead(SPathFollowRequest& request) override;
    void ApplyTransform(const CMatrix3D& transform) override;
    std::unique_ptr<CKeptPose> KeepPose() override {
        return std::make_unique<TKeptMembers<std::vector<SAxleGroupPose>>>(m_groups);
    }
    // Needs a front unit: false without one.
    bool GetSteeringState(SSteeringState& out) override;
    // A group without a saved record of its part code stays as it was, and the result is false.
    bool RestorePose(const std::vector<SSavedPartPose>* saved) override;
    // calc_trailer_step.cpp
    bool FollowPathStep(SPathPosition& position) override;
    bool SetPose(const CMatrix3D& pose) override;
    bool ReadPose(CSODefArchive& in, int unused) override;
    bool WritePose(CSODefArchive& out) override;
    // 0 and 1 the last group's plan, 2 its guide, 3 group 0's front coupling, 4 the last group's
    // rear coupling; types 3 and 4 are kept in the object until the next call of the same type.
    const CMatrix3D& GetPartMatrix(int type) override;
    bool GetLocation(int part, SPartLocation& out) override;
    bool GetPose(int part, SPartPose& out) override;
    bool CheckGearPoints(IPlacementRequest& request, const CMatrix3D& placement) override;
    // Without wheels (a tow-bar) the vehicle is lifted to its front unit's rear coupling; false
    // without a front unit.
    bool PlaceOnSurface(IPlacementRequest& request, double defaultHeight,
                        const CMatrix3D& placement) override;
    bool QueryInfo(SCalcQuery& query) override;
    bool GetDimensionPoints(SCadPlacementRequest& request) override;
    bool GetPartTransforms(std::vector<SPartTransform>& out) override;

    // The kinematic core: poses every group. point lies in the frame of the anchor group (the
    // part's low four bits); angles[i] is the articulation between group i and i + 1, centres[i]
    // the turn centre of group i; presetAxles, when given, replace computed axle lines in order.
    bool SolveGroupPoses(const CMatrix3D& placement, const CPoint3D& point, bool sideView, int part,
                         const std::vector<CQMDiffAngle>& angles, const std::vector<CQM2DPoint>& centres,
                         const std::vector<CMatrix3D>* presetAxles = nullptr);
    // True when the attribute object forces block references or shows an elevation.
    bool IsSideView() const;

    const std::vector<SAxleGroupPose>& GetGroups() const { return m_groups; }
    const CSODefDataTrailer& GetTrailerData() const { return *m_pData; }
    // The wheel entries of the data object (front to rear), read once at construction.
    const std::vector<SSODefWheelEntry>& GetWheelEntries() const { return m_entries; }

protected:
    int CountGroups() const { return static_cast<int>(m_groups.size()); }

private:
    // The construction steps after the members are set; kNoPreset applies none.
    void Initialise(int preset);
    // FollowPointPath from the front coupling of group 0 back, or from the rear end forward.
    bool FollowPathFromFront(SPathFollowRequest& request);
    bool FollowPathFromRear(SPathFollowRequest& request);
    // Whether the articulation at the group's front coupling lies within that coupling's steering
    // limit (code 6 of the group); a coupling without a limit swings any way.
    bool WithinCouplingLimit(int group, double articulation) const;
    // The height of the front unit's rear coupling; false without a front unit.
    bool GetFrontUnitHitchHeight(double& height) const;
    void ApplySideViewRules(std::size_t index, SAxleGroupPose& group,
                            const std::vector<CQMDiffAngle>& angles);
    void SolveGuide();
    // Entries taken for the gear points: the smallest and largest group-frame x and the y there.
    bool GetGearSpan(double& minX, double& yMin, double& maxX) const;
    // Side-view cases of FollowPathStep.
    bool StepDrawbar(SPathPosition& position);
    bool StepCoupled(SPathPosition& position);
    bool StepTowbar(SPathPosition& position);
    void StepAxleLines(const SPathPosition& position);

    std::vector<SAxleGroupPose> m_groups;     // one per axle group, front to rear
    std::vector<SSODefWheelEntry> m_entries;  // GetWheels of the data object
    CMatrix3D m_frontCouplingMatrix;          // GetPartMatrix(3)
    CMatrix3D m_rearCouplingMatrix;           // GetPartMatrix(4)
};

class CSODefCalcTowbar : public CSODefCalcTrailer {
public:
    static constexpr int kClassId = 71;

    CSODefCalcTowbar(const CSODefDataTowbar& data, const TSODefGivenAttr<CSODefAttrTruckAndTrailer>& given);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCalcTowbar"; }
    // A tow-bar reports no parts.
    bool GetPartTransforms(std::vector<SPartTransform>& out) override;

    const CSODefDataTowbar& GetTowbarData() const { return *m_towbarData; }

private:
    const CSODefDataTowbar* m_towbarData;  // not owned; the trailer's data object
};
