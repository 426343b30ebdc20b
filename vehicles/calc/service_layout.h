// CSODefServiceLayout: the working state in which the service vehicles around one airplane are
// placed. The airplane calculation creates it on first use and owns it. PlaceVehicles builds the
// placed vehicles from the arrangement and the gadget list and poses them from the base pose on the
// surface on which the airplane was last placed; the service-vehicle drawing
// (vehicles/cad/service_vehicles_view) draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/matrix3d.h"
#include "vehicles/calc/calc_vehicle.h"
#include "vehicles/library/data_combination.h"

class CSODefAttrBase;
class CSODefAttrGadgetList;
class CSODefAttrVehicle;
class CSODefServiceArr;
class IPlacementRequest;

// One service vehicle of an arrangement entry, posed around the airplane. The members are
// declared so that the calculation dies first, then the shared data, then the temporary
// combination the calculation may read.
struct SSODefPlacedVehicle {
    std::int32_t key = 0;                                        // the arrangement entry's key
    std::unique_ptr<CSODefDataTempCombination> tempCombination;  // entries of several units; else null
    std::shared_ptr<CSODefDataVehicle> data;                     // one unit; empty for a combination
    std::unique_ptr<CSODefCalcVehicle> calc;                     // null when none could be made
    // How the arranged pose came out; a refusal leaves the vehicle at its docking place, marked.
    EStepOutcome placement = EStepOutcome::kDone;
};

class CSODefServiceLayout {
public:
    // host: the attribute object of the airplane the vehicles serve, whose pens an airplane towed
    // in a chain is drawn with; null where there is none.
    CSODefServiceLayout(const CSODefServiceArr* arrangement, const CSODefAttrGadgetList* gadgets,
                        const CSODefAttrBase* host = nullptr)
        : m_arrangement(arrangement), m_gadgets(gadgets), m_host(host) {}
    CSODefServiceLayout(const CSODefServiceLayout&) = delete;
    CSODefServiceLayout& operator=(const CSODefServiceLayout&) = delete;

    // Keeps the surface the airplane was placed on and empties the placed vehicles, which are
    // then rebuilt on that surface.
    void SetRequest(IPlacementRequest* request, double defaultHeight, const CMatrix3D& placement);
    // The placed vehicle of an entry key, or null.
    SSODefPlacedVehicle* FindPlaced(std::int32_t key);
    // (Re)builds the placed vehicles unless they were built for this mode4 already: each shown
    // entry's vehicle (one unit, or a temporary combination of its units) gets its calculation
    // object and is posed at its docking location. True when every shown entry received a
    // calculation object (an entry whose single unit does not load counts as received).
    bool PlaceVehicles(bool mode4);

    // The attribute object of a placed vehicle's calculation, through which its display mode and
    // styles are set; null when it has none.
    static CSODefAttrVehicle* ModifiableVehicleAttr(const CSODefCalcVehicle& calc);
    // The display mode a placed vehicle is drawn in: its block-reference view in mode 4 when its
    // definition has one, else its plan.
    static int DisplayModeFor(const CSODefCalcVehicle& calc, bool mode4);

    const CSODefServiceArr* GetArrangement() const { return m_arrangement; }
    const CSODefAttrGadgetList* GetGadgets() const { return m_gadgets; }
    const CSODefAttrBase* GetHostAttributes() const { return m_host; }

    std::vector<SSODefPlacedVehicle>& GetPlaced() { return m_placed; }
    const std::vector<SSODefPlacedVehicle>& GetPlaced() const { return m_placed; }

    const CMatrix3D& GetBasePose() const { return m_basePose; }
    void SetBasePose(const CMatrix3D& pose) { m_basePose = pose; }

    IPlacementRequest* GetSurfaceRequest() const { return m_surfaceRequest; }
    const CMatrix3D& GetSurfaceMatrix() const { return m_surfaceMatrix; }
    double GetSurfaceHeight() const { return m_surfaceHeight; }

private:
    friend struct SServiceLayoutPeer;               // the tests' view (vehicles/calc/testing/peers.h)
    const CSODefServiceArr* m_arrangement;          // not owned
    const CSODefAttrGadgetList* m_gadgets;          // not owned
    const CSODefAttrBase* m_host;                   // not owned; may be null
    std::vector<SSODefPlacedVehicle> m_placed;      // in arrangement order, one per shown entry
    bool m_builtForMode4 = false;                   // the display-mode-4 flag the vehicles were built with
    CMatrix3D m_basePose;                           // applied to every placed vehicle
    IPlacementRequest* m_surfaceRequest = nullptr;  // not owned; null until the airplane is placed on one
    CMatrix3D m_surfaceMatrix;
    double m_surfaceHeight = 0.0;
};
