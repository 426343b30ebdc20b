// Test support for envelopes: shapes, poses, inputs, polygon measures and memory probes that run short.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "HvsEnvelope/env_grid.h"
#include "HvsEnvelope/env_input.h"
#include "HvsEnvelope/envelope.h"
#include "platform/memory_status/memory_status.h"

namespace env_test {

inline CBlockDescriptor Rectangle(double x0, double y0, double x1, double y1) {
    CBlockDescriptor block;
    block.AddRectangle(CQM2DPoint(x0, y0), CQM2DPoint(x1, y1), SCadStyle(), "");
    return block;
}

inline SEnvSurface Surface(const CBlockDescriptor& shape, const std::vector<SEnvPose>& poses,
                           const std::vector<SEnvPoint>& sweepPoints = {}) {
    return SEnvSurface(std::make_shared<std::vector<SEnvPose>>(poses),
                       std::make_shared<CBlockDescriptor>(shape),
                       std::make_shared<std::vector<SEnvPoint>>(sweepPoints));
}

inline SEnvInput Input(std::vector<SEnvSurface> surfaces, std::vector<SEnvSurface> lakeSurfaces = {}) {
    SEnvInput input;
    input.surfaces = std::move(surfaces);
    input.lakeSurfaces = std::move(lakeSurfaces);
    return input;
}

// n poses turning from 0 to 90 degrees about the origin.
inline std::vector<SEnvPose> QuarterTurn(int n) {
    std::vector<SEnvPose> poses;
    for (int i = 0; i < n; ++i) {
        poses.push_back({0.0, 0.0, (M_PI / 2) * i / std::max(1, n - 1)});
    }
    return poses;
}

// A strip of n cross-sections 1 m wide marching along x in 0.5 m steps.
inline std::shared_ptr<const SEnvStrip> StraightStrip(int n, double y0 = 3.0) {
    auto strip = std::make_shared<SEnvStrip>();
    for (int i = 0; i < n; ++i) {
        strip->push_back({0.5 * i, y0, 0.5 * i, y0 + 1.0, 0});
    }
    return strip;
}

// Signed shoelace area of a polygon (first point = last or not).
inline double Area(const std::vector<CQM2DLocation>& polygon) {
    double twice = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const CQM2DLocation& a = polygon[i];
        const CQM2DLocation& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

inline void ExpectBox(const std::vector<CQM2DLocation>& polygon, double x0, double y0, double x1, double y1,
                      double tolerance) {
    ASSERT_FALSE(polygon.empty());
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;
    for (const CQM2DLocation& l : polygon) {
        minX = std::min(minX, l.x);
        minY = std::min(minY, l.y);
        maxX = std::max(maxX, l.x);
        maxY = std::max(maxY, l.y);
    }
    EXPECT_NEAR(minX, x0, tolerance);
    EXPECT_NEAR(minY, y0, tolerance);
    EXPECT_NEAR(maxX, x1, tolerance);
    EXPECT_NEAR(maxY, y1, tolerance);
}

struct LessXY {
    bool operator()(const CQM2DLocation& a, const CQM2DLocation& b) const {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    }
};

// The distinct points of a polygon in a fixed order, for comparing outlines cell by cell.
inline std::set<std::pair<double, double>> CellsOf(const std::vector<CQM2DLocation>& polygon) {
    std::set<std::pair<double, double>> cells;
    for (const CQM2DLocation& l : polygon) {
        cells.emplace(l.x, l.y);
    }
    return cells;
}

inline std::size_t CountSetCells(const CAEnvGrid& grid) {
    std::size_t count = 0;
    for (int x = 0; x < static_cast<int>(grid.GetWidth()); ++x) {
        for (int y = 0; y < static_cast<int>(grid.GetHeight()); ++y) {
            count += grid.IsCellSet(x, y) ? 1u : 0u;
        }
    }
    return count;
}

constexpr std::uint64_t kPlenty = 8ull << 30;

// Plenty of memory or none at all, question by question; question 0 is the guard's start.
class CScriptedMemory : public IMemoryStatusProbe {
public:
    bool Read(SMemoryStatus& status) override {
        status.availablePhysical = IsShort(m_questions++) ? 0 : kPlenty;
        status.availableVirtual = status.availablePhysical;
        return true;
    }

protected:
    virtual bool IsShort(std::uint64_t question) const = 0;

private:
    std::uint64_t m_questions = 0;
};

// Plenty of memory, except every nth question after the start, which finds none at all.
class CShortEveryNth : public CScriptedMemory {
public:
    explicit CShortEveryNth(std::uint64_t n) : m_n(n) {}

private:
    bool IsShort(std::uint64_t question) const override { return question > 0 && question % m_n == 0; }
    std::uint64_t m_n;
};

// Plenty of memory for the start and the first n questions, none afterwards.
class CShortOnlyAfter : public CScriptedMemory {
public:
    explicit CShortOnlyAfter(std::uint64_t n) : m_n(n) {}

private:
    bool IsShort(std::uint64_t question) const override { return question > m_n; }
    std::uint64_t m_n;
};

// Options that read the probe at every question of the drawing (after every pose and strip), so
// that a probe's count of questions is a count of poses.
inline SEnvRunOptions AskingEveryPose(IMemoryStatusProbe& probe) {
    SEnvRunOptions options;
    options.memoryProbe = &probe;
    options.questionsPerMemoryReading = 1;
    return options;
}

}  // namespace env_test
