#include "tools/zph-lib/airplane_planform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr int kPlanformNoseSteps = 8;    // points along the elliptic nose
constexpr double kTailTipWidth = 0.15;   // half width of the tail tip, as part of the half width
constexpr double kTailTipTop = 0.85;     // tail tip top and bottom heights, as parts of the
constexpr double kTailTipBottom = 0.70;  // fuselage height above the belly
constexpr double kWingThickness = 0.12;  // of the chord, for the front view
constexpr double kFullTurn = 2 * std::numbers::pi;

// sqrt(1 - (1 - f)^2): the elliptic nose's profile for f from 0 (tip) to 1 (full section).
double NoseProfile(double f) {
    const double g = 1.0 - std::clamp(f, 0.0, 1.0);
    return std::sqrt(1.0 - g * g);
}

// A surface root or tip reaching out from the fuselage in plan: its points from the root leading
// edge round the tip to the root trailing edge, as (aft of nose, y).
struct SPlanExcursion {
    double start = 0.0;  // root leading edge, aft of the nose
    double end = 0.0;    // root trailing edge
    std::vector<CPoint2D> points;
};

}  // namespace

CAirplanePlanform::CAirplanePlanform(const SAirplaneSource& airplane)
    : m_airplane(airplane), m_noseX(airplane.noseToNoseGear + airplane.wheelbase) {}

double CAirplanePlanform::FuselageHalfWidth(double aftOfNose) const {
    const SFuselageLayout& f = m_airplane.layout.fuselage;
    const double radius = f.width / 2;
    const double coneStart = m_airplane.overallLength - f.tailConeLength;
    if (aftOfNose <= f.noseLength) {
        return radius * NoseProfile(aftOfNose / f.noseLength);
    }
    if (aftOfNose <= coneStart) {
        return radius;
    }
    const double t = std::min(1.0, (aftOfNose - coneStart) / f.tailConeLength);
    return radius * (1.0 - t * (1.0 - kTailTipWidth));
}

double CAirplanePlanform::FuselageTop(double aftOfNose) const {
    const SFuselageLayout& f = m_airplane.layout.fuselage;
    const double centre = f.bottomHeight + f.height / 2;
    const double coneStart = m_airplane.overallLength - f.tailConeLength;
    if (aftOfNose <= f.noseLength) {
        return centre + f.height / 2 * NoseProfile(aftOfNose / f.noseLength);
    }
    const double t = std::clamp((aftOfNose - coneStart) / f.tailConeLength, 0.0, 1.0);
    return f.bottomHeight + f.height * (1.0 - t * (1.0 - kTailTipTop));
}

double CAirplanePlanform::FuselageBottom(double aftOfNose) const {
    const SFuselageLayout& f = m_airplane.layout.fuselage;
    const double centre = f.bottomHeight + f.height / 2;
    const double coneStart = m_airplane.overallLength - f.tailConeLength;
    if (aftOfNose <= f.noseLength) {
        return centre - f.height / 2 * NoseProfile(aftOfNose / f.noseLength);
    }
    const double t = std::clamp((aftOfNose - coneStart) / f.tailConeLength, 0.0, 1.0);
    return f.bottomHeight + f.height * t * kTailTipBottom;
}

std::vector<CPoint2D> CAirplanePlanform::HalfOutline() const {
    const SAirplaneLayout& layout = m_airplane.layout;
    const double length = m_airplane.overallLength;

    auto excursion = [&](const SSurfaceLayout& s) {
        SPlanExcursion e;
        e.start = s.rootLeadingEdge;
        e.end = s.rootLeadingEdge + s.rootChord;
        e.points = {{e.start, FuselageHalfWidth(e.start)},
                    {s.tipLeadingEdge, s.span / 2},
                    {s.tipLeadingEdge + s.tipChord, s.span / 2},
                    {e.end, FuselageHalfWidth(e.end)}};
        return e;
    };
    std::vector<SPlanExcursion> surfaces = {excursion(layout.wing), excursion(layout.horizontalTail)};
    std::sort(surfaces.begin(), surfaces.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });

    // Fuselage stations where the outline bends: along the nose, the end of the nose and the start
    // of the tail cone; stations under a surface root are covered by the surface's own points.
    std::vector<double> stations;
    for (int i = 0; i <= kPlanformNoseSteps; ++i) {
        stations.push_back(layout.fuselage.noseLength * i / kPlanformNoseSteps);
    }
    stations.push_back(length - layout.fuselage.tailConeLength);
    stations.push_back(length);

    std::vector<CPoint2D> aftPoints;  // (aft of nose, y)
    std::size_t next = 0;
    for (const double s : stations) {
        while (next < surfaces.size() && surfaces[next].start <= s) {
            aftPoints.insert(aftPoints.end(), surfaces[next].points.begin(), surfaces[next].points.end());
            ++next;
        }
        const bool underRoot = std::any_of(surfaces.begin(), surfaces.end(), [&](const SPlanExcursion& e) {
            return s >= e.start && s <= e.end;
        });
        if (!underRoot) {
            aftPoints.emplace_back(s, FuselageHalfWidth(s));
        }
    }
    aftPoints.emplace_back(length, 0.0);

    std::vector<CPoint2D> half;
    for (const CPoint2D& p : aftPoints) {
        half.emplace_back(FrameX(p.x), p.y);
    }
    return half;
}

