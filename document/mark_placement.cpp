#include "document/mark_placement.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/plane_distance.h"

namespace {

// Leader lengths tried, as multiples of the asked length, and turns from the asked direction; a
// step in either counts alike, so a disc first turns a little or reaches a little further.
constexpr double kLengthFactors[] = {1.0, 1.3, 1.6, 2.0, 2.5, 3.0, 3.5, 4.0};
constexpr int kTurnSteps = 18;  // of 10 degrees each way: up to the opposite direction
constexpr double kTurnStep = std::numbers::pi / 18.0;

bool InsideBox(const CPoint2D& p, const std::array<CPoint2D, 4>& box) {
    bool positive = false;
    bool negative = false;
    for (std::size_t i = 0; i < box.size(); ++i) {
        const double side = plane::Cross(box[i], box[(i + 1) % box.size()], p);
        positive = positive || side > 0.0;
        negative = negative || side < 0.0;
    }
    return !(positive && negative);
}

double DistanceToBox(const CPoint2D& p, const std::array<CPoint2D, 4>& box) {
    if (InsideBox(p, box)) {
        return 0.0;
    }
    double nearest = INFINITY;
    for (std::size_t i = 0; i < box.size(); ++i) {
        nearest = std::min(nearest, plane::DistanceToSegment(p, box[i], box[(i + 1) % box.size()]));
    }
    return nearest;
}

// Whether the segment comes nearer than `gap` to the box.
bool SegmentNearBox(const CPoint2D& a, const CPoint2D& b, const std::array<CPoint2D, 4>& box, double gap) {
    if (InsideBox(a, box) || InsideBox(b, box)) {
        return true;
    }
    for (std::size_t i = 0; i < box.size(); ++i) {
        if (plane::SegmentDistance(a, b, box[i], box[(i + 1) % box.size()]) < gap) {
            return true;
        }
    }
    return false;
}

}  // namespace

void CMarkPlacer::KeepDiscsOff(std::vector<CPoint2D> outline) {
    if (outline.size() >= 3) {
        m_discsOff.push_back(std::move(outline));
    }
}

void CMarkPlacer::KeepClear(const std::array<CPoint2D, 4>& corners) {
    m_kept.push_back(corners);
}

void CMarkPlacer::AddDot(const CPoint2D& centre, double radius) {
    m_dots.emplace_back(centre, radius);
}

bool CMarkPlacer::IsClear(const CPoint2D& point, const CPoint2D& centre) const {
    const double reach = m_radius + m_clearance;
    for (const CPoint2D& disc : m_discs) {
        if (GetDistance2D(disc, centre) < 2.0 * m_radius + m_clearance ||
            plane::DistanceToSegment(disc, point, centre) < reach) {
            return false;
        }
    }
    for (const auto& box : m_kept) {
        // A leader that starts in the box (a point on a tyre) cannot keep out of it; its disc still does.
        const bool startsInBox = DistanceToBox(point, box) < m_clearance;
        if (DistanceToBox(centre, box) < reach ||
            (!startsInBox && SegmentNearBox(point, centre, box, m_clearance))) {
            return false;
        }
    }
    for (const std::vector<CPoint2D>& outline : m_discsOff) {
        if (plane::InsideOutline(centre, outline)) {
            return false;
        }
        for (std::size_t i = 0; i < outline.size(); ++i) {
            if (plane::DistanceToSegment(centre, outline[i], outline[(i + 1) % outline.size()]) < reach) {
                return false;
            }
        }
    }
    for (const auto& [dot, radius] : m_dots) {
        // Its own point's dot lies under the leader's start, never under the disc.
        if (GetDistance2D(dot, centre) < reach + radius) {
            return false;
        }
    }
    for (const SSegment& leader : m_leaders) {
        if (plane::DistanceToSegment(centre, leader.from, leader.to) < reach) {
            return false;
        }
    }
    return true;
}

void CMarkPlacer::Ask(const CPoint2D& point, double direction, double length) {
    m_asked.push_back(SAsked{point, direction, length, false});
}

void CMarkPlacer::AskOn(const CPoint2D& point, double direction, double length) {
    m_asked.push_back(SAsked{point, direction, length, true});
}

bool CMarkPlacer::Place(const SAsked& asked, CPoint2D& centre) {
    struct SChoice {
        double cost;
        double turn;
        double factor;
    };
    std::vector<SChoice> choices;
    for (std::size_t l = 0; l < std::size(kLengthFactors); ++l) {
        for (int t = -kTurnSteps + 1; t <= kTurnSteps; ++t) {  // the opposite direction once
            choices.push_back(
                SChoice{static_cast<double>(l) + std::abs(t), t * kTurnStep, kLengthFactors[l]});
        }
    }
    // Cheapest first; of equal cost the shorter leader, then the counter-clockwise turn.
    std::stable_sort(choices.begin(), choices.end(), [](const SChoice& a, const SChoice& b) {
        if (a.cost != b.cost) {
            return a.cost < b.cost;
        }
        if (a.factor != b.factor) {
            return a.factor < b.factor;
        }
        return a.turn > b.turn;
    });
    const auto centreOf = [&](double turn, double factor) {
        const double a = asked.direction + turn;
        return CPoint2D(asked.point.x + factor * asked.length * std::cos(a),
                        asked.point.y + factor * asked.length * std::sin(a));
    };
    bool clear = false;
    centre = asked.onPoint ? asked.point : centreOf(0.0, 1.0);
    if (asked.onPoint && IsClear(asked.point, asked.point)) {
        choices.clear();
        clear = true;
    }
    for (const SChoice& choice : choices) {
        const CPoint2D candidate = centreOf(choice.turn, choice.factor);
        if (IsClear(asked.point, candidate)) {
            centre = candidate;
            clear = true;
            break;
        }
    }
    m_discs.push_back(centre);
    m_leaders.push_back(SSegment{asked.point, centre});
    return clear;
}

std::vector<CPoint2D> CMarkPlacer::PlaceAll() {
    std::vector<std::size_t> order(m_asked.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::vector<CPoint2D> best(m_asked.size());
    std::size_t fewestShut = m_asked.size() + 1;
    // Each try puts the discs that found no clear place first; as many tries as there are discs.
    for (std::size_t attempt = 0; attempt <= m_asked.size(); ++attempt) {
        m_discs.clear();
        m_leaders.clear();
        std::vector<CPoint2D> centres(m_asked.size());
        std::vector<std::size_t> shut;
        std::vector<std::size_t> placed;
        for (const std::size_t i : order) {
            (Place(m_asked[i], centres[i]) ? placed : shut).push_back(i);
        }
        if (shut.size() < fewestShut) {
            fewestShut = shut.size();
            best = centres;
        }
        if (shut.empty()) {
            break;
        }
        order = shut;
        order.insert(order.end(), placed.begin(), placed.end());
    }
    return best;
}
