// Circular arcs in an envelope grid: the integer midpoint rasterizer for general conics
// A x^2 + B xy + C y^2 + D x + E y + F = 0 (CEnvConic), and the two arc curves built on it, one cell
// per conic point (CAEnvCircle) and a plus-shaped brush of five cells for lake boundaries
// (CAEnvLakeCircle).
//
// The rasterizer walks octant by octant from the start point to the end point (Pitteway's algorithm
// in the octant formulation of Foley, van Dam, Feiner and Hughes, 2nd edition, with the corrected
// decision-variable update at odd octant changes). For x^2 + y^2 - r^2 it runs counter-clockwise, so
// arcs are handed over counter-clockwise, start and end relative to the centre cell. An arc whose
// start and end cell coincide sets that one cell: a full circle is drawn as two arcs.
//
// The coefficients and decision values are 64-bit: the squared radius, times 4 and moved to the
// start point, passes the 32-bit range from a radius of about 23,000 cells. Callers keep radii at
// or below kMaxConicRadius cells, which leaves a wide margin.
#pragma once

#include <cstdint>

#include "HvsEnvelope/env_curves.h"

class CEnvConic {
public:
    static constexpr double kMaxConicRadius = 1048576.0;  // cells

    CEnvConic() = default;
    CEnvConic(const CEnvConic&) = default;
    CEnvConic& operator=(const CEnvConic&) = default;
    virtual ~CEnvConic() = default;

    void SetCoefficients(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t e,
                         std::int64_t f);
    static constexpr double kUnknownSweep = -1.0;

    // Rasterizes from (xs, ys) to (xe, ye) with the working coefficients. The walk is cut
    // off after a step budget that no arc of a circle through its start point needs. sweepOctants is
    // the arc's own sweep in eighths of a turn when the caller knows it: the rounded cells alone
    // cannot tell a short arc whose end cell lies just behind its start cell from one that runs
    // almost all the way round. Returns nothing: every walk ends, and no caller has a use for the
    // constant success a result would report.
    void DrawConic(int xs, int ys, int xe, int ye, double sweepOctants = kUnknownSweep);
    // The octant (1..8) of a gradient.
    static int Octant(std::int64_t gx, std::int64_t gy);

protected:
    // Receives every conic point in order; the plain conic ignores them.
    virtual void Plot(int x, int y);
    // Working copies = the coefficients.
    void CopyCoefficients();

    std::int64_t m_a = 0;  // coefficients as given
    std::int64_t m_b = 0;
    std::int64_t m_c = 0;
    std::int64_t m_d = 0;
    std::int64_t m_e = 0;
    std::int64_t m_f = 0;
    std::int64_t m_wa = 0;  // working copies, which DrawConic rasterizes (CopyCoefficients)
    std::int64_t m_wb = 0;
    std::int64_t m_wc = 0;
    std::int64_t m_wd = 0;
    std::int64_t m_we = 0;
    std::int64_t m_wf = 0;
    int m_xs = 0;  // start and end point of the last set-up
    int m_ys = 0;
    int m_xe = 0;
    int m_ye = 0;
};

// An arc of the circle x^2 + y^2 = r^2 about a centre cell, one cell per conic point.
class CAEnvCircle : public CAEnvCurve, public CEnvConic {
public:
    explicit CAEnvCircle(CAEnvGrid* owner) : CAEnvCurve(owner) {}

    // Start and end relative to the centre cell; offset = the centre cell; the unrounded start point
    // and centre in cells give r^2 (truncated toward zero), the unrounded end point the arc's sweep.
    void SetArc(int xs, int ys, int xe, int ye, int offsetX, int offsetY, double startX, double startY,
                double endX, double endY, double centreX, double centreY);
    void Draw() override;
    void Shift(int dx, int dy) override;

protected:
    void Plot(int x, int y) override;

    int m_offsetX = 0;  // the centre cell
    int m_offsetY = 0;
    double m_sweepOctants = kUnknownSweep;  // counter-clockwise, start to end
};

// The same arc with a brush of five cells: (x, y) and its four side neighbours.
class CAEnvLakeCircle : public CAEnvCircle {
public:
    explicit CAEnvLakeCircle(CAEnvGrid* owner) : CAEnvCircle(owner) {}

protected:
    void Plot(int x, int y) override;
};
