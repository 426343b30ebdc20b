// CIncrCurveApprox: builds a lean edge polyline in integer grid units from a stream of samples.
//
// Units: input points are metres; the builder keeps them on a grid of 1/scale metre (scale grid
// units per metre, positive) as 32-bit integers. Grid values are limited to +-2^30 units (points
// beyond are clamped), so every cross product of coordinate differences is exact in 64 bits; for
// a scale of 200 per metre that is about 5,000 km either way.
//
// Use: AddPoint for every sample in order, Flush once after the last, RemoveLoops, then read the
// output with GetPoint or GetSegment.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/chord_band.h"

struct SEdgePoint {
    std::int32_t x = 0;      // grid units: trunc(scale x + 0.5)
    std::int32_t y = 0;      // grid units
    std::int32_t flags = 0;  // bit 0: corner, always kept; other bits carried through for the caller
};

// The airplane's path polylines know this class as CEdgeBuilder, its RemoveLoops as BuildEdges.
class CIncrCurveApprox {
public:
    static constexpr std::int32_t kCornerFlag = 1;
    static constexpr std::int32_t kGridLimit = 1 << 30;  // largest grid magnitude kept

    explicit CIncrCurveApprox(double scale) : m_scale(scale) {}

    // Adds a sample (metres). The pending run grows while every point of it lies within one grid
    // unit of the chord from its first to its newest point; when a newcomer breaks that, the point
    // before it is written and a new run starts there. A corner is written at once. True when
    // output points were written during the call. A sample with a coordinate that is not a
    // finite number is ignored (false).
    bool AddPoint(double x, double y, std::int32_t flags);
    // Writes the newest pending point and empties the pending run.
    void Flush();
    // Cuts self-crossing loops out of the output: where a segment crosses a later one (not its
    // neighbour), the points between are replaced by the crossing point; a loop that holds a
    // corner stays, and a closed polyline (last point on the first) is not cut where it closes.
    // False only when the output is empty.
    bool RemoveLoops();

    // Output points i and i + 1 in grid units and the OR of their flags; false past the end.
    bool GetSegment(int i, std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2,
                    std::int32_t& flags) const;
    // Output point i in metres; false past the end.
    bool GetPoint(int i, double& x, double& y, std::int32_t& flags) const;

private:
    std::int32_t ToGrid(double metres) const;
    // Starts a pending run at `first` alone.
    void StartRun(const SEdgePoint& first);

    double m_scale = 1.0;  // grid units per metre
    // The pending run (its first point, the points since, the newest) is kept as what the band test
    // needs: its first and newest point, its length, and the chords its inner points allow. So a
    // new point costs about the same however long the run is.
    SEdgePoint m_runFirst;
    SEdgePoint m_runNewest;
    std::size_t m_runSize = 0;         // points in the pending run, 0 when there is none
    CChordBand m_band;                 // the run's points strictly between its first and newest
    std::vector<SEdgePoint> m_output;  // the simplified polyline
};
