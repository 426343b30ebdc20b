// CSODefCadTrailer (class id 22): the drawing of a trailer, a chain of axle groups. Every group
// draws its own stored elements (group g numbers them g x 20 + n) placed by its plan matrix: the
// plan view, the side elevation, the outline, the layer drawings with their part matrices, the
// block-reference view of display mode 4, dimension shapes and the hit test. The calculation
// object must stay alive and posed while the drawing draws.
#pragma once

#include "vehicles/cad/cad_ground_vehicle.h"
#include "vehicles/calc/calc_trailer.h"

class CSODefCadTrailer : public CSODefCadGroundVehicle {
public:
    static constexpr int kClassId = 22;

    explicit CSODefCadTrailer(const CSODefCalcTrailer& calc);
    explicit CSODefCadTrailer(CSODefCalcTrailer& calc);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCadTrailer"; }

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
    // The rear coupling device's placement in the side view, turned by the pitch between this
    // vehicle's rear coupling and the towed unit's front coupling.
    CMatrix3D GetCouplingMatrix() const;
    // Mode 0: the current mode; 3: a stored side drawing of the device; 4: its symbol.
    bool HasCouplingDevice(int mode) const { return HasCouplingDevice(mode, GroupCount() - 1); }

private:
    const CSODefCalcTrailer& Trailer() const { return *m_trailer; }
    const CSODefDataTrailer& Data() const { return m_trailer->GetTrailerData(); }
    int GroupCount() const { return static_cast<int>(m_trailer->GetGroups().size()); }
    const SAxleGroupPose& Group(int g) const { return m_trailer->GetGroups()[static_cast<std::size_t>(g)]; }
    static int Element(int g, int n) { return g * 20 + n; }
    const SSODefCoupling& LastRearCoupling() const;

    // Plan layers of group g; the outline and details styles go on the entities from `first` on.
    bool DrawPlanOutline(int g, CBlockDescriptor& block, bool expand, std::size_t first = 0) const;
    bool DrawPlanDetails(int g, CBlockDescriptor& block, bool expand, std::size_t first = 0) const;
    // The plan view drawn group by group into blocks of their own, then gathered per layer: for a
    // target that holds entities or a flag word already.
    bool DrawPlanViewInLayers(CBlockDescriptor& target, bool expand) const;
    // Room for every entity the plan view can add.
    std::size_t PlanRoom() const;
    // The plan view drawn after the target's first `first` entities, which stay as they are; with
    // makeRoom, room for it is made first.
    bool DrawPlanViewFrom(CBlockDescriptor& target, bool expand, std::size_t first, bool makeRoom) const;
    bool DrawPlanFill(int g, CBlockDescriptor& block) const;
    bool DrawFillOf(int element, CBlockDescriptor& block) const;
    bool DrawPlanExtraLayer(int g, CBlockDescriptor& block) const;
    bool DrawPlanWheels(int g, CBlockDescriptor& block) const;
    bool DrawFixedWheels(int g, CBlockDescriptor& block) const;
    // Side-elevation layers of group g.
    bool DrawSideOutline(int g, CBlockDescriptor& block, bool expand) const;
    bool DrawSideDetails(int g, CBlockDescriptor& block, bool expand) const;
    void AddSideDevice(int g, int view, CBlockDescriptor& block, bool expand) const;
    bool DrawSideFill(int g, CBlockDescriptor& block) const;
    bool DrawSideExtraLayer(int g, CBlockDescriptor& block) const;
    bool DrawSideWheels(int g, CBlockDescriptor& block) const;
    bool DrawDrawbar(int g, CBlockDescriptor& block, bool expand) const;
    // The rear coupling device of group g (elements g x 20 + 5 and, in mode 4, g x 20 + 52).
    bool HasCouplingDevice(int mode, int g) const;
    bool DrawCouplingOutline(int g, CBlockDescriptor& block, bool expand) const;
    bool DrawCouplingDetails(int g, CBlockDescriptor& block, bool expand) const;
    bool AddSteeredWheelLayers(int g, CCadBlockList& out) const;
    bool AddSideWheelLayers(int g, CCadBlockList& out) const;
    bool HasDrawbar(int g) const;

    const CSODefCalcTrailer* m_trailer;  // not owned
};
