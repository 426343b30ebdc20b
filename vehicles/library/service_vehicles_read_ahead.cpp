#include "vehicles/library/service_vehicles_read_ahead.h"

#include <memory>

#include "vehicles/library/data_airplane.h"
#include "vehicles/library/data_combination.h"
#include "vehicles/library/object_repository.h"

void ReadServiceVehiclesAhead(const CSODefDataAirplane& airplane) {
    for (const SSODefServiceArrEntry& entry : airplane.m_serviceArr.entries) {
        for (const CVehHandle handle : entry.objectIds) {
            if (handle.IsGuidHandle()) {
                continue;
            }
            const std::shared_ptr<CSODefDataBase> vehicle = GetDataByHandle(handle);
            if (const auto* combination = dynamic_cast<const CSODefDataCombination*>(vehicle.get())) {
                for (int unit = 0; unit < combination->CountUnits(false); ++unit) {
                    static_cast<void>(combination->GetUnit(unit));
                }
            }
        }
    }
}
