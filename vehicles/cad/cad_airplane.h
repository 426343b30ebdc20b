// CSODefCadAirplane (class id 8): the drawing object of an airplane. It turns the airplane's stored
// drawings, the attribute object's styles and the calculated pose into CAD blocks: the view of the
// display mode (plan, front or side elevation), the outline, the engines and engine zones, the
// part matrices and the plan at maximum nose-gear steering. The pages build it on the stack on a
// modifiable calculation object, which must outlive it and stays posed while it draws.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/block_descriptor.h"
#include "geometry/cad_with_attr.h"
#include "geometry/matrix3d.h"
#include "geometry/path_segment.h"
#include "vehicles/cad/cad_aircraft.h"
#include "vehicles/cad/cad_path_context.h"
#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/sim5_envelope.h"

class CSODefCadAirplane : public CSODefCadAircraft {
public:
    static constexpr int kClassId = 8;

    // Read-only: DrawAtMaxSteering refuses to draw.
    explicit CSODefCadAirplane(const CSODefCalcAirplane* calc);
    explicit CSODefCadAirplane(CSODefCalcAirplane* calc);
    // The drawing owns nothing beyond its members; the calculation object is left alone.
    ~CSODefCadAirplane() override;
    CSODefCadAirplane(const CSODefCadAirplane&) = delete;
    CSODefCadAirplane& operator=(const CSODefCadAirplane&) = delete;

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCadAirplane"; }

    // Whether the point lies in the box of the stored plan outline placed by the body matrix;
    // false everywhere when there is no plan outline (airplane_hit_test.cpp).
    bool IsPointInside(const CQM2DPoint& point) const override;

    // The view of the display mode (a positive alternate-view setting forces mode 4, which draws
    // the plan). Nothing is drawn (true) unless the attribute object is ready to draw (state 2).
    bool DrawView(CBlockDescriptor& target, bool expand) const override;
    bool DrawFullView(CBlockDescriptor& target, bool expand) const override;
    bool DrawPlanView(CBlockDescriptor& target, bool expand) const;
    // The service view: plan, engines, service points, jet blast and the service vehicles around
    // the airplane, replacing what the target held. False on a read-only drawing (nothing drawn).
    bool DrawServiceView(CBlockDescriptor& target, bool expand) const;
    bool DrawEngineOutlines(CBlockDescriptor& outlines, CBlockDescriptor& fills) const;
    bool DrawEngineZones(CBlockDescriptor& outlines, CBlockDescriptor& fills) const;
    // The stored outline flattened within 0.01, in the airplane's own frame.
    bool GetOutlinePolygon(std::vector<CPoint2D>& points) const override;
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

    // The clearance outline of attribute item 130 around the airplane, in its own frame
    // (clearance_outline.cpp). True also when nothing is to be drawn; false for an unset
    // clearance set or an outline that cannot be built.
    bool DrawClearanceOutline(CBlockDescriptor& target) const;
    // The closed outline (lines only) for the clearances (front, outline, side, rear) and the
    // label anchor; false when it cannot be built.
    bool BuildClearanceOutline(const std::array<float, 4>& clearances, CBlockDescriptor& outline,
                               CPoint2D& anchor) const;

    // Display mode 4 by reference: inserts of the block set placed by the part matrices, then the
    // overlays (cad_airplane_block_view.cpp). Appends to the target; always true.
    bool DrawBlockReferenceView(CBlockDescriptor& target) const;
    // The service vehicles around the current pose, each in display mode 4 when its data carry the
    // block-reference flag; appended to the target.
    void DrawServiceVehiclesByReference(CBlockDescriptor& target) const;

    // --- Path drawings (airplane_path_polylines.cpp, airplane_path_styles.cpp) ----------------
    // Traced paths of the entry's points over the context's placements of one step.
    bool GetPolylines(CSODefCadPathContext& context, const CSODefSxeUserData& entry, unsigned step,
                      std::vector<CCadPolyLineWithAttrPtr>& out) override;
    bool DrawClearanceZone(CSODefCadPathContext& context, const CSODefSxeUserData& entry, int step,
                           std::vector<CCadAreaWithAttrPtr>& areas) override;
    bool DrawSweptArea(const CSim5Envelope& envelope, const CSODefSxeUserData& entry,
                       std::vector<CCadAreaWithAttrPtr>& areas) override;
    bool ApplyStyles(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                     std::vector<CCadPolyLineWithAttrPtr>& polylines) override;
    // The shape of a dimension or clearance item (airplane_part_shapes.cpp).
    bool GetPartShape(const int& part, const CSODefSxeUserData& entry, const CSim5Envelope* envelope,
                      SPartShape& out) override;

