#include "HvsEnvelope/env_curves.h"

#include <cmath>
#include <utility>

#include "geometry/qm_angles.h"

namespace {
// Far outside every grid (grids have at most 2^30 cells a side), still far inside the int range so
// that differences of two clamped values do not overflow.
constexpr double kFarCell = 1073741824.0 * 1.5;
constexpr double kMinEllipseStep = 0.001;

double ClampCell(double value) {
    if (std::isnan(value)) {
        return -kFarCell;
    }
    return std::fmax(-kFarCell, std::fmin(kFarCell, value));
}
}  // namespace

int TruncateToCell(double value) {
    return static_cast<int>(ClampCell(value));
}

int RoundToCell(double value) {
    return static_cast<int>(std::round(ClampCell(value)));
}

// --- CAEnvLine --------------------------------------------------------------------------------

void CAEnvLine::SetEnds(int x1, int y1, int x2, int y2) {
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    m_dx = x2 - x1;
    m_dy = y2 - y1;
    const auto swapEnds = [this] {
        std::swap(m_x1, m_x2);
        std::swap(m_y1, m_y2);
        m_dx = -m_dx;
        m_dy = -m_dy;
    };
    if (m_dx == 0) {
        m_class = 0;
        if (m_y1 > m_y2) {
            std::swap(m_y1, m_y2);
            m_dy = -m_dy;
        }
        return;
    }
    if (m_dy == 0) {
        m_class = 1;
        if (m_x1 > m_x2) {
            std::swap(m_x1, m_x2);
            m_dx = -m_dx;
        }
        return;
    }
    const float slope = static_cast<float>(m_dy) / static_cast<float>(m_dx);
    if (slope < -1.0f) {
        m_class = 4;
        if (m_y1 > m_y2) {
            swapEnds();
        }
    } else if (slope < 0.0f) {
        m_class = 5;
        if (m_x1 > m_x2) {
            swapEnds();
        }
    } else if (slope <= 1.0f) {
        m_class = 2;
        if (m_x1 > m_x2) {
            swapEnds();
        }
    } else {
        m_class = 3;
        if (m_y1 > m_y2) {
            swapEnds();
        }
    }
}

template <class Visit>
void CAEnvLine::Walk(Visit&& visit) const {
    // The error term is 64-bit: 2e reaches twice a grid side, beyond the int range on the largest grids.
    std::int64_t e = 0;
    const std::int64_t dx = m_dx;
    const std::int64_t dy = m_dy;
    int x = m_x1;
    int y = m_y1;
    switch (m_class) {
        case 0:
            for (y = m_y1; y <= m_y2; ++y) {
                visit(x, y);
            }
            break;
        case 1:
            for (x = m_x1; x <= m_x2; ++x) {
                visit(x, y);
            }
            break;
        case 2:
            for (x = m_x1; x <= m_x2; ++x) {
                visit(x, y);
                e += dy;
                if (2 * e >= dx) {
                    ++y;
                    e -= dx;
                }
            }
            break;
        case 3:
            for (y = m_y1; y <= m_y2; ++y) {
                visit(x, y);
                e += dx;
                if (2 * e >= dy) {
                    ++x;
                    e -= dy;
                }
            }
            break;
        case 4:
            for (y = m_y1; y <= m_y2; ++y) {
                visit(x, y);
                e += dx;
                if (2 * e <= -dy) {
                    --x;
                    e += dy;
                }
            }
            break;
        default:  // 5
            for (x = m_x1; x <= m_x2; ++x) {
                visit(x, y);
                e += dy;
                if (2 * e <= -dx) {
                    --y;
                    e += dx;
                }
            }
            break;
    }
}

void CAEnvLine::Draw() {
    Walk([this](int x, int y) { m_owner->SetCell(x, y); });
}

void CAEnvLine::Shift(int dx, int dy) {
    m_x1 += dx;
    m_x2 += dx;
    m_y1 += dy;
    m_y2 += dy;
}

void CAEnvLakeLine::Draw() {
    const bool alongY = m_class == 0 || m_class == 3 || m_class == 4;
    Walk([this, alongY](int x, int y) {
        m_owner->SetCell(x, y);
        if (alongY) {
            m_owner->SetCell(x - 1, y);
        } else {
            m_owner->SetCell(x, y - 1);
        }
    });
}

