// CSODefCadTrailer (class id 22): the drawing of a trailer, a chain of axle groups. Every group
// draws its own stored elements (group g numbers them g x 20 + n) placed by its plan matrix: the
// plan view, the side elevation, the outline, the layer drawings with their part matrices, the
// block-reference view of display mode 4, dimension shapes and the hit test. The calculation
// object must stay alive and posed while the drawing draws.
#pragma once

#include "vehicles/cad/cad_truck_and_trailer.h"
#include "vehicles/calc/calc_trailer.h"

class CSODefCadTrailer : public CSODefCadTruckAndTrailer {
public:
    static constexpr int kClassId = 22;

    explicit CSODefCadTrailer(const CSODefCalcTrailer& calc);
    explicit CSODefCadTrailer(CSODefCalcTrailer& calc);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCadTrailer"; }

    bool GetLayerDrawings(CCadBlockList& out) const override;
    bool GetPartMatrices(std::vector<CMatrix3D>& out) const override;
    bool DrawOutline(CBlockDescriptor& target) const override;
    bool IsPointInside(const CQM2DPoint& point) const override;

private:
    const CSODefCalcTrailer& Trailer() const { return *m_trailer; }
    const CSODefDataTrailer& Data() const { return m_trailer->GetTrailerData(); }
    const SAxleGroupPose& Group(int g) const { return m_trailer->GetGroups()[static_cast<std::size_t>(g)]; }

    int GroupCount() const { return static_cast<int>(m_trailer->GetGroups().size()); }
    const std::vector<CMatrix3D>& GroupAxles(int g) const override { return Group(g).axles; }
    const std::vector<SSODefWheelEntry>& WheelEntries() const override { return Trailer().GetWheelEntries(); }
    bool IsInGroup(const SSODefWheelEntry& entry, int g) const override { return entry.groupIndex == g; }

    std::size_t PlanRoom() const override;
    bool DrawPlanViewFrom(CBlockDescriptor& target, bool expand, std::size_t first,
                          bool makeRoom) const override;
    bool DrawPlanViewInLayers(CBlockDescriptor& target, bool expand) const override;
    bool DrawSideElevation(CBlockDescriptor& target, bool expand) const override;
    bool GetBlockSetLayers(CCadBlockList& out) const override;

    bool DrawPlanFill(int g, CBlockDescriptor& block) const override;
    bool DrawFillOf(int element, CBlockDescriptor& block) const;
    bool DrawPlanWheels(int g, CBlockDescriptor& block) const;
    bool DrawFixedWheels(int g, CBlockDescriptor& block) const;
    bool DrawFixedWheelLayer(int g, CBlockDescriptor& block) const override {
        return DrawFixedWheels(g, block);
    }
    bool AddSteeredWheelLayers(int g, CCadBlockList& out) const override;
    void AddSideDevice(int g, int view, CBlockDescriptor& block, bool expand) const override;
    bool DrawSideFill(int g, CBlockDescriptor& block) const;
    bool DrawDrawbar(int g, CBlockDescriptor& block, bool expand) const;
    bool HasDrawbar(int g) const;

    bool GetContourGroup(int part, int& g) const override;
    bool BuildWheelShape(int part, double margin, SPartShape& out) const override;

    const CSODefCalcTrailer* m_trailer;  // not owned
};