    bool BuildEdgePolylines(CSODefCadPathContext& context, const CSODefSxeUserData& entry, unsigned step,
                            std::vector<CCadPolyLineWithAttrPtr>& out);
    bool BuildTracePolylines(CSODefCadPathContext& context, const CSODefSxeUserData& entry, unsigned step,
                             std::vector<CCadPolyLineWithAttrPtr>& out);
    bool BuildTrackPolyline(CSODefCadPathContext& context, const CSODefSxeUserData& entry,
                            std::vector<CCadPolyLineWithAttrPtr>& out);
    // A turning stretch of the track: the collected points fitted with lines and arcs, and the
    // turn rebuilt from its start (a straight the list ends with is run on) as entry straight, one
    // arc of the stretch's turning side whose circle touches the entry and exit lines, and exit
    // straight, joined without a kink; the fitted pieces after the exit straight follow. Side 1 (the
    // second turning kind) shifts the entry line outwards and the exit line inwards by the entry's
    // size / 1.8, so a right turn is the mirror image of a left turn. Without a fitting arc the
    // fitted pieces are appended as they are. Whatever is appended continues the list without a gap.
    static void BuildTurnSegments(const CSODefSxeUserData& entry, std::vector<SPathSegment>& list,
                                  const std::vector<CQM2DPoint>& points, bool reverse, int side);
    bool BuildClearanceZoneAreas(CSODefCadPathContext& context, int side, int step,
                                 const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas);
    // The pieces of one side (key 2 or 3): areas get sub-style 3 and the layer text, polylines the
    // entry's pen, texts, code and size as width. Whether any piece was found.
    static bool StyleSidePieces(const CSODefSxeUserData& entry, int side,
                                std::vector<CCadAreaWithAttrPtr>& areas,
                                std::vector<CCadPolyLineWithAttrPtr>& polylines);
    // The first polyline of the trace key as a trace: sub-style 1, the layer text, width 0.02 and as
    // extent the height of the data's trace pair of the key (code 112: the wing tips; 111: the
    // parts). False when no polyline has the key.
    bool StyleTrace(const CSODefSxeUserData& entry, int key,
                    std::vector<CCadPolyLineWithAttrPtr>& polylines) const;
    // The stamp under which the lines of a clearance zone of the code are cached: the single-
    // precision bits of the clearance that draws them, so that lines of another clearance are never
    // taken for them. Empty without a modifiable calculation, which alone can tell the clearance.
    std::optional<std::int32_t> ClearanceZoneStamp(int code) const;

    // Plan layers, each appended to the block. Details, gear details and extra layers style only the
    // entities they add; the outline's insert and the gear wheels relabel the whole block.
    bool DrawPlanOutline(CBlockDescriptor& block, bool expand) const override;
    bool DrawPlanDetails(CBlockDescriptor& block, bool expand) const;
    bool DrawGearDetails(CBlockDescriptor& block) const;
    bool DrawPlanFill(CBlockDescriptor& block) const;
    bool DrawPlanGear(CBlockDescriptor& block) const;
    bool DrawPlanExtraLayers(CBlockDescriptor& block) const;

private:
    // Entities the plan view adds besides its outline: room to reserve.
    std::size_t PlanRoom(bool expand) const;
    const CSODefDataAirplane& Data() const { return m_pCalc->GetAirplaneData(); }
    const CSODefAttrAirplane& Attr() const { return m_pCalc->GetAirplaneAttributes(); }
    const SAirplanePose& Pose() const { return m_pCalc->GetAirplanePose(); }
    const CMatrix3D& BodyMatrix() const override { return Pose().body; }
    // The group's tyres in its own frame; false when the group does not exist.
    bool DrawWheelGroup(std::size_t group, CBlockDescriptor& block, const SCadStyle& wheelStyle,
                        const SCadStyle& pen) const;
    bool IsBlockModeActive() const;
    // The placements of one step of the calculation object's unit, each asked for the entry's
    // points; the visitor gets the placement and the points by group key. False without a
    // modifiable calculation object.
    template <class Visitor>
    bool WalkStepPoints(CSODefCadPathContext& context, const CSODefSxeUserData& entry, unsigned step,
                        Visitor&& visit);

    CSODefCalcAirplane* m_pModifiableCalc;  // null when built read-only
    const CSODefCalcAirplane* m_pCalc;      // always set
    SCadStyle m_overrideStyle;              // not set: no caller changes it
    double m_overrideWidth = 0.0;
};
