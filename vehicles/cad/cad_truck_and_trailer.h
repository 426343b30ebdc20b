// CSODefCadTruckAndTrailer: what the drawings of trucks and trailers share. Both draw the stored
// elements of their data object, part by part: a trailer is a chain of axle groups, each with its own
// elements (group g numbers them g x 20 + n) placed by its plan matrix; a truck is one body, drawn as
// a trailer draws group 0. The view dispatch, the plan view's frame, the layer builders of a group,
// the rear coupling device, the block-reference view, the dimension shapes of the contours and the
// wheel symbols are the same for both; each kind gives its groups, their poses and wheels, and the
// layers in which the two differ.
#pragma once

#include <cstddef>
#include <vector>

#include "vehicles/cad/cad_ground_vehicle.h"

struct SBox2D;

class CSODefCadTruckAndTrailer : public CSODefCadGroundVehicle {
public:
    bool DrawView(CBlockDescriptor& target, bool expand) const override;
    bool DrawFullView(CBlockDescriptor& target, bool expand) const override {
        return DrawView(target, expand);
    }
    std::size_t FullViewRoom() const override;
    bool AppendFullView(CBlockDescriptor& target, bool expand) const override;
    bool GetPartShape(const int& part, const CSODefSxeUserData& entry, const CSim5Envelope* context,
                      SPartShape& out) override;

    // The rear coupling device's placement in the side view, turned by the pitch between this
    // vehicle's rear coupling and the towed unit's front coupling.
    CMatrix3D GetCouplingMatrix() const;

protected:
    // Element numbers n (of g x 20 + n) of the parts both kinds number alike.
    static constexpr int kBody = 1;         // body in the plan view
    static constexpr int kSecondBody = 11;  // second plan part, drawn with the body
    static constexpr int kContour = 2;      // plan contour of the dimensions
    static constexpr int kSide = 3;         // body in the side elevation
    static constexpr int kSecondSide = 12;  // second side-elevation part
    // Element numbers of the parts (n of g x 20 + n) that the two kinds number differently.
    struct SDeviceElements {
        int device;  // the rear coupling device in the side elevation
        int symbol;  // its block-reference symbol
    };
    CSODefCadTruckAndTrailer(const CSODefCalcVehicle& calc, CSODefCalcVehicle* modifiable,
                             const SDeviceElements& device);

    static int Element(int g, int n) { return g * 20 + n; }
    // The side-view axle matrices of group g, one per wheel entry of the group.
    virtual const std::vector<CMatrix3D>& GroupAxles(int g) const = 0;
    // The wheel entries of the vehicle; those of group g are drawn with it.
    virtual const std::vector<SSODefWheelEntry>& WheelEntries() const = 0;
    virtual bool IsInGroup(const SSODefWheelEntry& entry, int g) const = 0;

    // --- Views ---------------------------------------------------------------------------------------
    // An empty target without a flag word is drawn into at once; another gets the view layer by layer.
    bool DrawPlanView(CBlockDescriptor& target, bool expand) const;
    // Room for every entity the plan view can add.
    virtual std::size_t PlanRoom() const = 0;
    // The plan view drawn after the target's first `first` entities, which stay as they are; with
    // makeRoom, room for it is made first.
    virtual bool DrawPlanViewFrom(CBlockDescriptor& target, bool expand, std::size_t first,
                                  bool makeRoom) const = 0;
    // The plan view drawn layer by layer into blocks of their own, then gathered: for a target that
    // holds entities or a flag word already.
    virtual bool DrawPlanViewInLayers(CBlockDescriptor& target, bool expand) const = 0;
    virtual bool DrawSideElevation(CBlockDescriptor& target, bool expand) const = 0;
    // Layer k placed by part matrix k.
    bool DrawBlockReferenceView(CBlockDescriptor& target) const;
    // The layers of display mode 4: one insert of a symbol per part, at the block's origin.
    virtual bool GetBlockSetLayers(CCadBlockList& out) const = 0;

