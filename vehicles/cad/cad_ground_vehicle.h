// CSODefCadGroundVehicle: what the drawings of trucks, trailers, tow-bars and combinations share.
// It holds the calculation object the drawing reads (never owned), answers the stored drawings and
// handle of the drawn object, and declares the drawing operations that the service-vehicle drawing
// and the combination call on any of these kinds: layer drawings with their part matrices, the view
// of the display mode, the full view, the outline and the part shapes of dimensions.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "geometry/block_descriptor.h"
#include "geometry/cad_polyline.h"
#include "geometry/matrix3d.h"
#include "vehicles/cad/cad_callbacks.h"
#include "vehicles/calc/calc_vehicle.h"
#include "vehicles/calc/sim5_envelope.h"
#include "vehicles/library/attr_vehicle.h"
#include "vehicles/library/data_vehicle.h"
#include "vehicles/library/wheel_sets.h"

using CCadBlockList = std::vector<std::shared_ptr<CBlockDescriptor>>;

class CSODefCadGroundVehicle : public CSODefCadVehicle, public CSODefGadgetCadCallb, public ICSODefCadBase {
public:
    // Object flag: a side elevation is stored.
    static constexpr std::uint64_t kSideViewFlag = 0x400000;

    CSODefCadGroundVehicle(const CSODefCalcVehicle& calc, CSODefCalcVehicle* modifiable);
    CSODefCadGroundVehicle(const CSODefCadGroundVehicle&) = delete;
    CSODefCadGroundVehicle& operator=(const CSODefCadGroundVehicle&) = delete;

    const CBlockDescriptor& GetStoredDrawing(int elementId, int kind, bool* found) const override {
        return CSODefCadBase::GetStoredDrawing(elementId, kind, found);
    }
    const CSODefObjectInfo* GetObjectHandle() const override;

    // Every ground vehicle draws these slots itself: layer drawings (block k pairs with matrix k),
    // the view of the display mode (true and nothing drawn unless the drawing state is 2), the full
    // view and the outline. The outline polygon stays the airplane's.
    bool GetLayerDrawings(TCadBlockList& out) const override = 0;
    bool GetPartMatrices(std::vector<CMatrix3D>& out) const override = 0;
    bool DrawView(CBlockDescriptor& target, bool expand) const override = 0;
    bool DrawFullView(CBlockDescriptor& target, bool expand) const override = 0;
    bool DrawOutline(CBlockDescriptor& target) const override = 0;
    // Room an empty target should have for the full view, so that drawing into it moves no entity;
    // 0 when the view is small or not known ahead.
    virtual std::size_t FullViewRoom() const { return 0; }
    // The full view drawn after the entities the target holds, entity for entity what DrawFullView
    // draws into an empty block (also what a failing view leaves there); the earlier entities stay
    // as they are. The target's flag word must be 0.
    virtual bool AppendFullView(CBlockDescriptor& target, bool expand) const;

    // The calculation object drawn; always set for a ground vehicle.
    const CSODefCalcVehicle& GetCalc() const { return *GetCalcVehicle(); }

protected:
    const CSODefDataVehicle& VehicleData() const { return GetCalc().GetData(); }
    const CSODefAttrBase& Attr() const { return *GetCalc().GetAttributes(); }
    int DisplayMode() const;
    // 4 when the alternate view is forced, else the display mode.
    int CurrentMode() const;
    // The current mode draws the plan view (mode 1, or mode 4 without the block-reference view).
    bool DrawsPlan() const;
    bool IsReady() const { return Attr().m_showState == 2; }
    SCadStyle Style(int key) const { return Attr().GetItemStyle(key); }
    bool IsActive(int key) const { return Style(key).HasFill(); }
    const std::string& LayerName() const { return Attr().m_labelText; }
    const SCadStyle& OutlinePen() const { return Attr().m_display.style; }
    bool HasObjectFlag(std::uint64_t flag) const { return (VehicleData().m_objectInfo.Flags & flag) != 0; }
    // Whether the object's info flags ask for the block-reference view in mode 4.
    bool HasBlockReferenceView() const;

