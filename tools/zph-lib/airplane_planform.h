// The simplified shape of an airplane, made from its published dimensions and its layout: outlines
// in plan, in side and in front view as point lists, in the airplane frame of the library.
//
// Frame: x forward, with the main gear centre at x = 0 and the nose tip at x = nose to main gear;
// y to the left in plan; z (the second coordinate of elevations) above ground; metres.
// The fuselage is an ellipse-nosed tube of the layout's width and height that tapers over the tail
// cone; wing and tails are trapezoids; engines are cylinders. Nothing here is more exact than the
// layout it comes from: the outlines are drawings, not survey data.
#pragma once

#include <vector>

#include "geometry/point2d.h"
#include "tools/zph-lib/source_model.h"

class CAirplanePlanform {
public:
    explicit CAirplanePlanform(const SAirplaneSource& airplane);

    // Distance from the main gear centre forward to the nose tip.
    double NoseX() const { return m_noseX; }
    // The frame x of a position given aft of the nose.
    double FrameX(double aftOfNose) const { return m_noseX - aftOfNose; }
    double TailX() const { return FrameX(m_airplane.overallLength); }

    // The fuselage's half width in plan at a position aft of the nose.
    double FuselageHalfWidth(double aftOfNose) const;
    // The fuselage's top and bottom heights at a position aft of the nose.
    double FuselageTop(double aftOfNose) const;
    double FuselageBottom(double aftOfNose) const;

    // The left half of the plan outline (y >= 0), from the nose tip to the tail tip, both on y = 0.
    std::vector<CPoint2D> HalfOutline() const;
    // The closed plan outline: the half outline and its mirror image, first point repeated last.
    std::vector<CPoint2D> Outline() const;
    // The closed side profile of fuselage and fin, (x, z).
    std::vector<CPoint2D> SideProfile() const;
    // The closed front view of the left wing, (y, z); the right one mirrors it.
    std::vector<CPoint2D> FrontWing() const;
    // The x of the wing tip point farthest from the main gear line (the corner of the tip chord with
    // the larger distance from x = 0).
    double WingTipX() const;

    // The x of an engine's inlet and exhaust.
    double EngineFrontX(const SEngineLayout& engine) const { return FrameX(engine.inletX); }
    double EngineRearX(const SEngineLayout& engine) const { return FrameX(engine.inletX + engine.length); }

    const SAirplaneSource& Airplane() const { return m_airplane; }

private:
    const SAirplaneSource& m_airplane;
    double m_noseX = 0.0;
};

// The closed polygon approximating an ellipse with the given centre and semi-axes (`segments` sides).
std::vector<CPoint2D> EllipsePolygon(const CPoint2D& centre, double semiAxisX, double semiAxisY,
                                     int segments);