// --- CAEnvEllipse -----------------------------------------------------------------------------

CAEnvEllipse::CAEnvEllipse(CAEnvGrid* owner) : CAEnvCurve(owner), m_pi(std::acos(-1.0)), m_chord(owner) {}

double CAEnvEllipse::ParameterOf(double angle) const {
    const double twoPi = 2.0 * m_pi;
    // Into [0, 2pi], where 2pi stays: an end a full turn after a start at 0 keeps the whole ellipse.
    angle = WrapByTurns(angle, 0.0, kQMTwoPi);
    const int quadrant = angle < m_pi / 2 ? 1 : angle < m_pi ? 2 : angle < 3 * m_pi / 2 ? 3 : 4;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    double x = std::sqrt(c * c * m_a * m_a / (s * s * (m_a * m_a / (m_b * m_b)) + c * c));
    if (quadrant == 2 || quadrant == 3) {
        x = -x;
    }
    const double t = std::acos(std::fmax(-1.0, std::fmin(1.0, x / m_a)));
    return quadrant <= 2 ? t : twoPi - t;
}

void CAEnvEllipse::Set(double centreX, double centreY, double majorRadius, double minorRadius,
                       double axisAngle, double startAngle, double endAngle, double tolerance) {
    m_centreX = centreX;
    m_centreY = centreY;
    m_a = majorRadius;
    m_b = minorRadius;
    m_axisAngle = axisAngle;
    m_tolerance = tolerance;
    m_mode = EMode::eNothing;
    m_step = 0.0;
    m_startParameter = 0.0;
    m_endParameter = 0.0;
    const bool finite = std::isfinite(centreX) && std::isfinite(centreY) && std::isfinite(axisAngle) &&
                        std::isfinite(startAngle) && std::isfinite(endAngle) && std::isfinite(tolerance);
    if (!finite || !(majorRadius > 0.0) || !(minorRadius > 0.0) || !std::isfinite(majorRadius) ||
        !std::isfinite(minorRadius)) {
        return;
    }
    const double m = std::fmin(m_a, m_b);
    m_startParameter = ParameterOf(startAngle);
    m_endParameter = ParameterOf(endAngle);
    if (!(m > tolerance)) {
        m_mode = EMode::eChord;  // too small for a chord step: the chord between the ends
        return;
    }
    m_step = 2.0 * std::acos((m - tolerance) / m);
    if (m_step < kMinEllipseStep) {
        m_step = kMinEllipseStep;
    }
    m_mode = EMode::eArc;
}

void CAEnvEllipse::PointAt(double t, int& x, int& y) const {
    const double cq = std::cos(m_axisAngle);
    const double sq = std::sin(m_axisAngle);
    const double ct = std::cos(t);
    const double st = std::sin(t);
    x = TruncateToCell(m_centreX + cq * m_a * ct - sq * m_b * st);
    y = TruncateToCell(m_centreY + sq * m_a * ct + cq * m_b * st);
}

void CAEnvEllipse::Draw() {
    if (m_mode == EMode::eNothing) {
        return;
    }
    // Within the turn after the start; equal parameters draw the start point alone, as the arc
    // strike's ellipse does.
    const double end = WrapByTurns(m_endParameter, m_startParameter, m_startParameter + kQMTwoPi);
    int px = 0;
    int py = 0;
    PointAt(m_startParameter, px, py);
    if (m_mode == EMode::eArc) {
        for (int k = 1;; ++k) {
            const double t = m_startParameter + k * m_step;
            if (!(t < end)) {
                break;
            }
            int x = 0;
            int y = 0;
            PointAt(t, x, y);
            m_chord.SetEnds(px, py, x, y);
            m_chord.Draw();
            px = x;
            py = y;
        }
    }
    int x = 0;
    int y = 0;
    PointAt(end, x, y);
    m_chord.SetEnds(px, py, x, y);
    m_chord.Draw();
}

void CAEnvEllipse::Shift(int dx, int dy) {
    m_centreX += dx;
    m_centreY += dy;
}
