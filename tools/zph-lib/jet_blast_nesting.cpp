#include "tools/zph-lib/jet_blast_nesting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>
#include <vector>

#include "tools/zph-lib/aircraft_drawings.h"

namespace {

constexpr double kStep = 0.25;  // m between the points a contour's edges are checked at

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

// The points of a contour's chain, its arcs in steps of at most kStep: the outline as a polygon.
std::vector<CPoint2D> Outline(const std::vector<SContourStep>& contour) {
    std::vector<CPoint2D> points;
    for (std::size_t i = 0; i < contour.size(); ++i) {
        const SContourStep& step = contour[i];
        if (i == 0 || !step.arc) {
            points.push_back(step.to);
            continue;
        }
        // The circle through the arc's start, its point on the way and its end.
        const CPoint2D a = points.back();
        const CPoint2D b = step.through;
        const CPoint2D c = step.to;
        const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
        if (std::abs(d) < 1e-12) {
            points.push_back(c);  // the three points on a line: a straight step
            continue;
        }
        const auto square = [](const CPoint2D& p) { return p.x * p.x + p.y * p.y; };
        const CPoint2D centre(
            (square(a) * (b.y - c.y) + square(b) * (c.y - a.y) + square(c) * (a.y - b.y)) / d,
            (square(a) * (c.x - b.x) + square(b) * (a.x - c.x) + square(c) * (b.x - a.x)) / d);
        const double radius = std::hypot(a.x - centre.x, a.y - centre.y);
        const auto angleOf = [&](const CPoint2D& p) { return std::atan2(p.y - centre.y, p.x - centre.x); };
        const double start = angleOf(a);
        // The sweep from the start to the end that passes the point on the way.
        const auto sweepTo = [&](double angle) {
            double sweep = angle - start;
            while (sweep < 0.0) {
                sweep += 2.0 * std::numbers::pi;
            }
            return sweep;
        };
        double sweep = sweepTo(angleOf(c));
        if (sweepTo(angleOf(b)) > sweep) {
            sweep -= 2.0 * std::numbers::pi;  // the other way round
        }
        const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) * radius / kStep)));
        for (int s = 1; s < steps; ++s) {
            const double angle = start + sweep * s / steps;
            points.emplace_back(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
        }
        points.push_back(c);
    }
    return points;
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
