// The tests' view of what geometry values keep for themselves: a matrix's cached angle about x,
// which the program never reads, and whether a locale switch installed a locale of its own.
#pragma once

#include "geometry/locale_text.h"
#include "geometry/matrix3d.h"

struct SMatrix3DPeer {
    static double GetAngleX(const CMatrix3D& o) {
        o.ComputeAngles();
        return o.m_angleX;
    }
};

struct SLocaleSwitchPeer {
    // True while this switch has a locale of its own installed on the thread.
    static bool IsSwitched(const CHvsLocale& o) { return o.m_installed != nullptr; }
};
