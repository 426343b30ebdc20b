#include "HvsEnvelope/env_conic.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace {

// Step tables by octant 1..8; index 0 is never used.
constexpr int kSideX[9] = {999, 1, 0, 0, -1, -1, 0, 0, 1};
constexpr int kSideY[9] = {999, 0, 1, 1, 0, 0, -1, -1, 0};
constexpr int kDiagX[9] = {999, 1, 1, -1, -1, -1, -1, 1, 1};
constexpr int kDiagY[9] = {999, 1, 1, 1, 1, -1, -1, -1, -1};

std::int64_t Abs64(std::int64_t v) {
    return v < 0 ? -v : v;
}

}  // namespace

void CEnvConic::SetCoefficients(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d,
                                std::int64_t e, std::int64_t f) {
    m_a = a;
    m_b = b;
    m_c = c;
    m_d = d;
    m_e = e;
    m_f = f;
}

void CEnvConic::CopyCoefficients() {
    m_wa = m_a;
    m_wb = m_b;
    m_wc = m_c;
    m_wd = m_d;
    m_we = m_e;
    m_wf = m_f;
}

void CEnvConic::Plot(int /*x*/, int /*y*/) {}

int CEnvConic::Octant(std::int64_t gx, std::int64_t gy) {
    const int upper = Abs64(gx) > Abs64(gy) ? 1 : 0;
    if (gx >= 0) {
        return gy < 0 ? 1 + upper : 4 - upper;
    }
    return gy > 0 ? 5 + upper : 8 - upper;
}

int CEnvConic::DrawConic(int xs, int ys, int xe, int ye, double sweepOctants) {
    m_xs = xs;
    m_ys = ys;
    m_xe = xe;
    m_ye = ye;
    std::int64_t A = 4 * m_wa;
    std::int64_t B = 4 * m_wb;
    std::int64_t C = 4 * m_wc;
    std::int64_t D = 4 * m_wd;
    std::int64_t E = 4 * m_we;
    std::int64_t F = 4 * m_wf;
    const std::int64_t x0 = xs;
    const std::int64_t y0 = ys;
    F = A * x0 * x0 + B * x0 * y0 + C * y0 * y0 + D * x0 + E * y0 + F;
    D = D + 2 * A * x0 + B * y0;
    E = E + B * x0 + 2 * C * y0;

    int octant = Octant(D, E);
    int sx = kSideX[octant];
    int sy = kSideY[octant];
    int ddx = kDiagX[octant];
    int ddy = kDiagY[octant];
    std::int64_t d = 0;
    std::int64_t u = 0;
    std::int64_t v = 0;
    switch (octant) {
        case 1:
            d = A + B / 2 + C / 4 + D + E / 2 + F;
            u = A + B / 2 + D;
            v = u + E;
            break;
        case 2:
            d = A / 4 + B / 2 + C + D / 2 + E + F;
            u = B / 2 + C + E;
            v = u + D;
            break;
        case 3:
            d = A / 4 - B / 2 + C - D / 2 + E + F;
            u = -B / 2 + C + E;
            v = u - D;
            break;
        case 4:
            d = A - B / 2 + C / 4 - D + E / 2 + F;
            u = A - B / 2 - D;
            v = u + E;
            break;
        case 5:
            d = A + B / 2 + C / 4 - D - E / 2 + F;
            u = A + B / 2 - D;
            v = u - E;
            break;
        case 6:
            d = A / 4 + B / 2 + C - D / 2 - E + F;
            u = B / 2 + C - E;
            v = u - D;
            break;
        case 7:
            d = A / 4 - B / 2 + C + D / 2 - E + F;
            u = -B / 2 + C - E;
            v = u + D;
            break;
        case 8:
            d = A - B / 2 + C / 4 + D - E / 2 + F;
            u = A - B / 2 + D;
            v = u - E;
            break;
        default:
            // Octant() covers every sign case.
            assert(false && "conic octant out of range");
            return 1;
    }
    std::int64_t k1 = 2 * (A + sy * ddy * (C - A));
    const int s = ddx * ddy;
    std::int64_t k2 = k1 + s * B;
    std::int64_t k3 = 2 * (A + C + s * B);

    const std::int64_t gx = 2 * A * (xe - x0) + B * (ye - y0) + D;
    const std::int64_t gy = B * (xe - x0) + 2 * C * (ye - y0) + E;
    int count = Octant(gx, gy) - octant;
    if (count < 0) {
        count += 8;
    }
    if (sweepOctants >= 0.0) {
        // The cells' octants agree with the sweep but for the rounding, which can cost or add a
        // whole turn where start and end lie in one octant or on either side of a boundary.
        if (count - sweepOctants > 4.0) {
            count = std::max(count - 8, 0);
        } else if (sweepOctants - count > 4.0) {
            count += 8;
        }
    } else if (count == 0 && ((xs > xe && ddx > 0) || (ys > ye && ddy > 0) || (xs < xe && ddx < 0) ||
                              (ys < ye && ddy < 0))) {
        count = 8;
    }

    // Every cell of an arc lies within one cell of the circle through the start point, so no arc
    // needs more steps than this; the budget only ends walks that would not end on their own.
    std::int64_t budget = 64 + 16 * (std::llabs(xs) + std::llabs(ys) + std::llabs(xe) + std::llabs(ye));
    int x = xs;
    int y = ys;
    const auto step = [&](bool side) {
        if (side) {
            x += sx;
            y += sy;
            u += k1;
            v += k2;
            d += u;
        } else {
            x += ddx;
            y += ddy;
            u += k2;
            v += k3;
            d += v;
        }
    };
    // Walks the current octant up to its boundary. When watchEnd is set, the walk stops on coming
    // within one cell of the end cell and sets that cell; true then.
    const auto nearEnd = [&] { return std::abs(x - xe) <= 1 && std::abs(y - ye) <= 1; };
    const auto walkOctant = [&](bool watchEnd) {
        if (octant & 1) {
            while (2 * v <= k2 && budget-- > 0) {
                Plot(x, y);
                if (watchEnd && nearEnd()) {
                    Plot(xe, ye);
                    return true;
                }
                step(d < 0);
            }
        } else {
            while (2 * u < k2 && budget-- > 0) {
                Plot(x, y);
                if (watchEnd && nearEnd()) {
                    Plot(xe, ye);
                    return true;
                }
                step(d > 0);
            }
        }
        return false;
    };
    const auto nextOctant = [&] {
        if (octant & 1) {
            d = d - u + v / 2 - k2 / 2 + 3 * k3 / 8;
            u = -u + v - k2 / 2 + k3 / 2;
            v = v - k2 + k3 / 2;
            k1 = k1 - 2 * k2 + k3;
            k2 = k3 - k2;
            const int t = sx;
            sx = -sy;
            sy = t;
        } else {
            const std::int64_t t = k1 - k2;
            d = d + u - v + t;
            v = 2 * u - v + t;
            u = u + t;
            k3 = k3 + 4 * t;
            k2 = k1 + t;
            const int tx = ddx;
            ddx = -ddy;
            ddy = tx;
        }
        octant = octant % 8 + 1;
    };
    // The end is watched for in the last two counted octants and in any octant after them. The count
    // comes from the gradients at two cells that lie only near the circle through the start point,
    // so on small circles it can be one off near an octant boundary: the walk may pass the end cell
    // in the octant before the last one, or leave the last octant before it comes near the end cell
    // (start and end in one cell, too, when the start lies off the integer circle). Such a walk goes
    // on into the following octants, at most one more turn, so that every arc ends on its end cell.
    constexpr int kExtraOctants = 8;
    int extra = 0;
    while (budget > 0) {
        if (walkOctant(count <= 1)) {
            break;
        }
        nextOctant();
        if (count > 0) {
            --count;
        } else if (++extra > kExtraOctants) {
            break;
        }
    }
    return 1;
}

