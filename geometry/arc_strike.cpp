#include "geometry/arc_strike.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSingleChordFactor = 1.05;         // step beyond the whole sweep: one chord
constexpr double kEllipseCosineLimit = 0.99999999;  // keeps the ellipse step just under 2pi
constexpr double kEllipseEndMargin = 1e-6;          // the end point comes exactly once

}  // namespace

void RotateVector(double angle, double& x, double& y) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double rx = x * c - y * s;
    y = x * s + y * c;
    x = rx;
}

// --- SArcStrike ----------------------------------------------------------------------------------

SArcStrike::SArcStrike(const CQM2DPoint& arcCentre, const CQM2DPoint& start, const CQM2DPoint& end,
                       double tolerance)
    : centre(arcCentre) {
    Init(start.x, start.y, end.x, end.y, tolerance);
}

void SArcStrike::Init(double startX, double startY, double endX, double endY, double tolerance) {
    radius = GetDistanceTo(centre, startX, startY);
    startAngle = WrapToZeroTwoPi(std::atan2(startY - centre.y, startX - centre.x));
    endAngle = WrapToZeroTwoPi(std::atan2(endY - centre.y, endX - centre.x));
    // The end comes within the turn after the start, and equal ends make the full circle: the range
    // is open at the start, (start, start + 2pi], where the ellipse's is closed.
    endAngle = WrapByTurns(endAngle, startAngle, startAngle + kQMTwoPi);
    if (endAngle == startAngle) {
        endAngle += kQMTwoPi;
    }
    step = radius > tolerance ? 2.0 * std::acos((radius - tolerance) / radius) : 0.0;
    if (!(step > 0.0) || !std::isfinite(step)) {
        step = kSingleChordFactor * (endAngle - startAngle);
    }
    currentAngle = 0.0;
}

void SArcStrike::PointAt(double angle, CQM2DPoint& point) const {
    point = CQM2DPoint(centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle));
}

void SArcStrike::First(CQM2DPoint& point) {
    currentAngle = startAngle;
    PointAt(currentAngle, point);
    currentAngle += step;
}

int SArcStrike::Next(CQM2DPoint& point) {
    if (currentAngle == kExhausted) {
        return 0;
    }
    // Also ends the walk when the angles are not numbers.
    if (!(currentAngle <= endAngle)) {
        PointAt(endAngle, point);
        currentAngle = kExhausted;
        return 1;
    }
    PointAt(currentAngle, point);
    currentAngle += step;
    return 1;
}

// --- SEllipseStrike ------------------------------------------------------------------------------

void SEllipseStrike::Init(double cx, double cy, double radiusA, double radiusB, double axis,
                          double startAngle, double endAngle, double chordTolerance) {
    centreX = cx;
    centreY = cy;
    firstRadius = radiusA;
    secondRadius = radiusB;
    axisAngle = axis;
    tolerance = chordTolerance;
    pi = std::acos(-1.0);
    SetAngles(startAngle, endAngle);
}

int SEllipseStrike::GetQuadrant(double angle) {
    if (angle >= 0.0 && angle < kQMPi / 2.0) {
        return 1;
    }
    if (angle >= kQMPi / 2.0 && angle < kQMPi) {
        return 2;
    }
    if (angle >= kQMPi && angle < 1.5 * kQMPi) {
        return 3;
    }
    if (angle >= 1.5 * kQMPi && angle <= kQMTwoPi) {
        return 4;
    }
    return -1;
}

double SEllipseStrike::GetParameter(double cosine, int quadrant) const {
    const double a = std::acos(std::clamp(cosine, -1.0, 1.0));  // rounding may step just past 1
    return quadrant == 1 || quadrant == 2 ? a : 2.0 * pi - a;
}

void SEllipseStrike::SetAngles(double startAngle, double endAngle) {
    const double smaller = std::min(firstRadius, secondRadius);
    const double c = std::clamp((smaller - tolerance) / smaller, -kEllipseCosineLimit, kEllipseCosineLimit);
    step = 2.0 * std::acos(c);

    const double a2 = firstRadius * firstRadius;
    const double ratio = a2 / (secondRadius * secondRadius);
    const auto parameterOf = [&](double polar) {
        // 2pi stays: an end a full turn after a start at 0 keeps the whole ellipse.
        const double theta = WrapByTurns(polar, 0.0, kQMTwoPi);
        const double cos2 = std::cos(theta) * std::cos(theta);
        const double sin2 = std::sin(theta) * std::sin(theta);
        double x = std::sqrt(cos2 * a2 / (sin2 * ratio + cos2));  // x of the ellipse point in direction theta
        const int quadrant = GetQuadrant(theta);
        if (quadrant == 2 || quadrant == 3) {
            x = -x;
        }
        return GetParameter(x / firstRadius, quadrant);
    };
    startParameter = parameterOf(startAngle);
    // Within the turn after the start; equal parameters stay equal (one point), since a whole
    // ellipse is asked for by an end a full turn on, which parameterOf keeps.
    endParameter = WrapByTurns(parameterOf(endAngle), startParameter, startParameter + kQMTwoPi);
}

void SEllipseStrike::PointAt(double parameter, CQM2DPoint& point) const {
    double x = firstRadius * std::cos(parameter);
    double y = secondRadius * std::sin(parameter);
    RotateVector(axisAngle, x, y);
    point = CQM2DPoint(x + centreX, y + centreY);
}

void SEllipseStrike::First(CQM2DPoint& point) {
    currentParameter = startParameter;
    PointAt(currentParameter, point);
    currentX = point.x;
    currentY = point.y;
}

int SEllipseStrike::Next(CQM2DPoint& point) {
    currentParameter += step;
    if (!(currentParameter < endParameter + step - kEllipseEndMargin)) {
        return 0;
    }
    if (currentParameter > endParameter) {
        currentParameter = endParameter;
    }
    PointAt(currentParameter, point);
    return 1;
}

void SEllipseStrike::ExtendBox(CQM2DPoint& minimum, CQM2DPoint& maximum) {
    CQM2DPoint point;
    First(point);
    do {
        minimum.x = std::min(minimum.x, point.x);
        minimum.y = std::min(minimum.y, point.y);
        maximum.x = std::max(maximum.x, point.x);
        maximum.y = std::max(maximum.y, point.y);
    } while (Next(point) != 0);
}
