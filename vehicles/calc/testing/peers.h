// The tests' view of what the calculations keep for themselves: how the service layout's vehicles
// were built, the service configurations the airplane offers and what its last pose request did
// with its steering limit.
#pragma once

#include <vector>

#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/service_layout.h"

struct SServiceLayoutPeer {
    static bool IsBuiltForMode4(const CSODefServiceLayout& o) { return o.m_builtForMode4; }
};

struct SAirplaneCalcPeer {
    // What the last pose request did with the nose gear's steering limit, or why it was refused.
    static EStepOutcome GetSteeringOutcome(const CSODefCalcAirplane& o) { return o.m_steering; }
    // The configurations to choose from; the first is the default one.
    static const std::vector<SSODefServiceConfig>& GetServiceConfigs(const CSODefCalcAirplane& o) {
        return o.m_serviceConfigs;
    }
};