void CAEnvCircle::SetArc(int xs, int ys, int xe, int ye, int offsetX, int offsetY, double startX,
                         double startY, double endX, double endY, double centreX, double centreY) {
    const double dy = startY - centreY;
    const double dx = startX - centreX;
    const double squared = dy * dy + dx * dx;
    const double maxSquared = kMaxConicRadius * kMaxConicRadius;
    const double f = std::isfinite(squared) ? std::trunc(std::fmin(squared, maxSquared)) : maxSquared;
    SetCoefficients(1, 0, 1, 0, 0, -static_cast<std::int64_t>(f));
    m_xs = xs;
    m_ys = ys;
    m_xe = xe;
    m_ye = ye;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    double sweep = std::atan2(endY - centreY, endX - centreX) - std::atan2(dy, dx);
    if (sweep < 0.0) {
        sweep += 2.0 * std::numbers::pi;
    }
    m_sweepOctants = std::isfinite(sweep) ? sweep / (std::numbers::pi / 4.0) : kUnknownSweep;
}

void CAEnvCircle::Draw() {
    CopyCoefficients();
    DrawConic(m_xs, m_ys, m_xe, m_ye, m_sweepOctants);
}

void CAEnvCircle::Shift(int dx, int dy) {
    m_offsetX += dx;
    m_offsetY += dy;
}

void CAEnvCircle::Plot(int x, int y) {
    m_owner->SetCell(x + m_offsetX, y + m_offsetY);
}

void CAEnvLakeCircle::Plot(int x, int y) {
    const int cx = x + m_offsetX;
    const int cy = y + m_offsetY;
    m_owner->SetCell(cx, cy);
    m_owner->SetCell(cx - 1, cy);
    m_owner->SetCell(cx + 1, cy);
    m_owner->SetCell(cx, cy - 1);
    m_owner->SetCell(cx, cy + 1);
}
