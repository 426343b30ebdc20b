// Curves drawn into an envelope grid in whole cell coordinates: the base CAEnvCurve, straight lines
// (CAEnvLine, and CAEnvLakeLine two cells wide for lake boundaries) and elliptic arcs drawn as
// chords (CAEnvEllipse). Circular arcs are in env_conic.h.
//
// Every curve points at its owner grid and sets cells only through CAEnvGrid::SetCell, which drops
// cells off the grid. Curves hold no cells: they are set up and drawn once per element, then reused.
#pragma once

#include <cstdint>

#include "HvsEnvelope/env_grid.h"

class CAEnvCurve {
public:
    explicit CAEnvCurve(CAEnvGrid* owner) : m_owner(owner) {}
    CAEnvCurve(const CAEnvCurve&) = delete;
    CAEnvCurve& operator=(const CAEnvCurve&) = delete;
    virtual ~CAEnvCurve() = default;

    virtual void Draw() = 0;
    // Moves the curve by whole cells.
    virtual void Shift(int dx, int dy) = 0;

protected:
    CAEnvGrid* m_owner;  // the grid the curve draws into; not owned
};

// A straight line between two cells, one cell per step (Bresenham with an error term). Setting the
// ends orders them and picks one of six classes by the slope dy/dx (taken in single precision):
//   0 vertical, 1 horizontal, 2 0 < slope <= 1, 3 slope > 1, 4 slope < -1, 5 -1 <= slope < 0.
// Both end cells are always set.
class CAEnvLine : public CAEnvCurve {
public:
    explicit CAEnvLine(CAEnvGrid* owner) : CAEnvCurve(owner) {}

    void SetEnds(int x1, int y1, int x2, int y2);
    void Draw() override;
    void Shift(int dx, int dy) override;

protected:
    // Walks the cells of the line, handing each one and the class to the visitor.
    template <class Visit>
    void Walk(Visit&& visit) const;

    int m_x1 = 0;  // first end after ordering
    int m_y1 = 0;
    int m_x2 = 0;  // second end after ordering
    int m_y2 = 0;
    int m_dx = 0;  // x2 - x1 as given, negated when the ends were swapped (classes 2 to 5)
    int m_dy = 0;
    int m_class = 0;  // 0..5, see above

private:
    friend struct SEnvLinePeer;  // the tests' view (HvsEnvelope/testing/peers.h)
};

// A line of two cells per step, so that a lake boundary drawn with it has no diagonal gaps: beside
// each cell it sets (x - 1, y) for steps along y (classes 0, 3, 4) and (x, y - 1) for steps along x
// (classes 1, 2, 5). Its ends are set as a plain line's are (CAEnvLine's SetEnds).
class CAEnvLakeLine : public CAEnvLine {
public:
    explicit CAEnvLakeLine(CAEnvGrid* owner) : CAEnvLine(owner) {}
    void Draw() override;
};

// An elliptic arc in cell units drawn as CAEnvLine chords. The chord step keeps every chord within
// the tolerance of the ellipse: step = 2 acos((m - tolerance) / m) with m the smaller radius, at
// least 0.001 rad. Angles are polar angles measured from the major axis and become the ellipse's
// parameters for the walk.
class CAEnvEllipse : public CAEnvCurve {
public:
    explicit CAEnvEllipse(CAEnvGrid* owner);

    // Centre and radii in cells, angles in radians. A radius that is not a positive finite number
    // leaves nothing to draw; a smaller radius not above the tolerance draws the chord from the
    // start to the end point.
    void Set(double centreX, double centreY, double majorRadius, double minorRadius, double axisAngle,
             double startAngle, double endAngle, double tolerance);
    void Draw() override;
    void Shift(int dx, int dy) override;

private:
    friend struct SEnvEllipsePeer;  // the tests' view (HvsEnvelope/testing/peers.h)
    enum class EMode { eNothing, eChord, eArc };

    // The parameter t of the point at polar angle `angle` from the major axis.
    double ParameterOf(double angle) const;
    void PointAt(double t, int& x, int& y) const;

    double m_centreX = 0.0;
    double m_centreY = 0.0;
    double m_a = 0.0;  // major radius, cells
    double m_b = 0.0;  // minor radius, cells
    double m_axisAngle = 0.0;
    double m_tolerance = 0.0;  // cells
    double m_step = 0.0;       // parameter step of one chord, radians
    double m_pi = 0.0;         // acos(-1)
    double m_startParameter = 0.0;
    double m_endParameter = 0.0;
    EMode m_mode = EMode::eNothing;
    CAEnvLine m_chord;
};

// A double cell coordinate as int, truncated toward zero; values beyond the int range (and NaN)
// are clamped to far outside any grid instead of overflowing.
int TruncateToCell(double value);
// The same, rounded half away from zero.
int RoundToCell(double value);