std::vector<CPoint2D> CAirplanePlanform::Outline() const {
    std::vector<CPoint2D> outline = HalfOutline();
    const std::size_t halfCount = outline.size();
    // The mirror image back from the tail, without repeating the two points on the centre line.
    for (std::size_t i = halfCount - 1; i-- > 1;) {
        outline.emplace_back(outline[i].x, -outline[i].y);
    }
    outline.push_back(outline.front());
    return outline;
}

std::vector<CPoint2D> CAirplanePlanform::SideProfile() const {
    const SAirplaneLayout& layout = m_airplane.layout;
    const double length = m_airplane.overallLength;
    const SSurfaceLayout& fin = layout.verticalTail;

    std::vector<CPoint2D> top;  // (aft of nose, z) along the top, nose to tail
    for (int i = 0; i <= kPlanformNoseSteps; ++i) {
        const double s = layout.fuselage.noseLength * i / kPlanformNoseSteps;
        top.emplace_back(s, FuselageTop(s));
    }
    const double finEnd = std::min(fin.rootLeadingEdge + fin.rootChord, length);
    const double coneStart = length - layout.fuselage.tailConeLength;
    if (coneStart < fin.rootLeadingEdge) {
        top.emplace_back(coneStart, FuselageTop(coneStart));
    }
    top.emplace_back(fin.rootLeadingEdge, FuselageTop(fin.rootLeadingEdge));
    top.emplace_back(fin.tipLeadingEdge, m_airplane.tailHeight);
    top.emplace_back(fin.tipLeadingEdge + fin.tipChord, m_airplane.tailHeight);
    top.emplace_back(finEnd, FuselageTop(finEnd));
    if (coneStart > finEnd) {
        top.emplace_back(coneStart, FuselageTop(coneStart));
    }
    top.emplace_back(length, FuselageTop(length));

    std::vector<CPoint2D> profile;
    for (const CPoint2D& p : top) {
        profile.emplace_back(FrameX(p.x), p.y);
    }
    // Back along the belly from the tail tip to the nose tip.
    profile.emplace_back(FrameX(length), FuselageBottom(length));
    profile.emplace_back(FrameX(coneStart), FuselageBottom(coneStart));
    for (int i = kPlanformNoseSteps - 1; i >= 0; --i) {
        const double s = layout.fuselage.noseLength * i / kPlanformNoseSteps;
        profile.emplace_back(FrameX(s), FuselageBottom(s));
    }
    return profile;
}

std::vector<CPoint2D> CAirplanePlanform::FrontWing() const {
    const SSurfaceLayout& wing = m_airplane.layout.wing;
    const double root = FuselageHalfWidth(wing.rootLeadingEdge);
    const double tip = m_airplane.wingspan / 2;
    return {{root, wing.rootHeight},
            {tip, wing.tipHeight},
            {tip, wing.tipHeight + kWingThickness * wing.tipChord},
            {root, wing.rootHeight + kWingThickness * wing.rootChord},
            {root, wing.rootHeight}};
}

double CAirplanePlanform::WingTipX() const {
    const SSurfaceLayout& wing = m_airplane.layout.wing;
    const double leading = FrameX(wing.tipLeadingEdge);
    const double trailing = FrameX(wing.tipLeadingEdge + wing.tipChord);
    return std::abs(trailing) > std::abs(leading) ? trailing : leading;
}

std::vector<CPoint2D> EllipsePolygon(const CPoint2D& centre, double semiAxisX, double semiAxisY,
                                     int segments) {
    std::vector<CPoint2D> points;
    for (int i = 0; i <= segments; ++i) {
        const double a = kFullTurn * (i % segments) / segments;
        points.emplace_back(centre.x + semiAxisX * std::cos(a), centre.y + semiAxisY * std::sin(a));
    }
    return points;
}
