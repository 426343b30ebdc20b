// CSODefCadAirplane (class id 8): the drawing object of an airplane. It turns the airplane's stored
// drawings, the attribute object's styles and the calculated pose into CAD blocks: the view of the
// display mode (plan, front or side elevation), the outline, the engines and engine zones, the
// part matrices and the plan at maximum nose-gear steering. The pages build it on the stack on a
// modifiable calculation object, which must outlive it and stays posed while it draws.
#pragma once

#include <memory>
#include <vector>

#include "geometry/block_descriptor.h"
#include "geometry/matrix3d.h"
#include "vehicles/cad/cad_callbacks.h"
#include "vehicles/calc/calc_airplane.h"

class CSODefCadAirplane : public CSODefCadVehicle, public CSODefGadgetCadCallb, public ICSODefCadBase {
public:
    static constexpr int kClassId = 8;

    // Read-only: DrawAtMaxSteering refuses to draw.
    explicit CSODefCadAirplane(const CSODefCalcAirplane* calc);
    explicit CSODefCadAirplane(CSODefCalcAirplane* calc);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCadAirplane"; }

    const CBlockDescriptor& GetStoredDrawing(int elementId, int kind, bool* found) const override;
    const CSODefObjectInfo* GetObjectHandle() const override;
    // The outline test belongs to the hit-test code, which this object does not carry yet.
    bool IsPointInside(const CQM2DPoint&) const override { return false; }

    // The view of the display mode (a positive alternate-view setting forces mode 4, which draws
    // the plan). Nothing is drawn (true) unless the attribute object is ready to draw (state 2).
    bool DrawView(CBlockDescriptor& target, bool expand) const override;
    bool DrawFullView(CBlockDescriptor& target, bool expand) const override;
    bool DrawPlanView(CBlockDescriptor& target, bool expand) const;
    bool DrawFrontElevation(CBlockDescriptor& target, bool expand) const;
    bool DrawSideElevation(CBlockDescriptor& target, bool expand) const;
    bool DrawEngineOutlines(CBlockDescriptor& outlines, CBlockDescriptor& fills) const;
    bool DrawEngineZones(CBlockDescriptor& outlines, CBlockDescriptor& fills) const;
    // The stored outline flattened within 0.01, in the airplane's own frame.
    bool GetOutlinePolygon(std::vector<CPoint2D>& points) const override;
    bool DrawOutline(CBlockDescriptor& target) const override;
    bool GetPartMatrices(std::vector<CMatrix3D>& matrices) const override;
    // The layers of the posed airplane, one block per matrix of GetPartMatrices: in plan view the
    // body (with jet blast and main gear, by reference) and the gear groups; in the alternate view the
    // stored block set. Other modes give an empty list. False, list empty, when a layer fails.
    bool GetLayerDrawings(TCadBlockList& drawings) const override;
    // The nose gear and further gear groups, one block each, when the wheel style (key 7) is set.
    bool GetGearLayerDrawings(TCadBlockList& drawings) const;
    // The alternate view's layers: references to the stored block set (body, nose gear, gear groups).
    bool GetBlockSetLayers(TCadBlockList& drawings) const;
    // The pilot's-eye marker (circle and "PE") when its item is shown (state 2). Always true.
    bool DrawPilotEyeMarker(CBlockDescriptor& target) const;
    // Steers the modifiable calculation object to its maximum nose-gear angle and draws the plan
    // layers without placing them. False on a read-only drawing.
    bool DrawAtMaxSteering(CBlockDescriptor& target);

    // Plan layers, each into its own block.
    bool DrawPlanOutline(CBlockDescriptor& block, bool expand) const;
    bool DrawPlanDetails(CBlockDescriptor& block, bool expand) const;
    bool DrawGearDetails(CBlockDescriptor& block) const;
    bool DrawPlanFill(CBlockDescriptor& block) const;
    bool DrawPlanGear(CBlockDescriptor& block) const;
    bool DrawPlanExtraLayers(CBlockDescriptor& block) const;

private:
    const CSODefDataAirplane& Data() const { return m_pCalc->GetAirplaneData(); }
    const CSODefAttrAirplane& Attr() const { return m_pCalc->GetAirplaneAttributes(); }
    const SAirplanePose& Pose() const { return m_pCalc->GetAirplanePose(); }
    int EffectiveMode() const;
    SCadStyle Style(int key) const;
    // The group's tyres in its own frame; false when the group does not exist.
    bool DrawWheelGroup(std::size_t group, CBlockDescriptor& block, const SCadStyle& wheelStyle,
                        const SCadStyle& pen) const;
    void AddInsert(CBlockDescriptor& block, int elementId, int view) const;
    bool DrawElevation(int element, CBlockDescriptor& target, bool expand) const;

    CSODefCalcAirplane* m_pModifiableCalc;  // null when built read-only
    const CSODefCalcAirplane* m_pCalc;      // always set
    SCadStyle m_overrideStyle;              // not set: no caller changes it
    double m_overrideWidth = 0.0;
};
