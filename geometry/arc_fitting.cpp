#include "geometry/arc_fitting.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "geometry/block_arc.h"
#include "geometry/debug_timer.h"
#include "geometry/douglas_peucker.h"
#include "geometry/list_walk.h"

namespace {

constexpr double kMaxRadius = 10000.0;      // largest radius the entries fit, metres
constexpr double kFlatCheckRadius = 10.0;   // arcs above this radius may become lines
constexpr double kEntryTolerance = 0.001;   // ApproxArcs' reduction and run search
constexpr double kDeviationMargin = 0.002;  // a point this far beyond the tolerance stops a test
constexpr double kClosedGap = 0.001;        // run ends closer than this would close a circle

int PercentSaved(std::size_t targetCount, int pointCount) {
    if (pointCount <= 0) {
        return 0;
    }
    const auto target = static_cast<std::int64_t>(targetCount);
    return static_cast<int>(100 - (target * 100) / pointCount);
}

// Whether every point strictly between first and last lies within the tolerance of the chord
// first-last (measured across the chord, in the frame of first heading towards last).
template <class GetPoint>
bool IsWithinChord(const GetPoint& point, int first, int last, double tolerance) {
    const CQM2DPoint a = point(first);
    const CQM2DPoint b = point(last);
    const double heading = GetDirection(a, b).GetValue();
    for (int i = first + 1; i < last; ++i) {
        if (std::fabs(point(i).GetLocal(heading, a).y) > tolerance) {
            return false;
        }
    }
    return true;
}

void AppendLine(std::vector<SPathSegment>& target, const CQM2DPoint& from, const CQM2DPoint& to) {
    SPathSegment line;
    line.InitLine(from, to);
    target.push_back(line);
}

// Lines through the Douglas-Peucker reduction of source points from to to (inclusive).
void AppendReducedLines(const SPointSource& source, int from, int to, double tolerance,
                        std::vector<SPathSegment>& target) {
    CDouglasPeuckerAlgo reduction;
    reduction.Reduce2D(
        static_cast<unsigned>(to - from + 1),
        [&source, from](CDouglasPeuckerAlgo::SGetPoint& p) {
            const CQM2DPoint q = source.GetPoint(from + p.index);
            p.x = q.x;
            p.y = q.y;
        },
        tolerance);
    const std::vector<int>& kept = reduction.GetKept();
    for (std::size_t i = 1; i < kept.size(); ++i) {
        AppendLine(target, source.GetPoint(from + kept[i - 1]), source.GetPoint(from + kept[i]));
    }
}

// Thins the points, fits runs and builds the path: the steps shared by both entries.
int FitArcs(const std::vector<CQM2DPoint>& points, std::vector<SPathSegment>& target, double reduceTolerance,
            double runTolerance, double pathTolerance) {
    if (points.empty()) {
        return 0;
    }
    CDouglasPeuckerAlgo reduction;
    reduction.Reduce2D(
        static_cast<unsigned>(points.size()),
        [&points](CDouglasPeuckerAlgo::SGetPoint& p) {
            const CQM2DPoint& q = points[static_cast<std::size_t>(p.index)];
            p.x = q.x;
            p.y = q.y;
        },
        reduceTolerance);
    const std::vector<int>& kept = reduction.GetKept();

    CArcApprox approx;
    approx.Reset(static_cast<unsigned>(kept.size()));
    for (const int k : kept) {
        const CQM2DPoint& q = points[static_cast<std::size_t>(k)];
        approx.AddPoint(q.x, q.y, k);
    }
    approx.Run(runTolerance, kMaxRadius);

    SPointSource source;
    source.qmPoints = &points;
    return BuildArcPath(approx, source, target, pathTolerance);
}

}  // namespace

// --- SPointSource ----------------------------------------------------------------------------------

CQM2DPoint SPointSource::GetPoint(int index) const {
    const auto i = static_cast<std::size_t>(index);
    if (qmPoints != nullptr) {
        const CQM2DPoint& p = (*qmPoints)[i];
        return CQM2DPoint(p.x, p.y);
    }
    if (plainPoints != nullptr) {
        return CQM2DPoint((*plainPoints)[i]);
    }
    return (*locations)[i].GetPoint();
}

CQM2DPoint SPointSource::GetLastPoint() const {
    return GetPoint(GetCount() - 1);
}

int SPointSource::GetCount() const {
    if (qmPoints != nullptr) {
        return static_cast<int>(qmPoints->size());
    }
    if (plainPoints != nullptr) {
        return static_cast<int>(plainPoints->size());
    }
    return locations != nullptr ? static_cast<int>(locations->size()) : 0;
}

// --- CArcApprox ------------------------------------------------------------------------------------

void CArcApprox::Reset(unsigned n) {
    m_points.clear();
    m_indices.clear();
    m_points.reserve(n);
    m_indices.reserve(n);
}

void CArcApprox::AddPoint(double x, double y, int index) {
    m_indices.push_back(index == -1 ? static_cast<int>(m_points.size()) : index);
    m_points.emplace_back(x, y);
}

int CArcApprox::Run(double tolerance, double maxRadius) {
    m_runs.clear();
    m_nextRun = 0;
    m_minRunLength = 5;
    const int n = GetPointCount();
    if (n < m_minRunLength) {
        return 0;
    }
    CDebugTimer timer("CArcApprox::Run with %u points(%.3f);", static_cast<unsigned>(n), tolerance);
    int s = 0;
    while (s + m_minRunLength - 1 < n) {
        SArcRun best;
        if (!FindRun(s, tolerance, maxRadius, best)) {
            ++s;
            continue;
        }
        // A run whose points all lie on its chord is straight: the lines will cover it.
        if (IsCurved(best, tolerance)) {
            m_runs.push_back(best);
        }
        s = best.last;
    }
    return static_cast<int>(m_runs.size());
}

