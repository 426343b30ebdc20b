#include "HvsEnvelope/env_conic.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "geometry/qm_angles.h"

namespace {

// Moves of the walk by octant 1..8; index 0 is never used. The side move goes one cell along the
// octant's main axis, the diagonal move one cell along both axes.
constexpr int kSideX[9] = {999, 1, 0, 0, -1, -1, 0, 0, 1};
constexpr int kSideY[9] = {999, 0, 1, 1, 0, 0, -1, -1, 0};
constexpr int kDiagX[9] = {999, 1, 1, -1, -1, -1, -1, 1, 1};
constexpr int kDiagY[9] = {999, 1, 1, 1, 1, -1, -1, -1, -1};

std::int64_t Abs64(std::int64_t v) {
    return v < 0 ? -v : v;
}

// The conic A x^2 + B xy + C y^2 + D x + E y + F = 0 scaled by 4 (so that the values at the half and
// quarter cells the walk asks for stay integers) and moved so that the walk's start is the origin:
// `gradientX` and `gradientY` are then the (scaled) gradient at the start, `value` the conic's value
// there.
struct SConicAtStart {
    std::int64_t xx = 0;  // A
    std::int64_t xy = 0;  // B
    std::int64_t yy = 0;  // C
    std::int64_t gradientX = 0;
    std::int64_t gradientY = 0;
    std::int64_t value = 0;
};

SConicAtStart MoveToStart(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d, std::int64_t e,
                          std::int64_t f, std::int64_t startX, std::int64_t startY) {
    SConicAtStart conic;
    conic.xx = 4 * a;
    conic.xy = 4 * b;
    conic.yy = 4 * c;
    const std::int64_t scaledD = 4 * d;
    const std::int64_t scaledE = 4 * e;
    conic.value = conic.xx * startX * startX + conic.xy * startX * startY + conic.yy * startY * startY +
                  scaledD * startX + scaledE * startY + 4 * f;
    conic.gradientX = scaledD + 2 * conic.xx * startX + conic.xy * startY;
    conic.gradientY = scaledE + conic.xy * startX + 2 * conic.yy * startY;
    return conic;
}

// The midpoint walk in one octant: the decision value is the conic at the midpoint between the cells
// the side move and the diagonal move reach, and its sign picks the move that stays nearer the conic.
// Each move changes the decision by its gain, and each gain by the conic's second differences; at an
// octant's boundary the moves turn by a quarter and the values are carried over to the next octant.
struct SOctantWalk {
    int octant = 1;
    int sideX = 0;  // the side move
    int sideY = 0;
    int diagonalX = 0;  // the diagonal move
    int diagonalY = 0;
    std::int64_t decision = 0;
    std::int64_t sideGain = 0;      // of the decision by a side move
    std::int64_t diagonalGain = 0;  // of the decision by a diagonal move
    std::int64_t sideSide = 0;      // of the side gain by a side move
    std::int64_t sideDiagonal =
        0;  // of the side gain by a diagonal move, and of the diagonal gain by a side move
    std::int64_t diagonalDiagonal = 0;  // of the diagonal gain by a diagonal move

    // Whether the walk stays in the octant (the gradient has not turned past its boundary).
    bool InOctant() const {
        return octant & 1 ? 2 * diagonalGain <= sideDiagonal : 2 * sideGain < sideDiagonal;
    }
    // Whether the side move is the one to take: the midpoint lies on its side of the conic.
    bool SideIsNearer() const { return octant & 1 ? decision < 0 : decision > 0; }

    void Step(bool side, int& x, int& y) {
        if (side) {
            x += sideX;
            y += sideY;
            sideGain += sideSide;
            diagonalGain += sideDiagonal;
            decision += sideGain;
        } else {
            x += diagonalX;
            y += diagonalY;
            sideGain += sideDiagonal;
            diagonalGain += diagonalDiagonal;
            decision += diagonalGain;
        }
    }

