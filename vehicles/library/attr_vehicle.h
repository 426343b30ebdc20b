// CSODefAttrVehicle: the vehicle part of every attribute object (display mode, attribute entries,
// two scalar values), and CSODefAttrVehicleIface, the slots each kind answers.
//
// Stored form: record 8108 (versions 1 and 2 read, 2 written), nested in record 16760 and holding
// the kind record.
#pragma once

#include <cstdint>

#include "vehicles/library/attr_base.h"
#include "vehicles/library/attr_entries.h"

class CSODefAttrVehicleIface {
public:
    virtual ~CSODefAttrVehicleIface() = default;

    virtual void ResetKind() = 0;
    virtual bool HasKindValues() const = 0;
    [[nodiscard]] virtual bool WriteKind(CSODefArchive& ar) const = 0;
    [[nodiscard]] virtual bool ReadKind(CSODefArchive& ar) = 0;
    // False when the other object is not of a kind this one can take values from.
    virtual bool MergeKind(const CSODefAttrBase& other) = 0;
    virtual void SetDefaultTextKind(const SSODefAttrDefaults& defaults) = 0;
    virtual void RemoveKind(const CSODefAttrBase& other) = 0;
    virtual void IntersectKind(const CSODefAttrBase& other) = 0;
    virtual bool KindTextCommand(int command) = 0;
    // The airplane drawing's path styles know this operation as the interface's GetValue.
    virtual std::int32_t GetKindValue(int valueId) const = 0;
};

class CSODefAttrVehicle : public CSODefAttrBase, public CSODefAttrVehicleIface {
public:
    // Display modes (the drawing classes' meanings): the plan, the front and side elevations where
    // the data hold them, and the alternate view (an airplane's block references, else the plan).
    static constexpr std::int32_t kDisplayModePlan = 1;
    static constexpr std::int32_t kDisplayModeFront = 2;
    static constexpr std::int32_t kDisplayModeSide = 3;
    static constexpr std::int32_t kDisplayModeAlternate = 4;

    CSODefAttrVehicle() = default;

    virtual void SetDisplayMode(std::int32_t mode) { m_displayMode = mode; }
    virtual void ClearDisplayMode() { m_displayMode = 0; }

    // Display mode 0, entries emptied (one change counted), then the kind's reset.
    void ResetVehiclePart() override;
    // A display mode of 0 takes the other's; entries merged; then the kind.
    void MergeVehiclePart(const CSODefAttrBase& other) override;
    void SetDefaultTextVehiclePart(const SSODefAttrDefaults& defaults) override;
    void RemoveVehiclePart(const CSODefAttrBase& other) override;
    void IntersectVehiclePart(const CSODefAttrBase& other) override;
    // Record 8108 version 2 with the kind record; false, writing nothing, when the entry list or
    // the kind record refuses to be written.
    [[nodiscard]] bool WriteVehiclePart(CSODefArchive& ar) const override;
    [[nodiscard]] bool ReadVehiclePart(CSODefArchive& ar) override;
    bool HasVehicleValues() const override;
    bool VehicleTextCommand(int command) override;

    std::int32_t m_displayMode = 0;   // 0 not set, 1 plan view, 2 and 3 the elevations, 4 alternate view
    CSODefSxeUserDataList m_entries;  // attribute entries
    double m_scalarA = 0.0;           // carried; a float in the stream
    double m_scalarB = 0.0;           // carried; a float in the stream

protected:
    CSODefAttrVehicle(const CSODefAttrVehicle&) = default;
    CSODefAttrVehicle& operator=(const CSODefAttrVehicle&) = default;
};
