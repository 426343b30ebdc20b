// SPathSegment: one element of a turning path (a straight run or a circular arc), with its length,
// locations along it, crossings with other segments and the classification of a point against it.
// Every path the program builds is made of these two kinds, so a path segment of listed points is
// not offered.
//
// Conventions: metres and radians, counter-clockwise positive from +x. A heading is the direction
// of travel. A straight segment has equal start and end headings (the direction from its start
// to its end point). An arc runs from its start location around its centre to its end location;
// it turns counter-clockwise (+1) when the centre lies left of the start heading or on the
// heading line, clockwise (-1) when right; its radius is the distance centre-start.
// The length is cached; DBL_MAX means not computed yet, and every change of a location clears it.
#pragma once

#include <cfloat>
#include <vector>

#include "geometry/location2d.h"
#include "geometry/point2d.h"
#include "geometry/qm_angles.h"
#include "geometry/qm_values.h"

// A point to classify against a segment, and the answer (SPathSegment::Locate).
struct SPathPointTest {
    // Relation codes.
    static constexpr int kBeforeStart = 2;  // before the start, farther than the tolerance
    static constexpr int kAtStart = 3;      // within the tolerance of the start
    static constexpr int kAtEnd = 4;        // within the tolerance of the end
    static constexpr int kBeyondEnd = 5;    // beyond the end, farther than the tolerance
    static constexpr int kOnSegment = 6;    // beside the segment between its ends

    CQM2DPoint point;        // input: the point to classify
    double tolerance = 0.0;  // input: distance tolerance, metres
    CQM2DPoint foot;         // output: nearest point of the segment, clamped to its ends
    double along = 0.0;      // output: distance along the segment from its start to the foot
                             //   (codes 3, 4, 6); 0 for codes 2 and 5
    int code = 0;            // output: relation code
};

struct SPathSegment {
    // Kinds.
    static constexpr int kNone = -1;  // default-constructed, no geometry
    static constexpr int kStraight = 0;
    static constexpr int kArc = 1;

    // Relation codes of Intersect, this segment against the other.
    static constexpr int kApart = 0;        // no crossing
    static constexpr int kOnBoth = 1;       // a crossing on both segments
    static constexpr int kOnNeither = 2;    // a crossing only on their extensions
    static constexpr int kOnOtherOnly = 3;  // on the other segment, not on this one
    static constexpr int kOnThisOnly = 4;   // on this segment, not on the other one

    // --- Construction ----------------------------------------------------------------------------
    // Straight from a to b; both headings the direction a-b (0 when they coincide).
    void InitLine(const CQM2DPoint& a, const CQM2DPoint& b);
    // InitLine between the two positions; the locations' headings are not used.
    void InitLineLocations(const CQM2DLocation& a, const CQM2DLocation& b);
    // Straight of the length along the location's heading; headings recomputed from the points.
    void InitStraight(double length, const CQM2DLocation& location);
    void InitArc(const CQM2DLocation& start, const CQM2DPoint& centre, const CQM2DLocation& end);

    // Replace one end; a straight segment gives its other end the same heading.
    void SetStartLocation(const CQM2DLocation& location);
    void SetEndLocation(const CQM2DLocation& location);

    // --- Queries ---------------------------------------------------------------------------------
    int GetKind() const { return m_kind; }
    // Headings wrapped into [-2pi, 2pi].
    CQM2DLocation GetStartLocation() const;
    CQM2DLocation GetEndLocation() const;
    CQM2DPoint GetCenterPoint() const;  // the stored centre, whatever the kind
    // Arc: distance centre-start; DBL_MAX for the other kinds.
    double GetRadius() const;
    // Arc: +1 or -1; 0 for the other kinds.
    double GetTurnDirection() const;
    // Cached; 0 for a kind without geometry.
    double GetLength() const;
    // Location at the distance s from the start; false when s < 0 or s > length + 0.001.
    bool GetLocationAt(double s, CQM2DLocation& location) const;

    // --- Crossings ---------------------------------------------------------------------------------
    // Crossings with the other segment (list emptied first); relation code.
    int Intersect(const SPathSegment& other, std::vector<CQM2DPoint>& points) const;
    // Classifies test.point; false for a kind without geometry.
    bool Locate(SPathPointTest& test) const;
    // The crossings of Intersect that lie on both segments (within 0.001 of their ends, or between
    // them), as locations with this segment's heading there. Returns the code of Intersect.
    int GetCrossingLocations(const SPathSegment& other, std::vector<CQM2DLocation>& locations) const;

private:
    bool LocateOnStraight(SPathPointTest& test) const;
    bool LocateOnArc(SPathPointTest& test) const;
    double GetHeadingAt(const CQM2DPoint& p) const;

    int m_kind = kNone;
    CLocation2D m_start;                // start point and heading of travel there
    CLocation2D m_end;                  // end point and heading of travel there
    CPoint2D m_centre;                  // centre of an arc; not read for the other kinds
    mutable double m_length = DBL_MAX;  // cached length, DBL_MAX when not computed
};

// --- Low-level crossings ---------------------------------------------------------------------------
// Codes relative to the first argument: 0 none, 1 on both, 2 on neither (extensions only),
// 5 on the second only, 6 on the first only. Points are appended.
constexpr int kSegmentsOnSecondOnly = 5;
constexpr int kSegmentsOnFirstOnly = 6;

// The lines' crossing is appended whenever they are not parallel (|det| < 1e-9).
int IntersectLineLine(const SPathSegment& first, const SPathSegment& second, std::vector<CQM2DPoint>& points);
// Arc against straight; a line passing within 0.02 outside the circle touches it.
int IntersectArcLine(const SPathSegment& arc, const SPathSegment& straight, std::vector<CQM2DPoint>& points);
int IntersectArcArc(const SPathSegment& first, const SPathSegment& second, std::vector<CQM2DPoint>& points);

// Process-wide empty lists for callers that walk angle and point lists in step and have none.
const std::vector<CQMDiffAngle>& GetSharedEmptyAngles();
const std::vector<CQM2DPoint>& GetSharedEmptyPoints();
