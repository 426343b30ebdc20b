#include "geometry/curve_approx.h"

#include <cmath>
#include <cstdint>

#include "geometry/debug_timer.h"

namespace {

constexpr int kMaxRunPoints = 50;  // points one run may accept
constexpr int kMaxFailures = 10;   // further end points tried after a first failing one
constexpr double kTurnBack = 0.9 * kQMPi;

// Direction of the step from a to b.
double StepDirection(const SCurvePoint& a, const SCurvePoint& b) {
    return std::atan2(b.y - a.y, b.x - a.x);
}

// A difference of two directions brought into [-pi, pi] (one 2pi correction at the most).
double TurnBetween(double from, double to) {
    return WrapByTurns(to - from, -kQMPi, kQMPi);
}

int PercentRemoved(std::size_t targetCount, std::size_t sourceCount) {
    if (sourceCount == 0) {
        return 0;
    }
    const auto target = static_cast<std::int64_t>(targetCount);
    const auto source = static_cast<std::int64_t>(sourceCount);
    return static_cast<int>(100 - (target * 100) / source);
}

// Runs the approximation over the source positions and returns the kept source positions.
template <class Source>
std::vector<SCurvePoint> ApproximateSource(const std::vector<Source>& source, double tolerance) {
    CCurveApprox approx;
    approx.Reserve(source.size());
    for (const Source& s : source) {
        approx.AddPoint(s.x, s.y);
    }
    approx.ApproxCurve(tolerance);
    return approx.GetPoints();
}

}  // namespace

void CCurveApprox::AddPoint(double x, double y) {
    m_points.push_back(SCurvePoint{static_cast<int>(m_points.size()), x, y});
}

void CCurveApprox::ApproxCurve(double tolerance) {
    CDebugTimer timer("CCurveApprox::ApproxCurve with %u points(%.3f);",
                      static_cast<unsigned>(m_points.size()), tolerance);
    double passTolerance = tolerance;
    while (m_points.size() >= 3) {
        const std::size_t before = m_points.size();
        SimplifyPass(passTolerance);
        if (m_points.size() == before) {
            break;
        }
        passTolerance = 2.0 * tolerance / 3.0;
    }
}

void CCurveApprox::SetChord(const SCurvePoint& anchor, const SCurvePoint& end) {
    const double dx = end.x - anchor.x;
    const double dy = end.y - anchor.y;
    m_a = -dy;
    m_b = dx;
    m_c = dy * anchor.x - dx * anchor.y;
    m_norm = dx * dx + dy * dy;
}

bool CCurveApprox::FitsChord(std::size_t first, std::size_t last, double tol2) const {
    if (m_norm == 0.0) {
        return false;
    }
    for (std::size_t i = first; i <= last; ++i) {
        const double cross = m_a * m_points[i].x + m_b * m_points[i].y + m_c;
        if (cross * cross / m_norm > tol2) {
            return false;
        }
    }
    return true;
}

void CCurveApprox::SimplifyPass(double tolerance) {
    const double tol2 = tolerance * tolerance;
    const std::size_t count = m_points.size();
    if (count < 3) {
        return;
    }
    std::vector<std::size_t> kept;
    kept.reserve(count / 2 + 1);
    kept.push_back(0);

    std::size_t anchor = 0;
    std::size_t candidate = 0;
    int failures = 0;
    for (;;) {
        // One run: grow the chord from the anchor while the points fit. The anchor always has a
        // successor here: it is at most the second-to-last point.
        int accepted = 0;
        double direction = StepDirection(m_points[anchor], m_points[anchor + 1]);
        std::size_t p = anchor + 2;
        while (p < count && failures <= kMaxFailures) {
            SetChord(m_points[anchor], m_points[p]);
            if (!FitsChord(anchor, p, tol2)) {
                if (failures == 0) {
                    candidate = p - 1;
                }
                ++failures;
            } else {
                const double step = StepDirection(m_points[p - 1], m_points[p]);
                if (std::fabs(TurnBetween(direction, step)) <= kTurnBack) {
                    ++accepted;
                    failures = 0;
                    direction = step;
                } else if (p + 1 < count) {
                    // The step into p points back: a one-point spike is accepted when the step
                    // out of p returns, a doubling-back curve ends the run at the turning point.
                    const double next = StepDirection(m_points[p], m_points[p + 1]);
                    if (std::fabs(TurnBetween(direction, next)) > kTurnBack) {
                        candidate = p - 1;
                        failures = kMaxFailures + 1;
                    } else {
                        ++accepted;
                        failures = 0;
                    }
                    direction = next;
                } else {
                    candidate = p - 1;
                    failures = kMaxFailures + 1;
                }
            }
            ++p;
            if (accepted == kMaxRunPoints) {
                break;
            }
        }

        if (accepted == kMaxRunPoints) {
            anchor = p - 1;
            candidate = anchor;
            kept.push_back(anchor);
            if (p >= count) {
                break;
            }
        } else if (failures == 0) {
            kept.push_back(count - 1);
            break;
        } else {
            anchor = candidate;
            kept.push_back(anchor);
            failures = 0;
        }
    }

    std::vector<SCurvePoint> result;
    result.reserve(kept.size());
    for (const std::size_t k : kept) {
        result.push_back(m_points[k]);
    }
    m_points = std::move(result);
}

int ApproxCurvePoints(const std::vector<CLocation2D>& source, std::vector<CQM2DLocation>& target,
                      double tolerance) {
    if (source.empty()) {
        return 0;
    }
    const std::vector<SCurvePoint> kept = ApproximateSource(source, tolerance);
    target.reserve(target.size() + kept.size());
    for (const SCurvePoint& k : kept) {
        const CLocation2D& s = source[static_cast<std::size_t>(k.index)];
        target.emplace_back(s.x, s.y, s.heading);  // defined, heading wrapped into [-2pi, 2pi]
    }
    return PercentRemoved(target.size(), source.size());
}

int ApproxCurveLocations(const std::vector<CQM2DLocation>& source, std::vector<CQM2DLocation>& target,
                         double tolerance) {
    if (source.empty()) {
        return 0;
    }
    const std::size_t sourceCount = source.size();
    const std::vector<SCurvePoint> kept = ApproximateSource(source, tolerance);
    // Appending to the source list itself would move it under the reading loop: collect first.
    std::vector<CQM2DLocation> locations;
    locations.reserve(kept.size());
    for (const SCurvePoint& k : kept) {
        locations.push_back(source[static_cast<std::size_t>(k.index)]);
    }
    if (&source == &target) {
        target = std::move(locations);
    } else {
        target.insert(target.end(), locations.begin(), locations.end());
    }
    return PercentRemoved(target.size(), sourceCount);
}
