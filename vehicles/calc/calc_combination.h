// CSODefCalcCombination: the calculation of a vehicle combination, a towing unit followed by the
// units it tows (trailers, tow-bars, a towed airplane). It builds one calculation object per unit
// through the calculation registry, couples them into a chain (unit n has the code 16 (n + 1)),
// places the chain from a reference pose and answers every slot by delegating to its units.
//
// The chain has one unit per unit of the data object, every copy of a stored entry counted. When a
// unit cannot be built (its data does not load, or no calculation is made for it) the chain is
// left empty and IsComplete answers false; the calculation factory then hands out nothing.
// A combination without units places and steps nothing: those slots answer false.
#pragma once

#include <memory>
#include <vector>

#include "vehicles/calc/calc_kind.h"
#include "vehicles/library/attr_combination.h"
#include "vehicles/library/data_combination.h"

class CSODefCalcCombination : public TSODefCalcKind<CSODefDataCombination, CSODefAttrCombination> {
public:
    static constexpr int kClassId = 13;
    static constexpr int kGuideCode = 60;
    static constexpr int kReferenceCode = 71;

    // With a preset, the caller's attribute object read-only, or the caller's to change: calc_kind.h.
    CSODefCalcCombination(const CSODefDataCombination& data,
                          const TSODefGivenAttr<CSODefAttrCombination>& given);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCalcCombination"; }

    void ApplyPreset(int preset) override;
    bool BuildAttributeList(int option) override;

    bool NextUnit(int& cursor, CSODefCalcVehicle*& unit) override;
    bool NextParamRecord(bool restart, int kind, const SParamRecord*& record) override;

    bool PlaceAtLocation(const CQM2DLocation& pose, const CQM2DPoint& guidePoint, int part,
                         SSteeringInput& steering) override;
    bool PlaceWithDirection(bool forward, const CQM2DLocation& pose, SSteeringInput& steering) override;
    bool FollowPointPath(SPathFollowRequest& request) override;
    void ApplyTransform(const CMatrix3D& transform) override;
    // The poses of every unit.
    std::unique_ptr<CKeptPose> KeepPose() override;
    bool GetSteeringState(SSteeringState& out) override;
    bool RestorePose(const std::vector<SSavedPartPose>* saved) override;
    bool FollowPathStep(SPathPosition& position) override;
    bool SetPose(const CMatrix3D& pose) override;
    bool ReadPose(CSODefArchive& in, int unused) override;
    bool WritePose(CSODefArchive& out) override;
    // 0 the first unit's body; 1 and 2 that type of the guide unit; 4 the last unit's rear
    // coupling; 5 the last unit's body.
    const CMatrix3D& GetPartMatrix(int type) override;
    bool GetLocation(int part, SPartLocation& out) override;
    // 0x10000 asks the last unit for its vehicle part.
    bool GetPose(int part, SPartPose& out) override;
    bool CheckGearPoints(IPlacementRequest& request, const CMatrix3D& placement) override;
    bool PlaceOnSurface(IPlacementRequest& request, double defaultHeight,
                        const CMatrix3D& placement) override;
    bool QueryInfo(SCalcQuery& query) override;
    bool GetDimensionPoints(SCadPlacementRequest& request) override;
    bool GetPartTransforms(std::vector<SPartTransform>& out) override;
    bool GetParamRecords(std::vector<SParamRecord>& out) override;
    bool GetParamValues(std::vector<SParamRecord>& out) override;
    // The cached lists beside the slots (CSODefCalcVehicle).
    using CSODefCalcVehicle::GetParamRecords;
    using CSODefCalcVehicle::GetParamValues;
    void PropagateSetting(SGuidePointSettings* settings) override;

    // Hangs the units off one another at their couplings with the given articulation angles and
    // centres, then moves the chain so that the guide point g of part p lands on the target pose.
    bool PlaceChain(const CMatrix3D& target, const CPoint3D& guidePoint, int part,
                    const std::vector<CQMDiffAngle>& angles, const std::vector<CQM2DPoint>& centres);
    // The first unit whose unit code has the same bits 4 to 15 as the code; null when none.
    const std::shared_ptr<CSODefCalcVehicle>& FindUnitByCode(int code) const;

    const std::vector<std::shared_ptr<CSODefCalcVehicle>>& GetUnits() const { return m_units; }
    // Whether every unit of the data object got its calculation object.
    bool IsComplete() const { return m_complete; }

private:
    // The construction steps after the members are set; kNoPreset applies none.
    void Initialise(int preset);
    void BuildUnits();
    // The calculation object of unit n (counted over copies); null when it cannot be made.
    std::unique_ptr<CSODefCalcVehicle> MakeUnit(int n);
    bool HasAirplaneAttribute() const { return m_pAttr->HasEmbedded(); }
    // The unit of a part code counted from 1 (code / 16); null when there is none.
    CSODefCalcVehicle* UnitOfCode(int code) const;
    CSODefCalcVehicle* FirstUnit() const { return m_units.empty() ? nullptr : m_units.front().get(); }
    CSODefCalcVehicle* LastUnit() const { return m_units.empty() ? nullptr : m_units.back().get(); }

    std::vector<std::shared_ptr<CSODefCalcVehicle>> m_units;  // towing order
    bool m_complete = true;                                   // every unit of the data was built
};
