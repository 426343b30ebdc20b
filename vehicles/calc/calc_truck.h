// CSODefCalcTruck: the calculation of trucks, rigid bodies that turn about a centre on their rear
// axle line, with steered wheels on the front axle list (wheel ids 0 to 99) and on the third list
// (ids 200 to 299). From a placement and one turn centre it computes the body matrix, every steered
// wheel's matrix (turned by the Ackermann geometry), the side-view axle lines and the guide-point
// matrix.
//
// Frames: x forward, y to the left, z up, origin on the rear axle line; metres and radians. The
// turn centre (0, 9999999999) means straight.
#pragma once

#include <memory>
#include <vector>

#include "geometry/point3d.h"
#include "vehicles/calc/calc_kind.h"
#include "vehicles/library/attr_truck_trailer.h"
#include "vehicles/library/data_truck.h"
#include "vehicles/library/wheel_sets.h"

struct STruckPose {
    CMatrix3D body;                      // the truck frame in the placement frame
    std::vector<CMatrix3D> frontWheels;  // one per wheel of axle list 1
    std::vector<CMatrix3D> rearWheels;   // one per wheel of axle list 3
    CMatrix3D guide;                     // the guide point's pose
    std::vector<CMatrix3D> axles;        // side-view axle lines
    CQM2DPoint centre;                   // turn centre; undefined in a new record
};

// Twice the largest lateral reach (wheel y + tyre y + half the tyre width) over the list, at least
// 0: the outer width of a symmetric axle list.
double GetAxleListWidth(const CSODefGearList& list);

class CSODefCalcTruck : public TSODefCalcKind<CSODefDataTruck, CSODefAttrTruckAndTrailer> {
public:
    static constexpr int kClassId = 16;
    static constexpr int kGuideCode = 60;
    static constexpr int kReferenceCode = 71;

    // With a preset, the caller's attribute object read-only, or the caller's to change: calc_kind.h.
    CSODefCalcTruck(const CSODefDataTruck& data, const TSODefGivenAttr<CSODefAttrTruckAndTrailer>& given);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCalcTruck"; }

    // calc_truck_presets.cpp
    void ApplyPreset(int preset) override;
    bool BuildAttributeList(int option) override;
    bool GetParamRecords(std::vector<SParamRecord>& out) override;
    bool GetParamValues(std::vector<SParamRecord>& out) override;
    // The cached lists beside the slots (CSODefCalcVehicle).
    using CSODefCalcVehicle::GetParamRecords;
    using CSODefCalcVehicle::GetParamValues;
    // Writes the entries of the dimension codes 326, 302 and 301 that the record list holds; with
    // onlyMissing only those the entry list does not hold yet.
    void AddDimensionEntries(bool onlyMissing);

    bool PlaceAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint, int part,
                         SSteeringInput& steering) override;
    bool PlaceWithDirection(bool forward, const CQM2DLocation& pose, SSteeringInput& steering) override;
    bool FollowPointPath(SPathFollowRequest& request) override;
    void ApplyTransform(const CMatrix3D& transform) override;
    std::unique_ptr<CKeptPose> KeepPose() override {
        return std::make_unique<TKeptMembers<STruckPose>>(m_pose);
    }
    bool GetSteeringState(SSteeringState& out) override;
    // False, changing nothing, when no saved record carries the truck's part code.
    bool RestorePose(const std::vector<SSavedPartPose>* saved) override;
    // calc_truck_step.cpp
    bool FollowPathStep(SPathPosition& position) override;
    bool SetPose(const CMatrix3D& pose) override;
    bool ReadPose(CSODefArchive& in, int unused) override;
    bool WritePose(CSODefArchive& out) override;
    // 0 and 1 the body, 2 the guide, 4 the rear coupling (kept until the next such call).
    const CMatrix3D& GetPartMatrix(int type) override;
    bool GetLocation(int part, SPartLocation& out) override;
    bool GetPose(int part, SPartPose& out) override;
    bool CheckGearPoints(IPlacementRequest& request, const CMatrix3D& placement) override;
    // False, changing nothing, for a truck without wheels.
    bool PlaceOnSurface(IPlacementRequest& request, double defaultHeight,
                        const CMatrix3D& placement) override;
    bool QueryInfo(SCalcQuery& query) override;
    bool GetDimensionPoints(SCadPlacementRequest& request) override;
    bool GetPartTransforms(std::vector<SPartTransform>& out) override;

    // The kinematic core. The placement's height is kept; presetAxles contribute their
    // translations in order.
    bool SolveWheelPoses(const CMatrix3D& placement, const CPoint3D& point, const CQM2DPoint& centre,
                         const std::vector<CMatrix3D>* presetAxles = nullptr);
    // Straight below 1e-4, else the centre (0, wheelbase / tan(angle)), at the origin.
    bool PoseWithSteeringAngle(double angle);

    const STruckPose& GetTruckPose() const { return m_pose; }
    const CSODefDataTruck& GetTruckData() const { return *m_pData; }
    double GetWheelbase() const;
    // The front axle's steering limit: the stored maximum steering angle when it lies above 0 and
    // below a right angle, else a right angle.
    double MaxSteeringAngle() const;
    const std::vector<SSODefWheelEntry>& GetWheelEntries() const { return m_entries; }

private:
    // The construction steps after the members are set; kNoPreset applies none.
    void Initialise(int preset);
    std::vector<CMatrix3D> PoseWheels(const CSODefGearList& list, const CQM2DPoint& centre) const;
    // The points the truck rests on; needs wheel entries.
    SGearTriangle GearTriangle() const;

    STruckPose m_pose;
    std::vector<SSODefWheelEntry> m_entries;  // GetWheels of the data object
    CMatrix3D m_rearCouplingMatrix;           // GetPartMatrix(4)
};
