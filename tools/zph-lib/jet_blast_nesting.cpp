#include "tools/zph-lib/jet_blast_nesting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

#include "geometry/cad_polyline.h"
#include "tools/zph-lib/aircraft_drawings.h"

namespace {

constexpr double kStep = 0.25;  // m between the points a contour's edges are checked at
constexpr double kChordTolerance = kContourNestingTolerance / 10;  // m from an arc to its chords

std::string SpeedText(double speed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f m/s", speed);
    return text;
}

const char* ThrustName(int thrust) {
    return thrust == SJetBlastSource::kTakeOff     ? "take-off"
           : thrust == SJetBlastSource::kBreakAway ? "break-away"
                                                   : "idle";
}

// The contour's chain as a path from its first point, its arcs as chords within kChordTolerance: the
// outline as a polygon.
std::vector<CPoint2D> Outline(const std::vector<SContourStep>& contour) {
    if (contour.empty()) {
        return {};
    }
    const CPoint2D start = contour.front().to;
    CCadPolyLine path;
    path.ResetToTranslation(start.x, start.y);
    for (std::size_t i = 1; i < contour.size(); ++i) {
        const SContourStep& step = contour[i];
        if (step.arc) {
            path.ArcTo(step.through.x - start.x, step.through.y - start.y, step.to.x - start.x,
                       step.to.y - start.y);
        } else {
            path.LineTo(step.to.x - start.x, step.to.y - start.y);
        }
    }
    return path.Flatten(kChordTolerance);
}

bool Inside(const CPoint2D& p, const std::vector<CPoint2D>& polygon) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const CPoint2D& a = polygon[i];
        const CPoint2D& b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

double DistanceToEdges(const CPoint2D& p, const std::vector<CPoint2D>& polygon) {
    double nearest = INFINITY;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const CPoint2D& a = polygon[i];
        const CPoint2D& b = polygon[(i + 1) % polygon.size()];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = dx * dx + dy * dy;
        const double t =
            length > 0.0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
        nearest = std::min(nearest, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
    return nearest;
}

// The first point along the inner outline, every kStep, that lies outside the outer one; none when
// the inner lies inside (or on) the outer.
std::optional<CPoint2D> FirstPointOutside(const std::vector<CPoint2D>& inner,
                                          const std::vector<CPoint2D>& outer) {
    for (std::size_t i = 0; i < inner.size(); ++i) {
        const CPoint2D& a = inner[i];
        const CPoint2D& b = inner[(i + 1) % inner.size()];
        const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / kStep)));
        for (int s = 0; s < steps; ++s) {
            const CPoint2D p(a.x + (b.x - a.x) * s / steps, a.y + (b.y - a.y) * s / steps);
            if (!Inside(p, outer) && DistanceToEdges(p, outer) > kContourNestingTolerance) {
                return p;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

std::string WhyJetBlastContoursCross(const SAirplaneSource& airplane) {
    const std::vector<SJetBlastSource>& blasts = airplane.jetBlast;
    for (std::size_t faster = 0; faster < blasts.size(); ++faster) {
        const std::vector<CPoint2D> inner = Outline(JetBlastContour(airplane, blasts[faster]));
        for (std::size_t slower = 0; slower < blasts.size(); ++slower) {
            if (blasts[slower].thrust != blasts[faster].thrust ||
                !(blasts[slower].speed < blasts[faster].speed)) {
                continue;
            }
            const std::vector<CPoint2D> outer = Outline(JetBlastContour(airplane, blasts[slower]));
            if (inner.size() < 3 || outer.size() < 3) {
                continue;
            }
            if (const std::optional<CPoint2D> out = FirstPointOutside(inner, outer)) {
                char where[96];
                std::snprintf(where, sizeof where, " (%.1f m %s the tail, %.1f m to the side)",
                              std::abs(out->x), out->x < 0.0 ? "ahead of" : "behind", std::abs(out->y));
                return "jet_blast[" + std::to_string(faster) + "]: the " + airplane.name + "'s " +
                       ThrustName(blasts[faster].thrust) + " contour of " + SpeedText(blasts[faster].speed) +
                       " reaches outside its contour of " + SpeedText(blasts[slower].speed) + " (jet_blast[" +
                       std::to_string(slower) + "])" + where + "; a faster contour lies inside a slower one";
            }
        }
    }
    return {};
}
