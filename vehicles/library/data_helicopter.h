// CSODefDataHelicopter (class id 56): a helicopter definition. It shares the airplane's kind record
// tag 44017 at versions 1 and 2 (2 written): tow coupling, wheel sets, a 44-byte dimension block and
// a carried extra word. A helicopter stands on wheels or on skids.
#pragma once

#include "geometry/qm_values.h"
#include "vehicles/library/data_vehicle.h"
#include "vehicles/library/fixed_block.h"

// Byte offsets in the dimension block (f32; m and rad).
namespace helicopter_block {
constexpr std::size_t kWheelbase = 0;         // code 5
constexpr std::size_t kMaxSteeringAngle = 4;  // codes 6 and 8; code 9 is 0.8 x this
constexpr std::size_t kSteeringValue = 8;     // code 7
constexpr std::size_t kOnWheels = 12;         // non-zero when the helicopter stands on wheels
constexpr std::size_t kOverallLength = 16;
constexpr std::size_t kRotorDiameter = 20;
constexpr std::size_t kSkidLength = 32;  // x of the gear extent
constexpr std::size_t kSkidWidth = 36;   // y of the gear extent
}  // namespace helicopter_block

class CSODefDataHelicopter : public CSODefDataVehicle {
public:
    int GetClassID() const override { return 56; }
    const char* GetClassName() const override { return "CSODefDataHelicopter"; }
    std::string GetTypeName() const override { return "Helicopter"; }

    [[nodiscard]] bool WriteKind(CSODefArchive& ar) const override;
    [[nodiscard]] bool ReadKind(CSODefArchive& ar) override;
    const SSODefCoupling& GetCoupling(bool front, int part) const override;
    double GetValue(int code, int part) const override;

    // (skid length, skid width), used when the helicopter stands on skids.
    CQM2DPoint GetGearExtent() const;
    // On wheels: exactly two wheel sets (0 the steered wheel, 1 the main wheels) and a non-zero
    // steered-wheel position (the wheels field); otherwise on skids.
    bool HasWheels() const;
    // Lateral extent (largest y - smallest y) of the second wheel set's wheels; 0 without one.
    double GetWheelTrack() const;

    SSODefCoupling m_towCoupling;   // record 20795
    CSODefGearList m_wheelSets;     // record 65398
    TFixedBlock<44> m_block;        // see helicopter_block
    std::uint32_t m_extraWord = 0;  // carried; 0 for record version 1
};
