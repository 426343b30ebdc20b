#include "vehicles/library/wheel_sets.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/archive.h"
#include "vehicles/library/raw_record.h"

namespace {

constexpr unsigned kWheelSetsTag = 65398;
constexpr unsigned kWheelSetsVersion = 2;

void Widen(CPoint2D& minCorner, CPoint2D& maxCorner, double x, double y) {
    minCorner.x = std::min(minCorner.x, x);
    minCorner.y = std::min(minCorner.y, y);
    maxCorner.x = std::max(maxCorner.x, x);
    maxCorner.y = std::max(maxCorner.y, y);
}

}  // namespace

bool CSODefGearGroup::GetWheelExtent(bool narrow, CPoint2D& minCorner, CPoint2D& maxCorner) const {
    constexpr double kLargest = std::numeric_limits<double>::max();
    minCorner = CPoint2D(kLargest, kLargest);
    maxCorner = CPoint2D(-kLargest, -kLargest);
    const double f = narrow ? 0.3 : 0.5;
    bool any = false;
    for (const SSODefWheel& wheel : wheels) {
        if (!wheel.IsWheel()) {
            continue;
        }
        any = true;
        const double cx = double{x} + wheel.x;
        const double cy = double{y} + wheel.y;
        const double xs[2] = {cx - f * wheel.length, cx + f * wheel.length};
        const double ys[2] = {cy - 0.5 * wheel.width, cy + 0.5 * wheel.width};
        const int mirror = wheel.GetMirrorMode();
        for (const double px : xs) {
            for (const double py : ys) {
                Widen(minCorner, maxCorner, px, py);
                if (mirror == 1 || mirror == 3) {
                    Widen(minCorner, maxCorner, px, -py);
                }
                if (mirror == 2 || mirror == 3) {
                    Widen(minCorner, maxCorner, -px, py);
                }
            }
        }
    }
    return any;
}

bool CSODefGearList::GetWheelGroup(bool restart, CSODefGearGroup& out, std::size_t n) const {
    if (restart) {
        if (n >= sets.size()) {
            return false;
        }
        m_cursor = n;
    }
    if (m_cursor >= sets.size()) {
        return false;
    }
    out = sets[m_cursor++];
    return true;
}

bool CSODefGearList::Write(CSODefArchive& ar) const {
    if (!FitsStoredCount(ar, sets.size(), 0xFF, "gear groups")) {
        return false;
    }
    for (std::size_t i = 0; i < sets.size(); ++i) {
        if (!FitsStoredCount(ar, sets[i].wheels.size(), 0xFF,
                             "gear group " + std::to_string(i) + ": wheels")) {
            return false;
        }
    }
    ar.WriteChunkHeader(kWheelSetsTag, kWheelSetsVersion);
    ar << static_cast<std::uint8_t>(sets.size());
    for (const CSODefGearGroup& set : sets) {
        ar << set.x << set.y;
        ar << static_cast<std::uint8_t>(set.wheels.size());
        for (const SSODefWheel& wheel : set.wheels) {
            WriteRawRecord(ar, wheel);
        }
        ar.WritePoints(set.outline);
    }
    return true;
}

bool CSODefGearList::Read(CSODefArchive& ar) {
    const unsigned version = ar.ReadChunkHeader(kWheelSetsTag, kWheelSetsVersion);
    if (version == 0) {
        return false;
    }
    m_cursor = 0;
    sets.assign(ar.ReadByteOr(0), CSODefGearGroup{});
    for (CSODefGearGroup& set : sets) {
        float position[2] = {set.x, set.y};
        if (ar.ReadRaw<8>(position)) {
            set.x = position[0];
            set.y = position[1];
        }
        set.wheels.assign(ar.ReadByteOr(0), SSODefWheel{});
        for (SSODefWheel& wheel : set.wheels) {
            // A short stream leaves the wheel zero: trailing wheels are optional.
            static_cast<void>(ReadRawRecord(ar, wheel));
        }
        set.outline.clear();
        if (version >= 2 && !ar.ReadPoints(set.outline)) {
            return false;
        }
    }
    return true;
}

void AccumulateWheelExtents(const std::vector<CSODefGearGroup>& sets, bool& found, CPoint2D& minCorner,
                            CPoint2D& maxCorner) {
    for (const CSODefGearGroup& set : sets) {
        CPoint2D lo, hi;
        if (set.GetWheelExtent(false, lo, hi)) {
            found = true;
            Widen(minCorner, maxCorner, lo.x, lo.y);
            Widen(minCorner, maxCorner, hi.x, hi.y);
        }
    }
}

double GetFrontWheelReach(const std::vector<CSODefGearGroup>& sets) {
    if (sets.empty() || sets.front().wheels.empty()) {
        return 0.0;
    }
    const CSODefGearGroup& first = sets.front();
    double reach = -std::numeric_limits<double>::max();
    for (const SSODefWheel& wheel : first.wheels) {
        reach = std::max(reach, double{first.x} + wheel.x + 0.5 * wheel.length);
    }
    return reach;
}

bool CSODefGadgetDataWheel::NextTyrePoint(bool restart, bool left, CPoint2D& point,
                                          std::size_t& cursor) const {
    constexpr double kOnAxle = 0.1;  // m; a wheel this close to the set's x keeps its x
    if (restart) {
        cursor = 0;
    }
    while (cursor < wheels.size()) {
        const SSODefWheel& wheel = wheels[cursor++];
        if (!wheel.IsWheel()) {
            continue;
        }
        double lateral = wheel.y;
        if (left) {
            if (lateral <= 0.0) {
                continue;
            }
            lateral += wheel.width / 2.0;
        } else {
            const int mirror = wheel.GetMirrorMode();
            if (lateral > 0.0 && (mirror == 1 || mirror == 3)) {
                lateral = -lateral;
            }
            if (lateral >= 0.0) {
                continue;
            }
            lateral -= wheel.width / 2.0;
        }
        const double along = wheel.x;
        const double quarter = wheel.length / 4.0;
        point = CPoint2D(
            std::fabs(along) < kOnAxle ? along : (along > 0.0 ? along + quarter : along - quarter), lateral);
        return true;
    }
    return false;
}
