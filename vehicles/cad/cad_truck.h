// CSODefCadTruck (class id 18): the drawing of a truck, one rigid body with up to three wheel lists.
// It draws the body's stored elements placed by the body matrix: the plan view, the side elevation,
// the outline, the layer drawings with their part matrices, the block-reference view of display
// mode 4, dimension shapes and the hit test. The plan view keeps each wheel's first drawing and
// reuses it for the object's lifetime. The calculation object must stay alive and posed while the
// drawing draws.
#pragma once

#include <array>

#include "vehicles/cad/cad_truck_and_trailer.h"
#include "vehicles/calc/calc_truck.h"

class CSODefCadTruck : public CSODefCadTruckAndTrailer {
public:
    static constexpr int kClassId = 18;

    explicit CSODefCadTruck(const CSODefCalcTruck& calc);
    explicit CSODefCadTruck(CSODefCalcTruck& calc);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCadTruck"; }

    bool GetLayerDrawings(CCadBlockList& out) const override;
    bool GetPartMatrices(std::vector<CMatrix3D>& out) const override;
    bool DrawOutline(CBlockDescriptor& target) const override;
    bool IsPointInside(const CQM2DPoint& point) const override;

private:
    friend struct STruckDrawingPeer;  // the tests' view (vehicles/cad/testing/peers.h)
    const CSODefCalcTruck& Truck() const { return *m_truck; }
    const CSODefDataTruck& Data() const { return m_truck->GetTruckData(); }
    const CMatrix3D& Body() const { return m_truck->GetTruckPose().body; }

    // The body is group 0.
    const std::vector<CMatrix3D>& GroupAxles(int) const override { return Truck().GetTruckPose().axles; }
    const std::vector<SSODefWheelEntry>& WheelEntries() const override { return Truck().GetWheelEntries(); }
    bool IsInGroup(const SSODefWheelEntry&, int) const override { return true; }

    std::size_t PlanRoom() const override;
    bool DrawPlanViewFrom(CBlockDescriptor& target, bool expand, std::size_t first,
                          bool makeRoom) const override;
    bool DrawPlanViewInLayers(CBlockDescriptor& target, bool expand) const override;
    bool DrawSideElevation(CBlockDescriptor& target, bool expand) const override;
    bool GetBlockSetLayers(CCadBlockList& out) const override;

    bool DrawPlanFill(int g, CBlockDescriptor& block) const override;
    bool DrawPlanWheels(CBlockDescriptor& block) const;
    bool DrawFixedWheels(CBlockDescriptor& block, bool useCache) const;
    bool DrawFixedWheelLayer(int, CBlockDescriptor& block) const override {
        return DrawFixedWheels(block, false);
    }
    // One plan wheel of list (0, 1, 2) at index k, from the cache when asked and present, appended to
    // the block at the placement (the cache keeps it unplaced).
    bool DrawPlanWheel(std::size_t list, std::size_t k, const CSODefGearGroup& set, bool useCache,
                       const CMatrix3D& placement, CBlockDescriptor& block) const;
    bool AddSteeredWheelLayers(int g, CCadBlockList& out) const override;
    bool DrawSideFill(CBlockDescriptor& block) const;

    bool GetContourGroup(int part, int& g) const override;
    bool BuildWheelShape(int part, double margin, SPartShape& out) const override;

    const CSODefCalcTruck* m_truck;  // not owned
    mutable std::array<std::vector<CBlockDescriptor>, 3> m_wheelCaches;
};
