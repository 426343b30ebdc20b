// Point generators that turn a circular arc (SArcStrike) or an elliptic arc (SEllipseStrike) into
// chord points for a chord tolerance.
//
// Use: set up with the constructor or Init, take the first point with First, then call Next until it
// returns 0. After that Next keeps returning 0; a new Init starts over. The generators allocate
// nothing and compute each point from its angle.
//
// Conventions: metres and radians, counter-clockwise from +x. Both generators always walk
// counter-clockwise from start to end.
#pragma once

#include <cfloat>

#include "geometry/qm_values.h"

// Rotates the vector (x, y) in place by the angle.
void RotateVector(double angle, double& x, double& y);

// Circular arc in equal angular steps. Equal start and end points give the full circle.
struct SArcStrike {
    static constexpr double kExhausted = DBL_MAX;  // current angle once the end point is out

    CQM2DPoint centre;          // centre of the arc
    double radius = 0.0;        // distance centre-start
    double startAngle = 0.0;    // direction centre-start, [0, 2pi)
    double endAngle = 0.0;      // direction centre-end, always above the start angle
    double step = 0.0;          // angular step
    double currentAngle = 0.0;  // next angle to produce; kExhausted after the end point

    SArcStrike() = default;
    SArcStrike(const CQM2DPoint& arcCentre, const CQM2DPoint& start, const CQM2DPoint& end, double tolerance);

    // Radius, angles and step from the ends and the chord tolerance; the current angle becomes 0.
    // A radius not above the tolerance gives one chord. A tolerance that is not positive (or values
    // that give no usable step) also give one chord rather than an endless walk.
    void Init(double startX, double startY, double endX, double endY, double tolerance);
    // The start point.
    void First(CQM2DPoint& point);
    // The next point, 1; or 0 when the end point was produced already. The sequence is the start,
    // every start + k step up to the end angle, then the end angle itself (twice when the sweep is
    // a multiple of the step).
    int Next(CQM2DPoint& point);

private:
    void PointAt(double angle, CQM2DPoint& point) const;
};

// Elliptic arc in equal steps of the parameter angle (eccentric anomaly).
struct SEllipseStrike {
    double centreX = 0.0;
    double centreY = 0.0;
    double firstRadius = 0.0;   // semi-axis along the ellipse's own x axis (A)
    double secondRadius = 0.0;  // semi-axis along the ellipse's own y axis (B)
    double axisAngle = 0.0;     // rotation of the ellipse's own x axis against the global x axis
    double tolerance = 0.0;     // chord tolerance
    double step = 0.0;          // step of the parameter angle
    double pi = 0.0;            // acos(-1), set by Init
    double startParameter = 0.0;
    double endParameter = 0.0;      // never below the start parameter
    double currentParameter = 0.0;  // parameter of the point last produced
    double currentX = 0.0;          // the first point, as produced by First
    double currentY = 0.0;

    // Start and end angle are polar angles of the arc ends at the centre, in the ellipse's own frame.
    void Init(double cx, double cy, double radiusA, double radiusB, double axis, double startAngle,
              double endAngle, double chordTolerance);
    // Step, and the start and end parameters from the polar angles.
    void SetAngles(double startAngle, double endAngle);
    void First(CQM2DPoint& point);
    // The next point, 1; 0 when done. The end point comes exactly once.
    int Next(CQM2DPoint& point);
    // Widens the box (coordinates only, not the defined flags) by every point of the arc.
    void ExtendBox(CQM2DPoint& minimum, CQM2DPoint& maximum);

    // Steps of the angle conversion.
    static int GetQuadrant(double angle);  // 1 to 4 for [0, 2pi], else -1
    double GetParameter(double cosine, int quadrant) const;

private:
    void PointAt(double parameter, CQM2DPoint& point) const;
};
