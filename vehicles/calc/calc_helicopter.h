// CSODefCalcHelicopter (class id 57): the calculation of a helicopter. It poses the body, the
// steered wheel group (wheeled helicopters only) and the guide point from a turn centre on the
// line x = 0 of the body frame (a lateral position of +-9999999999 means straight), and answers
// the helicopter's attribute presets and parameter records.
//
// A helicopter is wheeled when it has exactly two wheel groups (the steered one first) and a
// steered-wheel position; otherwise it stands on skids and only the body is placed.
#pragma once

#include <memory>
#include <vector>

#include "geometry/matrix3d.h"
#include "geometry/point3d.h"
#include "geometry/qm_values.h"
#include "vehicles/calc/calc_aircraft.h"
#include "vehicles/library/attr_helicopter.h"
#include "vehicles/library/data_helicopter.h"

// The placement of a helicopter in one pose. Every matrix starts as the identity.
struct SHelicopterPose {
    CMatrix3D body;          // the body frame
    CMatrix3D steeredWheel;  // origin at the steered wheel, x along its rolling direction; never
                             // posed on skids
    CMatrix3D guideMatrix;   // the current guide point; identity when none applies
    CQM2DPoint turnCentre = GetUndefinedCentre();
};

class CSODefCalcHelicopter
    : public TCSODefCalcAircraft<CSODefDataHelicopter, CSODefAttrHelicopter, SHelicopterPose> {
public:
    static constexpr int kClassId = 57;

    // With a preset, the caller's attribute object read-only, or the caller's to change: calc_kind.h.
    CSODefCalcHelicopter(const CSODefDataHelicopter& data,
                         const TSODefGivenAttr<CSODefAttrHelicopter>& given);
    ~CSODefCalcHelicopter() override;

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCalcHelicopter"; }

    // Nothing happens without a modifiable attribute object.
    void ApplyPreset(int preset) override;
    // True when the object may change its attribute object; it changes nothing.
    bool BuildAttributeList(int option) override;

    bool PlaceAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint, int part,
                         SSteeringInput& steering) override;
    bool PlaceWithDirection(bool forward, const CQM2DLocation& pose, SSteeringInput& steering) override;
    bool FollowPointPath(SPathFollowRequest& request) override;
    void ApplyTransform(const CMatrix3D& transform) override;
    bool GetSteeringState(SSteeringState& out) override;
    bool FollowPathStep(SPathPosition& position) override;
    bool ReadPose(CSODefArchive& in, int unused) override;
    bool WritePose(CSODefArchive& out) override;
    bool GetPose(int part, SPartPose& out) override;
    bool CheckGearPoints(IPlacementRequest& request, const CMatrix3D& placement) override;
    bool PlaceOnSurface(IPlacementRequest& request, double defaultHeight,
                        const CMatrix3D& placement) override;
    bool GetDimensionPoints(SCadPlacementRequest& request) override;
    bool GetParamRecords(std::vector<SParamRecord>& out) override;
    bool GetParamValues(std::vector<SParamRecord>& out) override;
    // The cached lists beside the slots (CSODefCalcVehicle).
    using CSODefCalcVehicle::GetParamRecords;
    using CSODefCalcVehicle::GetParamValues;

    // The kinematic core: the body-frame point guidePoint lands on the placement's origin, the
    // steered wheel turns towards the centre. Always true.
    bool SolvePose(const CMatrix3D& placement, const CPoint3D& guidePoint, const CQM2DPoint& turnCentre);
    // At the origin with the steered wheel at the angle.
    void SetSteeredWheelAngle(double angle);

    const SHelicopterPose& GetHelicopterPose() const { return m_pose; }
    const CSODefDataHelicopter& GetHelicopterData() const { return *m_pData; }
    const CSODefAttrHelicopter& GetHelicopterAttributes() const { return *m_pAttr; }

private:
    // The construction steps after the members are set; kNoPreset applies none.
    void Construct(int preset);
    void InitMotionSettings();
};
