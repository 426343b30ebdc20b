// CRadiusSegmentsCalc: offset paths of a turning path (a list of straight and arc SPathSegment)
// and the questions asked of them: the first crossing with another segment, the location at a
// distance along the offset path, and whether the path starts towards decreasing x.
//
// Conventions: metres and radians. An offset path runs parallel to the base path at a lateral
// offset: positive to the left of the direction of travel, negative to the right. Distances along
// an offset path start at its first segment's start.
// Offset paths are cached by key (GetOffsetKey) for the calculator's lifetime; offsets that agree
// to the thousandth of a metre share one path, built from the first offset requested with that
// key. The base path is not copied: the caller keeps it alive and unchanged while the calculator
// exists.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "geometry/path_segment.h"
#include "geometry/qm_values.h"

struct SOffsetPath {
    std::vector<SPathSegment> segments;  // the offset path, in path order
    std::vector<double> lengths;         // length of each segment, metres
};

class CRadiusSegmentsCalc {
public:
    explicit CRadiusSegmentsCalc(const std::vector<SPathSegment>& basePath) : m_basePath(&basePath) {}
    virtual ~CRadiusSegmentsCalc() = default;

    // Cache key of an offset: trunc(offset x 1000) as a 64-bit integer, its low 32 bits (a
    // negative offset keeps its two's complement, so it does not meet a positive one).
    static std::uint32_t GetOffsetKey(double offset);

    // The offset path, built on first request. Offset key 0 gives a copy of the base path; any
    // other offset moves each straight and arc sideways (a segment without geometry is left out)
    // and joins consecutive segments at their crossing. An offset that is not a finite number
    // gives an empty path.
    const SOffsetPath& GetOffsetPath(double offset);

    // The first crossing of the offset path with the other segment: forwards from segment
    // startIndex to the end, then backwards from startIndex - 1 to the first segment. On success
    // startIndex is the crossing segment, location the crossing with that segment's heading, and
    // distance the distance along the offset path to it. On failure startIndex drops to 0 (when
    // it was positive). The axle chain and the side-view steps know this operation as Calc, the
    // offset being the radius of a wheel that rolls on the path.
    bool FindCrossing(double offset, const SPathSegment& other, int& startIndex, CQM2DLocation& location,
                      double& distance);

    // The location at the distance along the offset path. On a path of two segments or more, a
    // distance beyond its end gives the end of the last segment: clamped is set and distance is
    // reduced to the path's length. A single segment answers as SPathSegment::GetLocationAt.
    // False for an empty path or a negative (or NaN) distance. The side-view steps know this operation
    // as CalcEnd.
    bool GetLocationAt(double offset, double& distance, CQM2DLocation& location, bool& clamped);

    // Whether the base path's first segment starts at a larger x than it ends; false when empty.
    bool StartsBackward() const;

private:
    SOffsetPath BuildOffsetPath(double offset) const;

    const std::vector<SPathSegment>* m_basePath;         // owned by the caller
    std::map<std::uint32_t, SOffsetPath> m_offsetPaths;  // by GetOffsetKey; never cleared
};
