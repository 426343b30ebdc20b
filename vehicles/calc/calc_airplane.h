// CSODefCalcAirplane (class id 7): the calculation of an airplane. It poses the body, the nose
// gear, every further main-gear group and the guide point from a turn centre on the main-gear axle
// line (the line x = 0 of the body frame; a lateral position of +-9999999999 means straight), the
// gears steered by Ackermann geometry. It also answers the airplane's attribute presets, its
// parameter records and dimension points, and owns the service layout in which the service
// vehicles around it are placed.
//
// Body frame: x along the centre line towards the nose, y to the left, origin at the main-gear
// centre; metres and radians, counter-clockwise.
//
// The data-sheet pages build the object on the stack with a preset; the calculation registry
// builds it through CSODefCalcAirplaneFactory. Data and a given attribute object must outlive it.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "geometry/block_descriptor.h"
#include "geometry/matrix3d.h"
#include "geometry/point3d.h"
#include "geometry/qm_values.h"
#include "vehicles/calc/calc_aircraft.h"
#include "vehicles/library/attr_airplane.h"
#include "vehicles/library/data_airplane.h"

class CSODefServiceLayout;
struct SSODefAttrItem;

// The placement of every part of an airplane in one pose. Every matrix starts as the identity.
struct SAirplanePose {
    CMatrix3D body;                                // the body frame
    CMatrix3D noseGear;                            // origin at the nose gear, x along its rolling direction
    std::vector<CMatrix3D> gearGroups;             // gear groups from the third on, in gear-list order
    CMatrix3D guideMatrix;                         // the current guide point; identity when none applies
    CQM2DPoint turnCentre = GetUndefinedCentre();  // body frame; (0, 9999999999) for straight
};

class CSODefCalcAirplane : public TCSODefCalcAircraft<CSODefDataAirplane, CSODefAttrAirplane, SAirplanePose> {
public:
    static constexpr int kClassId = 7;
    // The steering limit of the kinematics when the data gives no usable maximum steering angle
    // (none, or none below a right angle, which would pivot the airplane between its main gears):
    // 60 degrees, no tighter than the published figures of common airliners.
    static constexpr double kDefaultMaxSteeringAngle = 60.0 * kQMPi / 180.0;

    // With a preset (1, 2 or 3) on an embedded default attribute object, on the caller's attribute
    // object read-only, or on the caller's to change (a fresh one receives preset 1): calc_kind.h.
    CSODefCalcAirplane(const CSODefDataAirplane& data, const TSODefGivenAttr<CSODefAttrAirplane>& given);
    ~CSODefCalcAirplane() override;

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCalcAirplane"; }

    // --- Attribute presets and list (calc_airplane_presets.cpp) ----------------------------------
    void ApplyPreset(int preset) override;
    bool BuildAttributeList(int add) override;
    void AddDimensionEntries(bool onlyMissing);
    void SetServicePointDefaults(SSODefAttrItem& item);
    void SetJetBlastDefaults();
    void SetServiceVehicleDefaults(bool onlyMissing);

    // --- Interface slots (calc_airplane_slots.cpp) ------------------------------------------------
    bool PlaceAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint, int part,
                         SSteeringInput& steering) override;
    bool PlaceWithDirection(bool forward, const CQM2DLocation& pose, SSteeringInput& steering) override;
    bool FollowPointPath(SPathFollowRequest& request) override;
    // A towed airplane's nose gear turns with the unit ahead: refused past its limit.
    bool TurnWithUnitAhead(SPathFollowRequest& request) override;
    void ApplyTransform(const CMatrix3D& transform) override;
    bool GetSteeringState(SSteeringState& out) override;
    bool FollowPathStep(SPathPosition& position) override;
    bool SetPose(const CMatrix3D& pose) override;
    bool ReadPose(CSODefArchive& in, int unused) override;
    bool WritePose(CSODefArchive& out) override;
    bool GetPose(int part, SPartPose& out) override;
    bool CheckGearPoints(IPlacementRequest& request, const CMatrix3D& placement) override;
    bool PlaceOnSurface(IPlacementRequest& request, double defaultHeight,
                        const CMatrix3D& placement) override;
    bool GetParamValues(std::vector<SParamRecord>& out) override;

    // --- Parameter records, dimension points, clearances (calc_airplane_dimensions.cpp) ----------
    bool GetParamRecords(std::vector<SParamRecord>& out) override;
    // The cached lists beside the slots (CSODefCalcVehicle).
    using CSODefCalcVehicle::GetParamRecords;
    using CSODefCalcVehicle::GetParamValues;
    bool GetDimensionPoints(SCadPlacementRequest& request) override;
    // The clearance of a code: the entry's own value or the ICAO value for the airplane's code
    // letter; 0 for codes without a clearance.
    double GetClearance(const int& code);
    // One wing-tip edge point for the request's turn centre, moved by the clearance.
    void GetWingEdgePoint(const SCadPlacementRequest& request, bool left, CPoint2D& point, double clearance);
    // The centre points of engine index (from 0) and its mirror image; false beyond the engines.
    bool GetEnginePoints(unsigned index, SCadPlacementRequest& request);

    // --- Pose ------------------------------------------------------------------------------------
    // The kinematic core: the body-frame point guidePoint lands on the placement's origin, the
    // gears are steered towards the turn centre. A centre that would steer the nose gear past its
    // limit (MaxSteeringAngle) is moved out until the nose gear stands at the limit, and the
    // outcome says so. False, with the pose left as it was, where the nose gear cannot be held:
    // towed, turned by the unit ahead past its limit, or a centre ahead of the nose gear.
    bool SolveGearPoses(const CMatrix3D& placement, const CPoint3D& guidePoint, const CQM2DPoint& turnCentre);
    // At the origin with the nose gear steered by the angle (held at its limit).
    void SetNoseGearAngle(const CQMDiffPiAngle& angle);
    // At the origin with the nose gear at the data's maximum steering angle; straight when the
    // data gives none (UsableSteeringAngle).
    void SteerToMaximum(int unused = 0);

    const SAirplanePose& GetAirplanePose() const { return m_pose; }
    const CSODefDataAirplane& GetAirplaneData() const { return *m_pData; }
    const CSODefAttrAirplane& GetAirplaneAttributes() const { return *m_pAttr; }
    CSODefAttrAirplane* GetModifiableAirplaneAttributes() const { return m_pAttrMod; }

    // --- Service configuration -------------------------------------------------------------------
    // Created on first use with the current arrangement (or the data's own) and the gadget list.
    CSODefServiceLayout* GetServiceLayout();
    // Created on first use, empty or as a copy of the data's arrangement when that is current;
    // creating it discards the service layout.
    CSODefServiceArr& GetCurrentArrangement();

