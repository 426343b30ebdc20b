// CSODefCadTowbar (class id 72): the drawing of a tow-bar. A tow-bar has no stored geometry of its
// own: it is drawn as a strip of its length and width with half-round ends, a coupling mark and its
// name, or in the block-reference view as two template symbols scaled to the bar. It draws no
// dimensions and is never hit.
#pragma once

#include "vehicles/cad/cad_ground_vehicle.h"
#include "vehicles/calc/calc_trailer.h"

class CSODefCadTowbar : public CSODefCadGroundVehicle {
public:
    static constexpr int kClassId = 72;
    static constexpr int kBarSymbol = 10;
    static constexpr int kEndSymbol = 20;
    // The length the end symbol covers: the bar symbol is stretched over the rest.
    static constexpr double kEndSymbolLength = 0.18;
    // The width the template symbols are drawn for.
    static constexpr double kSymbolWidth = 0.16;

    explicit CSODefCadTowbar(const CSODefCalcTowbar& calc);
    explicit CSODefCadTowbar(CSODefCalcTowbar& calc);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCadTowbar"; }

    // Appends one block to the list (which is not emptied) and one matrix, the bar's placement.
    bool GetLayerDrawings(CCadBlockList& out) const override;
    bool GetPartMatrices(std::vector<CMatrix3D>& out) const override;
    bool DrawView(CBlockDescriptor& target, bool expand) const override;
    bool DrawFullView(CBlockDescriptor& target, bool expand) const override {
        return DrawView(target, expand);
    }
    bool AppendFullView(CBlockDescriptor& target, bool expand) const override;
    bool DrawOutline(CBlockDescriptor& target) const override;
    bool GetPartShape(const int& part, const CSODefSxeUserData& entry, const CSim5Envelope* context,
                      SPartShape& out) override;
    bool IsPointInside(const CQM2DPoint& point) const override;

    // The strip (fill, outline, mark and label) in the bar's frame; outlineOnly draws the outline
    // alone. Nothing (true) unless the drawing state is 2.
    bool DrawTowbar(CBlockDescriptor& block, bool outlineOnly) const;
    // The two template symbols scaled to the bar, in any drawing state.
    bool DrawTowbarBlockReference(CBlockDescriptor& block) const;
    // The closed strip from x 0 to the length with half-round ends of half the width.
    CCadPolyLine MakeStripContour() const;

private:
    const CSODefDataTowbar& Data() const { return m_towbar->GetTowbarData(); }
    const CMatrix3D& Placement() const;

    const CSODefCalcTowbar* m_towbar;  // not owned
};
