// The tests' view of what geometry values keep for themselves: a matrix's cached angle about x,
// which the program never reads, whether a locale switch installed a locale of its own, and path
// segments of the point-list kind, which the program's paths do not make (its segments are straight
// runs and arcs) but whose crossings and classification every segment answers.
#pragma once

#include <utility>
#include <vector>

#include "geometry/locale_text.h"
#include "geometry/matrix3d.h"
#include "geometry/path_segment.h"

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

struct SPathSegmentPeer {
    // A point list through the points; its start and end locations are its first and last point with
    // the headings of its first and last piece (0 for fewer than two points).
    static SPathSegment PointList(std::vector<CPoint2D> points) {
        SPathSegment segment;
        segment.m_kind = SPathSegment::kPointList;
        segment.m_points = std::move(points);
        const std::vector<CPoint2D>& p = segment.m_points;
        if (p.empty()) {
            return segment;
        }
        const auto heading = [](const CPoint2D& a, const CPoint2D& b) {
            return GetDirection(CQM2DPoint(a.x, a.y), CQM2DPoint(b.x, b.y)).GetValue();
        };
        const std::size_t n = p.size();
        segment.m_start = CLocation2D(p.front().x, p.front().y, n > 1 ? heading(p[0], p[1]) : 0.0);
        segment.m_end = CLocation2D(p.back().x, p.back().y, n > 1 ? heading(p[n - 2], p[n - 1]) : 0.0);
        return segment;
    }
};