    // Into the next octant counter-clockwise: the values carried over to its moves (with the
    // corrected update at the change from an odd octant).
    void NextOctant() {
        if (octant & 1) {
            decision = decision - sideGain + diagonalGain / 2 - sideDiagonal / 2 + 3 * diagonalDiagonal / 8;
            sideGain = -sideGain + diagonalGain - sideDiagonal / 2 + diagonalDiagonal / 2;
            diagonalGain = diagonalGain - sideDiagonal + diagonalDiagonal / 2;
            sideSide = sideSide - 2 * sideDiagonal + diagonalDiagonal;
            sideDiagonal = diagonalDiagonal - sideDiagonal;
            const int turned = sideX;
            sideX = -sideY;
            sideY = turned;
        } else {
            const std::int64_t change = sideSide - sideDiagonal;
            decision = decision + sideGain - diagonalGain + change;
            diagonalGain = 2 * sideGain - diagonalGain + change;
            sideGain = sideGain + change;
            diagonalDiagonal = diagonalDiagonal + 4 * change;
            sideDiagonal = sideSide + change;
            const int turned = diagonalX;
            diagonalX = -diagonalY;
            diagonalY = turned;
        }
        octant = octant % 8 + 1;
    }
};

// The walk's start: the octant of the gradient there, its moves, and the decision and gains at the
// first midpoint.
SOctantWalk StartWalk(const SConicAtStart& conic, int octant) {
    const std::int64_t a = conic.xx;
    const std::int64_t b = conic.xy;
    const std::int64_t c = conic.yy;
    const std::int64_t d = conic.gradientX;
    const std::int64_t e = conic.gradientY;
    const std::int64_t f = conic.value;
    SOctantWalk walk;
    walk.octant = octant;
    walk.sideX = kSideX[octant];
    walk.sideY = kSideY[octant];
    walk.diagonalX = kDiagX[octant];
    walk.diagonalY = kDiagY[octant];
    switch (octant) {
        case 1:
            walk.decision = a + b / 2 + c / 4 + d + e / 2 + f;
            walk.sideGain = a + b / 2 + d;
            walk.diagonalGain = walk.sideGain + e;
            break;
        case 2:
            walk.decision = a / 4 + b / 2 + c + d / 2 + e + f;
            walk.sideGain = b / 2 + c + e;
            walk.diagonalGain = walk.sideGain + d;
            break;
        case 3:
            walk.decision = a / 4 - b / 2 + c - d / 2 + e + f;
            walk.sideGain = -b / 2 + c + e;
            walk.diagonalGain = walk.sideGain - d;
            break;
        case 4:
            walk.decision = a - b / 2 + c / 4 - d + e / 2 + f;
            walk.sideGain = a - b / 2 - d;
            walk.diagonalGain = walk.sideGain + e;
            break;
        case 5:
            walk.decision = a + b / 2 + c / 4 - d - e / 2 + f;
            walk.sideGain = a + b / 2 - d;
            walk.diagonalGain = walk.sideGain - e;
            break;
        case 6:
            walk.decision = a / 4 + b / 2 + c - d / 2 - e + f;
            walk.sideGain = b / 2 + c - e;
            walk.diagonalGain = walk.sideGain - d;
            break;
        case 7:
            walk.decision = a / 4 - b / 2 + c + d / 2 - e + f;
            walk.sideGain = -b / 2 + c - e;
            walk.diagonalGain = walk.sideGain + d;
            break;
        case 8:
            walk.decision = a - b / 2 + c / 4 + d - e / 2 + f;
            walk.sideGain = a - b / 2 + d;
            walk.diagonalGain = walk.sideGain - e;
            break;
        default:
            // Octant() covers every sign case.
            assert(false && "conic octant out of range");
            break;
    }
    walk.sideSide = 2 * (a + walk.sideY * walk.diagonalY * (c - a));
    const int sign = walk.diagonalX * walk.diagonalY;
    walk.sideDiagonal = walk.sideSide + sign * b;
    walk.diagonalDiagonal = 2 * (a + c + sign * b);
    return walk;
}

// How many octant boundaries the walk crosses from the start to the end, read from the octants of
// the gradients at the two cells; the arc's own sweep, when known, mends what rounding the cells
// costs. Without the sweep, start and end in one octant with the end behind the walk's first moves
// is a whole turn.
int OctantsToEnd(const SConicAtStart& conic, const SOctantWalk& walk, int xs, int ys, int xe, int ye,
                 double sweepOctants) {
    const std::int64_t startX = xs;
    const std::int64_t startY = ys;
    const std::int64_t endGradientX =
        2 * conic.xx * (xe - startX) + conic.xy * (ye - startY) + conic.gradientX;
    const std::int64_t endGradientY =
        conic.xy * (xe - startX) + 2 * conic.yy * (ye - startY) + conic.gradientY;
    int count = CEnvConic::Octant(endGradientX, endGradientY) - walk.octant;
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
    } else if (count == 0 && ((xs > xe && walk.diagonalX > 0) || (ys > ye && walk.diagonalY > 0) ||
                              (xs < xe && walk.diagonalX < 0) || (ys < ye && walk.diagonalY < 0))) {
        count = 8;
    }
    return count;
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

void CEnvConic::DrawConic(int xs, int ys, int xe, int ye, double sweepOctants) {
    // Pitteway's midpoint algorithm in the octant form of Foley, van Dam, Feiner and Hughes: from the
    // start cell the walk takes, cell by cell, its octant's side move or diagonal move, whichever the
    // conic's sign at the midpoint between the two cells picks, and turns into the next octant where
    // the gradient crosses the octant's boundary, until it comes within a cell of the end.
    m_xs = xs;
    m_ys = ys;
    m_xe = xe;
    m_ye = ye;
    const SConicAtStart conic = MoveToStart(m_wa, m_wb, m_wc, m_wd, m_we, m_wf, xs, ys);
    SOctantWalk walk = StartWalk(conic, Octant(conic.gradientX, conic.gradientY));
    int octantsLeft = OctantsToEnd(conic, walk, xs, ys, xe, ye, sweepOctants);

    // Every cell of an arc lies within one cell of the circle through the start point, so no arc
    // needs more steps than this; the budget only ends walks that would not end on their own.
    std::int64_t budget = 64 + 16 * (std::llabs(xs) + std::llabs(ys) + std::llabs(xe) + std::llabs(ye));
    int x = xs;
    int y = ys;
    const auto nearEnd = [&] { return std::abs(x - xe) <= 1 && std::abs(y - ye) <= 1; };
    // Walks the current octant up to its boundary. When watchEnd is set, the walk stops on coming
    // within one cell of the end cell and sets that cell; true then.
    const auto walkOctant = [&](bool watchEnd) {
        while (walk.InOctant() && budget-- > 0) {
            Plot(x, y);
            if (watchEnd && nearEnd()) {
                Plot(xe, ye);
                return true;
            }
            walk.Step(walk.SideIsNearer(), x, y);
        }
        return false;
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
        if (walkOctant(octantsLeft <= 1)) {
            break;
        }
        walk.NextOctant();
        if (octantsLeft > 0) {
            --octantsLeft;
        } else if (++extra > kExtraOctants) {
            break;
        }
    }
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
    // 2pi stays: an arc that ends where it starts goes once round.
    const double sweep =
        WrapByTurns(std::atan2(endY - centreY, endX - centreX) - std::atan2(dy, dx), 0.0, kQMTwoPi);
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