bool CArcApprox::FindRun(int s, double tolerance, double maxRadius, SArcRun& best) const {
    const int n = GetPointCount();
    const CPoint2D& a = m_points[static_cast<std::size_t>(s)];
    const auto at = [this](int i) -> const CPoint2D& { return m_points[static_cast<std::size_t>(i)]; };
    best = SArcRun{0, 0, 0, DBL_MAX};
    bool found = false;
    // Grow the end while some third point gives an arc that every point of the run fits.
    for (int e = s + m_minRunLength - 1; e < n; ++e) {
        bool extended = false;
        for (int m = s + 2; m < e; ++m) {
            const CBlockDescriptorArc_S_E_P arc(a, at(e), at(m));
            // A closed candidate would be a full circle, which a path arc cannot carry.
            if (GetDistance2D(a, at(e)) < kClosedGap || !arc.IsValid()) {
                continue;
            }
            const double radius = arc.GetRadius();
            if (radius < m_minRadius || radius > maxRadius) {
                continue;
            }
            const CQM2DPoint centre = arc.GetCenter();
            double deviation = 0.0;
            bool fits = true;
            bool hardMiss = false;
            for (int i = s + 1; i < e; ++i) {
                if (i == m) {
                    continue;
                }
                const double d = std::fabs(GetDistanceTo(centre, at(i).x, at(i).y) - radius);
                deviation = std::max(deviation, d);
                if (d > tolerance + kDeviationMargin) {
                    fits = false;
                    hardMiss = deviation > 3.0 * tolerance;
                    break;
                }
            }
            if (!fits) {
                if (hardMiss) {
                    break;  // no third point will rescue this end
                }
                continue;
            }
            if (best.last != e || std::fabs(best.deviation) > std::fabs(deviation)) {
                best = SArcRun{s, e, m, deviation};
            }
            extended = found = true;
            if (deviation < tolerance / 10.0) {
                break;  // good enough
            }
        }
        if (!extended) {
            break;
        }
    }
    return found;
}

bool CArcApprox::IsCurved(const SArcRun& run, double tolerance) const {
    const auto point = [this](int i) { return CQM2DPoint(m_points[static_cast<std::size_t>(i)]); };
    return !IsWithinChord(point, run.first, run.last, tolerance);
}

bool CArcApprox::NextArc(bool restart, CQM2DLocation& start, CQM2DLocation& end, CQM2DPoint& centre) {
    if (restart) {
        m_nextRun = 0;
    }
    if (m_nextRun >= m_runs.size()) {
        return false;
    }
    const SArcRun& run = m_runs[m_nextRun++];
    const CBlockDescriptorArc_S_E_P arc(m_points[static_cast<std::size_t>(run.first)],
                                        m_points[static_cast<std::size_t>(run.last)],
                                        m_points[static_cast<std::size_t>(run.third)]);
    start = arc.GetStartLocation();
    end = CQM2DLocation(arc.GetEndPoint(), arc.GetEndTangent());
    centre = arc.GetCenter();
    return true;
}

// --- Path building ---------------------------------------------------------------------------------

int BuildArcPath(CArcApprox& approx, const SPointSource& source, std::vector<SPathSegment>& target,
                 double tolerance) {
    const int n = source.GetCount();
    if (n == 0) {
        return 0;
    }
    const auto point = [&source](int i) { return source.GetPoint(i); };
    int k = 0;  // position in the full list reached so far
    CQM2DLocation start;
    CQM2DLocation end;
    CQM2DPoint centre;
    std::size_t runIndex = 0;
    CListWalk walk("BuildArcPath", "the arc runs of an arc approximation");
    for (bool restart = true;
         walk.Step(approx.GetRuns().size()) && approx.NextArc(restart, start, end, centre); restart = false) {
        const SArcRun& run = approx.GetRuns()[runIndex++];
        const int first = approx.GetIndex(run.first);
        const int last = approx.GetIndex(run.last);
        if (first - k == 1) {
            AppendLine(target, point(k), point(first));
        } else if (first > k) {
            AppendReducedLines(source, k, first, tolerance, target);
        }
        const double radius = GetDistance(start.GetPoint(), centre);
        if (radius > kFlatCheckRadius && IsWithinChord(point, first, last, tolerance)) {
            AppendLine(target, start.GetPoint(), end.GetPoint());
        } else {
            SPathSegment arc;
            arc.InitArc(start, centre, end);
            target.push_back(arc);
        }
        k = last;
    }
    if (k < n - 2) {
        AppendReducedLines(source, k, n - 1, tolerance, target);
    } else if (k == n - 2) {
        AppendLine(target, point(k), point(n - 1));
    }
    return PercentSaved(target.size(), n);
}

int ApproxArcs(const std::vector<CQM2DPoint>& points, std::vector<SPathSegment>& target, double tolerance) {
    return FitArcs(points, target, kEntryTolerance, kEntryTolerance, tolerance);
}

int ApproxArcsDefault(const std::vector<CQM2DPoint>& points, std::vector<SPathSegment>& target,
                      double tolerance) {
    const double runTolerance = std::min(0.01, tolerance / 3.0);
    return FitArcs(points, target, tolerance / 3.0, runTolerance, runTolerance);
}
