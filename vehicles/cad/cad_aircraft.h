// CSODefCadAircraft: what the airplane and the helicopter drawings share. Each draws the stored
// drawings of its data object in the styles of its attribute object, placed by the body of its posed
// calculation object: the drawn object's stored drawings and header, the display mode (a forced
// alternate view draws mode 4), the styles of the attribute object's item map, a stored drawing
// referenced by one insert, the outline alone placed by the body matrix, and the front and side
// elevations, which both kinds store alike.
#pragma once

#include "geometry/block_descriptor.h"
#include "geometry/cad_style.h"
#include "geometry/matrix3d.h"
#include "vehicles/cad/cad_callbacks.h"
#include "vehicles/calc/calc_vehicle.h"
#include "vehicles/library/attr_vehicle.h"

class CSODefCadAircraft : public CSODefCadVehicle, public CSODefGadgetCadCallb, public ICSODefCadBase {
public:
    CSODefCadAircraft(const CSODefCadAircraft&) = delete;
    CSODefCadAircraft& operator=(const CSODefCadAircraft&) = delete;

    const CBlockDescriptor& GetStoredDrawing(int elementId, int kind, bool* found) const override {
        return CSODefCadBase::GetStoredDrawing(elementId, kind, found);
    }
    const CSODefObjectInfo* GetObjectHandle() const override;
    // The outline alone (DrawPlanOutline by reference), placed by the body matrix.
    bool DrawOutline(CBlockDescriptor& target) const override;
    // The plan's outline layer in the body frame: expanded, or by reference.
    virtual bool DrawPlanOutline(CBlockDescriptor& block, bool expand) const = 0;
    // The front elevation (element 9) placed by the body matrix, and the side elevation (element 8)
    // placed by PlaceSideElevation: fill (key 3), details (key 2) and outline (the outline pen),
    // expanded or by reference (elevation_drawing.h). No layer text. False, with nothing appended,
    // when a layer they need is missing.
    bool DrawFrontElevation(CBlockDescriptor& target, bool expand) const;
    bool DrawSideElevation(CBlockDescriptor& target, bool expand) const;

protected:
    // calc is always set; modifiable is the same object when the drawing may pose it, else null.
    // The attribute object is the calculation object's, of the kind's class.
    CSODefCadAircraft(const CSODefCalcVehicle& calc, CSODefCalcVehicle* modifiable,
                      const CSODefAttrVehicle& attr);
    ~CSODefCadAircraft() override = default;

    // The body matrix of the calculation object's pose.
    virtual const CMatrix3D& BodyMatrix() const = 0;
    // 4 when the alternate view is forced, else the display mode.
    int EffectiveMode() const;
    // The style of the key in the attribute object's item map; the default style when it has none.
    SCadStyle Style(int key) const;
    // The stored drawing (element, view) by one insert at the origin, with the default style and no
    // layer.
    void AddInsert(CBlockDescriptor& block, int elementId, int view) const;

private:
    // The stored elevation of the element in the attribute object's styles, not yet placed.
    bool DrawElevation(int element, CBlockDescriptor& target, bool expand) const;

    const CSODefAttrVehicle& m_attr;  // the calculation object's; not owned
};
