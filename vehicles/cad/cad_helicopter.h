// CSODefCadHelicopter (class id 58): the drawing object of a helicopter. Its view is the plan: the
// body layers from the stored drawings (outline, details, fill, wheels, extra layers) inside the
// aerodrome ground areas, placed by the body matrix. Helicopters whose data hold a front or a side
// elevation draw those in display modes 2 and 3. It also answers the outline alone, the per-part
// layer drawings with their matrices, the inside test and the clearance shapes of the rotor, the
// wheels and the skids. The helicopter page builds it on the stack on a modifiable calculation
// object, which must outlive it and stays posed while it draws.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "geometry/block_descriptor.h"
#include "geometry/matrix3d.h"
#include "vehicles/cad/cad_aircraft.h"
#include "vehicles/calc/calc_helicopter.h"
#include "vehicles/calc/sim5_envelope.h"

class CSODefCadHelicopter : public CSODefCadAircraft {
public:
    static constexpr int kClassId = 58;

    explicit CSODefCadHelicopter(const CSODefCalcHelicopter* calc);
    explicit CSODefCadHelicopter(CSODefCalcHelicopter* calc);
    // The forms the drawing factory calls.
    explicit CSODefCadHelicopter(const CSODefCalcHelicopter& calc) : CSODefCadHelicopter(&calc) {}
    explicit CSODefCadHelicopter(CSODefCalcHelicopter& calc) : CSODefCadHelicopter(&calc) {}
    ~CSODefCadHelicopter() override;
    CSODefCadHelicopter(const CSODefCadHelicopter&) = delete;
    CSODefCadHelicopter& operator=(const CSODefCadHelicopter&) = delete;

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCadHelicopter"; }

    // Inside the stored outline's box, placed by the body matrix.
    bool IsPointInside(const CQM2DPoint& point) const override;

    // The drawing of the display mode: the plan with the ground areas (placed by the body matrix),
    // or in modes 2 and 3 the front or side elevation when the data hold it. Without a ready
    // drawing state the plan is the ground areas alone. False, with the target unchanged, when a
    // layer cannot be drawn.
    bool DrawAllLayers(CBlockDescriptor& target, bool expand) const;
    // The view of the drawing interface: DrawAllLayers.
    bool DrawView(CBlockDescriptor& target, bool expand) const override {
        return DrawAllLayers(target, expand);
    }
    // DrawAllLayers when the drawing state is ready; otherwise nothing (true).
    bool DrawFullView(CBlockDescriptor& target, bool expand) const override;
    // The body matrix, then the steered wheel's when it has a layer of its own (or mode 4 applies).
    bool GetPartMatrices(std::vector<CMatrix3D>& matrices) const override;
    // Appends the body layer and, for a wheeled helicopter, the steered wheel's layer; these pair
    // with the matrices of GetPartMatrices. False with the list unchanged when a layer fails.
    bool GetLayerDrawings(TCadBlockList& drawings) const override;
    // The clearance shape of a rotor (code 200), wheel (201) or skid (202) entry, in the body frame.
    bool GetPartShape(const int& part, const CSODefSxeUserData& entry, const CSim5Envelope* context,
                      SPartShape& out) override;

    // Ground areas of one pass (5 outlines, 100 fills, 7 labels), appended in the body frame: the
    // ICAO areas 2 to 7 or the FAA areas 21 to 25 in state 2 whose style for the pass is set; any
    // other pass adds nothing. Always true (helicopter_ground_areas.cpp).
    bool DrawGroundAreas(int type, CBlockDescriptor& block) const;
    bool DrawFaaGroundAreas(int type, CBlockDescriptor& block) const;

    // Plan layers in the body frame, each appended to the block, as the airplane's are: the plan
    // draws them all into one block (no block of each to copy again), the layer drawings each into a
    // block of its own. Details, fill, wheels and extra layers style only the entities they add; the
    // outline styles every entity of the block, but in the plan only its own.
    bool DrawPlanOutline(CBlockDescriptor& block, bool expand) const override;
    bool DrawPlanDetails(CBlockDescriptor& block, bool expand) const;
    bool DrawPlanFill(CBlockDescriptor& block) const;
    bool DrawPlanWheels(CBlockDescriptor& block) const;
    bool DrawPlanExtraLayers(CBlockDescriptor& block) const;

private:
    const CSODefDataHelicopter& Data() const { return m_pCalc->GetHelicopterData(); }
    const CSODefAttrHelicopter& Attr() const { return m_pCalc->GetHelicopterAttributes(); }
    const SHelicopterPose& Pose() const { return m_pCalc->GetHelicopterPose(); }
    const CMatrix3D& BodyMatrix() const override { return Pose().body; }
    bool IsWheeled() const;
    // The group's tyres in its own frame with the plan's wheel styles; the layer text goes on the
    // block's entities from `labelFrom` on.
    void DrawWheelGroup(std::size_t group, CBlockDescriptor& block, std::size_t labelFrom = 0) const;
    bool DrawPlan(CBlockDescriptor& target, bool expand) const;
    // The outline layer with its texts and styles on the entities from `first` on (DrawPlanOutline:
    // from 0; the plan: its own).
    bool DrawPlanOutlineFrom(CBlockDescriptor& block, bool expand, std::size_t first) const;
    bool GetRotorShape(const CSODefSxeUserData& entry, SPartShape& out) const;
    bool GetWheelShape(double margin, SPartShape& out) const;
    bool GetSkidShape(double margin, SPartShape& out) const;

    [[maybe_unused]] CSODefCalcHelicopter* m_pModifiableCalc;  // null when built read-only
    const CSODefCalcHelicopter* m_pCalc;                       // always set
    std::unique_ptr<CSODefGadgetCadBase> m_pOwnedGadget;       // nothing sets it
};
