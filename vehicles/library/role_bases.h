// The abstract bases of the computation, drawing and attribute roles, as far as the vehicle library
// needs them: the factory registries create and hand out objects of these types. The classes that
// derive from them (and the vehicle interfaces) belong to the kinematics and drawing modules.
// The attribute base, CSODefAttrBase, is complete in attr_base.h.
#pragma once

#include "vehicles/library/attr_base.h"
#include "vehicles/library/cad_vehicle_iface.h"
#include "vehicles/library/sodef_rtci.h"

class CSODefCalcVehicle;
class CSODefDataBase;

// The attribute operations every calculation object answers. The bodies live with each kind.
class CSODefCalcBaseIface {
public:
    virtual ~CSODefCalcBaseIface() = default;

    // The attribute object the calculation reads; never null.
    virtual const CSODefAttrBase* GetAttributes() const = 0;
    // Resets the modifiable attribute object and fills it with the kind's preset (1, 2 or 3);
    // other numbers leave it reset. Nothing happens without a modifiable attribute object.
    virtual void ApplyPreset(int preset) = 0;
    // Brings the modifiable attribute object's entry list in line with the vehicle's parameter
    // records; false without a modifiable attribute object.
    virtual bool BuildAttributeList(int option) = 0;
};

// A calculation object: run-time class and attribute operations.
class CSODefCalcBase : public CSODefRTCI, public CSODefCalcBaseIface {};

// A drawing object: it draws a data object it does not own, through a calculation object.
class CSODefCadBase : public CSODefRTCI {
public:
    // The drawn data object's stored drawing (element, view), built and cached by the data object;
    // found, when given, tells whether it holds an entity. Without a data object: the shared empty
    // block. Every kind answers its owner slot (CSODefGadgetCadCallb::GetStoredDrawing) with it.
    const CBlockDescriptor& GetStoredDrawing(int elementId, int kind, bool* found) const;

protected:
    CSODefCadBase() = default;
    explicit CSODefCadBase(const CSODefDataBase* drawn) : m_drawnData(drawn) {}

private:
    const CSODefDataBase* m_drawnData = nullptr;  // not owned; null for a drawing without one
};

// A vehicle drawing object: the drawing slots and the shape source of the swept envelope. It draws on
// a calculation object it does not own (built read-only, the modifiable pointer is null); drawn is
// that calculation object's data object.
class CSODefCadVehicle : public CSODefCadBase, public CSODefCadVehicleIface, public ISim5EnvelopeCallb {
public:
    CSODefCadVehicle() = default;
    CSODefCadVehicle(const CSODefCalcVehicle* calc, const CSODefDataBase& drawn)
        : CSODefCadBase(&drawn), m_calcVehicle(calc) {}
    CSODefCadVehicle(CSODefCalcVehicle* modifiable, const CSODefCalcVehicle* calc,
                     const CSODefDataBase& drawn)
        : CSODefCadBase(&drawn), m_modifiableCalcVehicle(modifiable), m_calcVehicle(calc) {}

    // Slot 6 and the envelope's shape source are one function: a kind's body answers both.
    bool GetPartShape(const int& part, const CSODefSxeUserData& entry, const CSim5Envelope* envelope,
                      SPartShape& out) override {
        return CSODefCadVehicleIface::GetPartShape(part, entry, envelope, out);
    }

    // Slots 8 to 10: the bodies shared by every kind (SCadVehiclePathSlots).
    bool DrawSweptArea(const CSim5Envelope& envelope, const CSODefSxeUserData& entry,
                       std::vector<CCadAreaWithAttrPtr>& out) override;
    bool GetPolylines(CSODefCadPathContext& context, const CSODefSxeUserData& entry, unsigned step,
                      std::vector<CCadPolyLineWithAttrPtr>& out) override;
    bool ApplyStyles(const CSODefSxeUserData& entry, std::vector<CCadAreaWithAttrPtr>& areas,
                     std::vector<CCadPolyLineWithAttrPtr>& polylines) override;

    // The calculation object drawn; null only for drawings built without one.
    const CSODefCalcVehicle* GetCalcVehicle() const { return m_calcVehicle; }
    // Null when the drawing was built on a read-only calculation object.
    CSODefCalcVehicle* GetModifiableCalcVehicle() const { return m_modifiableCalcVehicle; }

private:
    CSODefCalcVehicle* m_modifiableCalcVehicle = nullptr;  // not owned
    const CSODefCalcVehicle* m_calcVehicle = nullptr;      // not owned
};