private:
    friend struct SAirplaneCalcPeer;  // the tests' view (vehicles/calc/testing/peers.h)
    // The construction steps after the members are set; kNoPreset applies none.
    void Construct(int preset);
    void BuildServiceConfigs();
    void SelectServiceConfig();
    // The current arrangement for reading: the data's own while no copy of it was needed yet.
    const CSODefServiceArr& ReadCurrentArrangement();
    void InitMotionSettings();
    void FillOuterOutline();
    // The outline's farthest lateral point from the reference at x on the straight-travel line;
    // the half wingspan without an outline.
    double GetStraightWingLateral(double x);
    double Value(int code) const;
    // The largest steering angle of the nose gear, positive: the data's maximum (code 6) when it
    // lies between 0 and a right angle, else kDefaultMaxSteeringAngle.
    double MaxSteeringAngle() const;
    // The turn centre's lateral position for a steering angle of the point at the wheelbase, the
    // angle limited to MaxSteeringAngle; the straight marker for a (near) zero angle.
    double CentreOfSteering(double angle) const;
    // FollowPointPath of an airplane towed in a combination (calc_airplane_slots.cpp): hung on the
    // unit ahead, or standing on the path ahead of the unit behind it in a chain followed from its
    // rear end.
    bool FollowAsTowedUnit(SPathFollowRequest& request);
    bool FollowAsRearUnit(SPathFollowRequest& request);
    // Places the body and turns the nose gear with the unit ahead; refused past the limit.
    bool HangOnUnitAhead(const CMatrix3D& body, SPathFollowRequest& request);
    // The tow coupling in the body frame: the stored one, else at the nose gear.
    CQM2DPoint TowCoupling() const;
    // A point-path step refused for the outcome's reason: the pose stays as it was. Always false.
    bool RefuseStep(SPathFollowRequest& request, EStepOutcome outcome);

    std::unique_ptr<CSODefServiceLayout> m_pServiceLayout;
    std::unique_ptr<CSODefServiceArr> m_pArrangement;
    // The data's arrangement is current, but not copied yet: most calculations only read it.
    bool m_arrangementIsData = false;
    std::vector<SSODefServiceConfig> m_serviceConfigs;  // to choose from; the first is the default one
    // The outer entities of the half outline, in the data's outline drawing (kept by the data for
    // its lifetime); chosen on first use.
    std::vector<const CCadEntity*> m_outerOutline;
    bool m_outerOutlineFilled = false;
    // The outline point found last for a turn centre on each side (left, right) and, third, the
    // lateral reach for straight travel: the wing-tip codes ask for one centre with different
    // clearances. Emptied when the outline is filled.
    struct SWingEdgeMemo {
        bool valid = false;
        CQM2DPoint centre;
        CQM2DPoint point;
        bool directionKnown = false;  // the clearance direction below, taken on first use
        double directionCos = 0.0;
        double directionSin = 0.0;
    };
    std::array<SWingEdgeMemo, 3> m_wingEdgeMemo;
    EStepOutcome m_steering = EStepOutcome::kDone;  // of the last pose request
};
