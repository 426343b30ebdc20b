// CSODefCadTruck (class id 18): the drawing of a truck, one rigid body with up to three wheel lists.
// It draws the body's stored elements placed by the body matrix: the plan view, the side elevation,
// the outline, the layer drawings with their part matrices, the block-reference view of display
// mode 4, dimension shapes and the hit test. The plan view keeps each wheel's first drawing and
// reuses it for the object's lifetime. The calculation object must stay alive and posed while the
// drawing draws.
#pragma once

#include <array>

#include "vehicles/cad/cad_ground_vehicle.h"
#include "vehicles/calc/calc_truck.h"

class CSODefCadTruck : public CSODefCadGroundVehicle {
public:
    static constexpr int kClassId = 18;

    explicit CSODefCadTruck(const CSODefCalcTruck& calc);
    explicit CSODefCadTruck(CSODefCalcTruck& calc);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCadTruck"; }

    bool GetLayerDrawings(CCadBlockList& out) const override;
    bool GetPartMatrices(std::vector<CMatrix3D>& out) const override;
    bool DrawView(CBlockDescriptor& target, bool expand) const override;
    bool DrawFullView(CBlockDescriptor& target, bool expand) const override {
        return DrawView(target, expand);
    }
    std::size_t FullViewRoom() const override;
    bool AppendFullView(CBlockDescriptor& target, bool expand) const override;
    bool DrawOutline(CBlockDescriptor& target) const override;
    bool GetPartShape(const int& part, const CSODefSxeUserData& entry, const CSim5Envelope* context,
                      SPartShape& out) override;
    bool IsPointInside(const CQM2DPoint& point) const override;

    bool DrawPlanView(CBlockDescriptor& target, bool expand) const;
    bool DrawSideElevation(CBlockDescriptor& target, bool expand) const;
    bool DrawBlockReferenceView(CBlockDescriptor& target) const;
    bool GetBlockSetLayers(CCadBlockList& out) const;
    CMatrix3D GetCouplingMatrix() const;
    bool HasCouplingDevice(int mode) const;

    // Wheel drawings kept by the plan view, per wheel list (1, 2, 3 at index 0, 1, 2).
    std::size_t GetCachedWheelCount(std::size_t list) const { return m_wheelCaches[list].size(); }

private:
    const CSODefCalcTruck& Truck() const { return *m_truck; }
    const CSODefDataTruck& Data() const { return m_truck->GetTruckData(); }
    const CMatrix3D& Body() const { return m_truck->GetTruckPose().body; }
    const SSODefCoupling& RearCoupling() const;

    // The outline and details styles go on the entities from `first` on.
    bool DrawPlanOutline(CBlockDescriptor& block, bool expand, std::size_t first = 0) const;
    bool DrawPlanDetails(CBlockDescriptor& block, bool expand, std::size_t first = 0) const;
    // The plan view drawn layer by layer into blocks of their own, then appended: for a target that
    // holds entities or a flag word already.
    bool DrawPlanViewInLayers(CBlockDescriptor& target, bool expand) const;
    // Room for every entity the plan view can add.
    std::size_t PlanRoom() const;
    // The plan view drawn after the target's first `first` entities, which stay as they are; with
    // makeRoom, room for it is made first.
    bool DrawPlanViewFrom(CBlockDescriptor& target, bool expand, std::size_t first, bool makeRoom) const;
    bool DrawPlanFill(CBlockDescriptor& block) const;
    bool DrawPlanExtraLayer(CBlockDescriptor& block) const;
    bool DrawPlanWheels(CBlockDescriptor& block) const;
    bool DrawFixedWheels(CBlockDescriptor& block, bool useCache) const;
    // One plan wheel of list (0, 1, 2) at index k, from the cache when asked and present, appended to
    // the block at the placement (the cache keeps it unplaced).
    bool DrawPlanWheel(std::size_t list, std::size_t k, const CSODefGearGroup& set, bool useCache,
                       const CMatrix3D& placement, CBlockDescriptor& block) const;
    bool DrawSideOutline(CBlockDescriptor& block, bool expand) const;
    bool DrawSideDetails(CBlockDescriptor& block, bool expand) const;
    bool DrawSideFill(CBlockDescriptor& block) const;
    bool DrawSideExtraLayer(CBlockDescriptor& block) const;
    bool DrawSideWheels(CBlockDescriptor& block) const;
    bool DrawCouplingOutline(CBlockDescriptor& block, bool expand) const;
    bool DrawCouplingDetails(CBlockDescriptor& block, bool expand) const;
    bool AddSteeredWheelLayers(CCadBlockList& out) const;
    bool AddSideWheelLayers(CCadBlockList& out) const;

    const CSODefCalcTruck* m_truck;  // not owned
    mutable std::array<std::vector<CBlockDescriptor>, 3> m_wheelCaches;
};
