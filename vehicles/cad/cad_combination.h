// CSODefCadCombination (class id 24): the drawing of a vehicle combination. Each unit is drawn by
// its own drawing object, made through the drawing registry when the combination first draws, and
// the units' blocks are merged in towing order. A unit marked unplaced carries the red disc. The
// units are trucks, trailers and tow-bars, or an airplane towed by them, which its own airplane
// drawing draws.
#pragma once

#include <memory>
#include <vector>

#include "vehicles/cad/cad_ground_vehicle.h"
#include "vehicles/calc/calc_combination.h"

class CSODefCadCombination : public CSODefCadGroundVehicle {
public:
    static constexpr int kClassId = 24;

    explicit CSODefCadCombination(const CSODefCalcCombination& calc);
    explicit CSODefCadCombination(CSODefCalcCombination& calc);

    int GetClassID() const override { return kClassId; }
    const char* GetClassName() const override { return "CSODefCadCombination"; }

    bool GetLayerDrawings(CCadBlockList& out) const override;
    bool GetPartMatrices(std::vector<CMatrix3D>& out) const override;
    bool DrawView(CBlockDescriptor& target, bool expand) const override;
    // Nothing (true) when the combination tows no airplane and is not ready to draw; otherwise as
    // DrawView with each unit's full view.
    bool DrawFullView(CBlockDescriptor& target, bool expand) const override;
    bool AppendFullView(CBlockDescriptor& target, bool expand) const override;
    std::size_t FullViewRoom() const override;
    // Every unit's outline in the highlight style.
    bool DrawOutline(CBlockDescriptor& target) const override;
    // Answered by the unit that the part code names; false when it names none.
    bool GetPartShape(const int& part, const CSODefSxeUserData& entry, const CSim5Envelope* context,
                      SPartShape& out) override;
    bool IsPointInside(const CQM2DPoint& point) const override;

    // Rebuilds the unit drawings when their number differs from the calculation's units.
    void RefreshUnitDrawings() const;

private:
    friend struct SCombinationDrawingPeer;  // the tests' view (vehicles/cad/testing/peers.h)
    bool DrawUnits(CBlockDescriptor& target, bool expand, bool fullView) const;
    // The units' full views drawn one after the other straight into the target (flag word 0); with
    // makeRoom, room for all of them is made first.
    bool AppendUnits(CBlockDescriptor& target, bool expand, bool makeRoom) const;
    bool TowsAirplane() const;

    const CSODefCalcCombination* m_combination;  // not owned
    // One per unit in towing order, each the unit's own drawing from the drawing registry (a ground
    // vehicle's, or a towed airplane's); null for a unit that no drawing serves.
    mutable std::vector<std::shared_ptr<CSODefCadVehicle>> m_unitDrawings;
};

// The drawing of a calculation object through the drawing registry, when it is a ground vehicle's;
// null otherwise.
std::shared_ptr<CSODefCadGroundVehicle> MakeGroundVehicleDrawing(CSODefCalcVehicle& calc);
