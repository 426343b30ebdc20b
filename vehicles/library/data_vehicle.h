// CSODefDataVehicle: the common part of every vehicle kind, and CSODefDataVehicleIface, the one
// interface through which computation, drawing and page code read any vehicle's geometry.
//
// Part addressing: part = 16 x (unit index + 1) + axle-group index (0 to 14; 15 = the last group).
// 0x10000 names the last unit and 0x1000F the last group of the last unit; a single vehicle is 16.
//
// Stored form: record 56950 (versions 1 to 3 read, 3 written) with the parameter records (record
// 4252) and a nested archive kept uninterpreted, followed by the kind's own record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/archive.h"
#include "vehicles/library/data_base.h"
#include "vehicles/library/part_records.h"
#include "vehicles/library/wheel_sets.h"

namespace vehicle_part {
constexpr int kSingleVehicle = 16;
constexpr int kLastUnit = 0x10000;
constexpr int kLastGroupOfLastUnit = 0x1000F;
constexpr int kLastGroup = 15;  // group index meaning "the last group"

inline int GroupIndex(int part) {
    return part & 0x0F;
}
}  // namespace vehicle_part

// Capabilities asked with HasCapability.
namespace vehicle_capability {
constexpr int kAirplane = 0;          // the unit is an airplane
constexpr int kAirplaneOnly = 1;      // answered by airplanes only
constexpr int kAlternateDisplay = 4;  // drawn in the alternative display mode (header flag bit 24)
}  // namespace vehicle_capability

// Codes of GetValue that other modules read by name; lengths in metres, angles in radians.
namespace vehicle_value {
constexpr int kSteeringWheelbase = 5;
constexpr int kMaxSteeringAngle = 6;
// An airplane's nose gear angle in a turn with symmetric thrust and no differential braking; the
// maximum steering angle (code 6) where the airplane gives none, and for every other vehicle.
constexpr int kSymmetricThrustSteeringAngle = 8;
constexpr int kDefaultSteeringAngle = 9;
constexpr int kOverallLength = 10;
constexpr int kRearOverhang = 24;
constexpr int kRearCouplingDistance = 25;
}  // namespace vehicle_value

// A definition-specific parameter record, stored as 16 bytes.
struct SSODefParamRecord {
    std::int32_t code = 0;      // parameter code
    std::uint16_t flags = 0;    // low 5 bits used
    std::uint8_t carried[2]{};  // kept as stored
    float valueA = 0.0f;
    float valueB = 0.0f;
};
static_assert(sizeof(SSODefParamRecord) == 16);

[[nodiscard]] bool WriteParamRecords(CSODefArchive& ar, const std::vector<SSODefParamRecord>& records);
[[nodiscard]] bool ReadParamRecords(CSODefArchive& ar, std::vector<SSODefParamRecord>& records);

// A record of doubles addressed by byte offset, filled by FillParamRecord.
class CSODefVehicleParams {
public:
    void Set(std::size_t byteOffset, double value);
    double Get(std::size_t byteOffset) const;

private:
    std::vector<double> m_values;
};

class CSODefDataVehicleIface {
public:
    virtual ~CSODefDataVehicleIface() = default;

    [[nodiscard]] virtual bool WriteKind(CSODefArchive& ar) const = 0;
    [[nodiscard]] virtual bool ReadKind(CSODefArchive& ar) = 0;
    // Every record returned lives in the data object or is a shared empty record.
    virtual const SSODefCoupling& GetCoupling(bool front, int part) const = 0;
    // The first item with that code; part receives where it was found (untouched when none).
    virtual const SSODefPartItem& FindPartItem(int code, int& part) const = 0;
    virtual const SSODefPartRecord& GetPartRecord(int part) const = 0;
    virtual bool GetWheel(int wheelId, CSODefGadgetDataWheel& wheel) const = 0;
    virtual bool HasCapability(int capability) const = 0;
    // One numbered parameter value in metres or radians; 0 for codes the kind does not know.
    virtual double GetValue(int code, int part) const = 0;
    virtual std::string GetExtraText() const = 0;
};

class CSODefDataVehicle : public CSODefDataBase, public CSODefDataVehicleIface {
public:
    // Fills a record whose layout depends on the kind; the base writes nothing.
    virtual bool FillParamRecord(CSODefVehicleParams& record) const {
        (void)record;
        return true;
    }

    [[nodiscard]] bool WriteVehicle(CSODefArchive& ar) const override;
    [[nodiscard]] bool ReadVehicle(CSODefArchive& ar) override;
    CSODefArchive* GetNestedArchive() override { return &m_nested; }

    const SSODefCoupling& GetCoupling(bool front, int part) const override;
    const SSODefPartItem& FindPartItem(int code, int& part) const override;
    const SSODefPartRecord& GetPartRecord(int part) const override;
    bool GetWheel(int wheelId, CSODefGadgetDataWheel& wheel) const override;
    bool HasCapability(int capability) const override;
    double GetValue(int code, int part) const override;
    std::string GetExtraText() const override { return {}; }

    const std::vector<SSODefParamRecord>& GetParamRecords() const { return m_paramRecords; }
    std::vector<SSODefParamRecord>& ParamRecords() { return m_paramRecords; }

    // Shared empty records returned where a kind has nothing to give.
    static const SSODefCoupling& EmptyCoupling();
    static const SSODefPartItem& EmptyPartItem();
    static const SSODefPartRecord& EmptyPartRecord();

private:
    friend struct SVehicleDataPeer;                 // the tests' view (vehicles/library/testing/peers.h)
    CSODefArchive m_nested;                         // stored bytes kept and written back as they are
    std::vector<SSODefParamRecord> m_paramRecords;  // record 4252
};

// GetValue(6, part): the maximum steering angle of the addressed part.
double GetMaxSteeringAngle(const CSODefDataVehicleIface& data, int part);
// The steering ratio of the parameter records, 2 x default steering angle / value 7; 0 when value 7
// is 0, where the plain quotient would store an infinity in the record.
double SteeringRatio(double defaultSteering, double value7);