    // The block-reference view: layer k placed by part matrix k, as far as both lists reach.
    bool AppendLayersAtPartMatrices(const CCadBlockList& layers, CBlockDescriptor& target) const;
    // A dimension shape from the stored outlines of two elements, each offset by the distance: the
    // shape holds the first, then the second. False when neither is stored.
    bool BuildOffsetOutlineShape(int mainElement, int secondElement, double distance, double tolerance,
                                 SPartShape& out) const;
    // The store holds (element, view) with at least one primitive.
    bool HasStoredElement(int elementId, int view) const;
    // Expanded: the stored drawing copied into block (false when it is empty). Referenced: one insert
    // named by (handle, element, view) at the origin with the default style and no layer.
    bool PlaceElement(CBlockDescriptor& block, int elementId, int view, bool expand) const;
    // The stored polyline of (element, view); false when it has no segment.
    bool GetStoredPolyline(int elementId, int view, CCadPolyLine& out) const;
    // A part matrix of the calculation object. Types 3 and 4 are kept in the calculation object
    // until asked again, so asking changes no pose, only that answer.
    const CMatrix3D& PartMatrix(const CSODefCalcVehicle& calc, int type) const;
    // The matrix that places a towed unit at the coupling of `self`: the coupling point, turned about
    // y by the pitch between this unit (part 4) and the unit it tows (part 3), when there is one.
    CMatrix3D CouplingMatrixAt(const SSODefCoupling& coupling, const CSODefCalcVehicle& self) const;

    // A second part (element 11 or 12) beside the main one: false when it has no primitives, true
    // with nothing when its pen is not active. Only the entities it adds are styled.
    bool DrawSecondOutline(int element, CBlockDescriptor& block, bool expand) const;
    bool DrawSecondDetails(int element, CBlockDescriptor& block, bool expand) const;
    // The extra layer (view 7) of the element in pen key 4; true with nothing when key 4 is not active.
    bool DrawExtraLayerOf(int element, CBlockDescriptor& block) const;
    // Layer, outline pen, outline text and outline code on every entity from `first` on.
    void StyleAsOutline(CBlockDescriptor& block, std::size_t first = 0) const;
    // The stored drawing's entity count, 0 when there is none: room to make before drawing it.
    std::size_t StoredCount(int elementId, int view) const;
    // Room for the plan layers of a main and a second element that the active styles draw: fills,
    // outlines, details and the extra layer.
    std::size_t PlanLayerRoom(int mainElement, int secondElement) const;
};

void RestyleLayer(CBlockDescriptor& block, const std::string& layer, const SCadStyle& pen);
// Keeps the first `count` entities of the block and drops the rest; header, name, flag word and
// drawing state stay.
void TruncateBlock(CBlockDescriptor& block, std::size_t count);
// RestyleLayer of the entities from `first` on; the earlier ones keep their styles.
void RestyleLayerFrom(CBlockDescriptor& block, std::size_t first, const std::string& layer,
                      const SCadStyle& pen);
// Appends the block's entities to the target, as CBlockDescriptor::Append with the default style, but
// moved rather than copied. An empty target without a flag word takes the block's storage over
// (keeping its own header and name); the block is left empty either way.
void AppendBlock(CBlockDescriptor& target, CBlockDescriptor&& block);
// AppendBlock of each layer in order, with room made once for all of them.
void AppendLayers(CBlockDescriptor& target, std::initializer_list<CBlockDescriptor*> layers);
void AppendLayers(CBlockDescriptor& target, std::vector<CBlockDescriptor>& layers);
// The entities the plan tyres of every wheel record of the lists take.
std::size_t PlanWheelRoom(std::initializer_list<const std::vector<CSODefGearGroup>*> lists);
// Room in the block for the plan tyres of every wheel record of the lists as well.
void ReserveWheels(CBlockDescriptor& block, std::initializer_list<const std::vector<CSODefGearGroup>*> lists);
// Places b by T(x, y, 0) x Rz(angle) (T alone when angle is 0).
CMatrix3D PlacementAt(double x, double y, double angle = 0.0);
// T(m.tx, m.tz, 0) x Rz(angle): a side-view placement in the view plane.
CMatrix3D SidePlacement(const CMatrix3D& matrix, double angle);
// Places a block drawn in a part's own side-view frame (x along the part, y up) by the part's
// side-view pose, T(x, 0, z) x Ry(-slope) with the slope from x towards z: the block is mirrored in
// x when the pose faces backwards (rotation about z beyond pi / 2), then turned by the slope and
// moved to (x, z). Bodies and drawbars share this rule.
void PlaceInSideView(CBlockDescriptor& block, const CMatrix3D& pose);
