#include "vehicles/library/attr_service_config.h"

#include <ctime>

#include "geometry/archive.h"
#include "vehicles/library/attr_conventions.h"

namespace {

constexpr unsigned kServiceConfigTag = 105;
constexpr unsigned kServiceConfigVersion = 1;

std::int32_t Now() {
    return static_cast<std::int32_t>(std::time(nullptr));
}

}  // namespace

SSODefServiceConfig::SSODefServiceConfig() : creationTime(Now()) {
    arrangement.configGuid.Clear();
}

void SSODefServiceConfig::InitFrom(const CSODefServiceArr& templateArrangement) {
    name.clear();
    description.clear();
    remark.clear();
    creationTime = Now();
    // Lists taken over from the configuration this one replaces often hold the template already.
    if (!HaveSameLists(arrangement, templateArrangement)) {
        arrangement.entries = templateArrangement.entries;
        arrangement.embedded = templateArrangement.embedded;
    }
    arrangement.configGuid = templateArrangement.configGuid;
}

bool SSODefServiceConfig::IsDefaultConfig() const {
    return arrangement.configGuid == GetDefaultConfigGuid();
}

void SSODefServiceConfig::ClearArrangement() {
    arrangement.configGuid.Clear();
    arrangement.entries.clear();
    arrangement.embedded.clear();
}

bool SSODefServiceConfig::Write(CSODefArchive& ar) const {
    return WriteAllOrNothing(ar, [this](CSODefArchive& out) {
        out.WriteChunkHeader(kServiceConfigTag, kServiceConfigVersion);
        out << name << description << creationTime;
        if (!arrangement.Write(out)) {
            return false;
        }
        vehicle.Write(out);
        out << remark << firstValue << secondValue << static_cast<std::int32_t>(0);
        return true;
    });
}

bool SSODefServiceConfig::Read(CSODefArchive& ar) {
    if (ar.ReadChunkHeader(kServiceConfigTag, kServiceConfigVersion) == 0) {
        return false;
    }
    ar >> name >> description >> creationTime;
    // A configuration keeps its name and values when its arrangement or vehicle does not read;
    // those stay empty, and the user picks them again.
    static_cast<void>(arrangement.Read(ar));
    static_cast<void>(vehicle.Read(ar));
    ar >> remark >> firstValue >> secondValue >> signedValue;
    return true;
}

SSODefServiceConfig MakeDefaultServiceConfig(CVehHandle vehicle,
                                             const CSODefServiceArr& templateArrangement) {
    SSODefServiceConfig config;
    config.InitFrom(templateArrangement);
    config.vehicle = vehicle;
    config.name = "Default";
    return config;
}
