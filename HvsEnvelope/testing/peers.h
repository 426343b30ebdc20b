// The tests' view of what the envelope grid and curves keep for themselves: the grid's reserved
// pools, a line's class and an ellipse's stepping.
#pragma once

#include <cstddef>

#include "HvsEnvelope/env_curves.h"
#include "HvsEnvelope/env_grid.h"

struct SEnvGridPeer {
    static std::size_t GetPoolCount(const CAEnvGrid& o) { return o.m_pools.size(); }
};

struct SEnvLinePeer {
    static int GetLineClass(const CAEnvLine& o) { return o.m_class; }
};

struct SEnvEllipsePeer {
    static double GetStep(const CAEnvEllipse& o) { return o.m_step; }
    static double GetStartParameter(const CAEnvEllipse& o) { return o.m_startParameter; }
    static double GetEndParameter(const CAEnvEllipse& o) { return o.m_endParameter; }
};