    // --- Layers of group g ---------------------------------------------------------------------------
    // The outline and details styles go on the entities from `first` on.
    bool DrawPlanOutline(int g, CBlockDescriptor& block, bool expand, std::size_t first = 0) const;
    bool DrawPlanDetails(int g, CBlockDescriptor& block, bool expand, std::size_t first = 0) const;
    bool DrawPlanExtraLayer(int g, CBlockDescriptor& block) const;
    bool DrawSideOutline(int g, CBlockDescriptor& block, bool expand) const;
    bool DrawSideDetails(int g, CBlockDescriptor& block, bool expand) const;
    // The rear coupling device inside the side outline or details (view 5 or 4) of group g: the
    // trailer draws it there, the truck beside them.
    virtual void AddSideDevice(int g, int view, CBlockDescriptor& block, bool expand) const;
    bool DrawSideExtraLayer(int g, CBlockDescriptor& block) const;
    // The wheels of the group's entries, each placed by its side-view axle matrix.
    bool DrawSideWheels(int g, CBlockDescriptor& block) const;

    // --- Rear coupling device ------------------------------------------------------------------------
    const SSODefCoupling& RearCoupling() const;
    // Mode 0: the current mode; kDisplayModeSide: a stored side drawing of group g's device;
    // kDisplayModeAlternate: its symbol.
    bool HasCouplingDevice(int mode, int g) const;
    bool DrawCouplingOutline(int g, CBlockDescriptor& block, bool expand) const;
    bool DrawCouplingDetails(int g, CBlockDescriptor& block, bool expand) const;
    // A layer of the device's outline and details, when group g has a device in the current mode.
    void AddCouplingDeviceLayer(int g, CCadBlockList& out) const;

    // --- Layer lists ---------------------------------------------------------------------------------
    // Group g's plan parts in one layer: fill, details, outline and, when wheels are drawn, the fixed
    // wheels; then a layer per steered wheel. False when a layer fails.
    bool AddPlanGroupLayers(int g, CCadBlockList& out) const;
    virtual bool DrawPlanFill(int g, CBlockDescriptor& block) const = 0;
    // The fixed wheels of group g in the layer list, placed in the group's frame.
    virtual bool DrawFixedWheelLayer(int g, CBlockDescriptor& block) const = 0;
    // The steered wheels of group g, a layer each, unplaced.
    virtual bool AddSteeredWheelLayers(int g, CCadBlockList& out) const = 0;
    // A layer per wheel set, drawn in plan and unplaced; true with nothing when wheels are not drawn.
    bool AddPlanWheelLayers(const std::vector<CSODefGearGroup>& sets, CCadBlockList& out) const;
    // A layer per wheel entry of group g, drawn in the side view and unplaced.
    bool AddSideWheelLayers(int g, CCadBlockList& out) const;

    // Which wheel symbols of the block-reference view have been found: a wheel without a symbol of its
    // own reuses the last one found, turned by pi when it lies on the other side.
    struct SWheelSymbolMemory {
        int element = 0;
        double y = 0.0;
    };
    // A layer per steered wheel of a list (`count` matrices), each an insert of symbol firstElement + j
    // or the remembered one.
    void AddWheelSymbolLayers(int firstElement, const std::vector<CSODefGearGroup>& sets, std::size_t count,
                              SWheelSymbolMemory& memory, CCadBlockList& out) const;

    // --- Dimension shapes and hit test ---------------------------------------------------------------
    // The group whose contours give the shapes of codes 302 and 303 for the part; false when the part
    // has none.
    virtual bool GetContourGroup(int part, int& g) const = 0;
    // The wheel footprints and turning shapes of code 301; the result of the request.
    virtual bool BuildWheelShape(int part, double margin, SPartShape& out) const = 0;
    // Whether the point lies in the box placed by the matrix.
    static bool IsInPlacedBox(const SBox2D& box, const CMatrix3D& placement, const CQM2DPoint& point);

    static std::shared_ptr<CBlockDescriptor> NewLayer(CCadBlockList& out);

    const SDeviceElements m_device;
};
