// The tests' view of what the calculations keep for themselves: how the service layout's vehicles
// were built and what the airplane's last pose request did with its steering limit.
#pragma once

#include "vehicles/calc/calc_airplane.h"
#include "vehicles/calc/service_layout.h"

struct SServiceLayoutPeer {
    static bool IsBuiltForMode4(const CSODefServiceLayout& o) { return o.m_builtForMode4; }
};

struct SAirplaneCalcPeer {
    // What the last pose request did with the nose gear's steering limit, or why it was refused.
    static EStepOutcome GetSteeringOutcome(const CSODefCalcAirplane& o) { return o.m_steering; }
};
