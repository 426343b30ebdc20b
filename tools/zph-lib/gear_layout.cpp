#include "tools/zph-lib/gear_layout.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

constexpr std::uint16_t kWheelType = 1;
constexpr std::uint16_t kMirrorAcrossCentreLine = 1 << 4;  // mirror mode 1
constexpr double kSameSpot = 1e-3;                         // positions closer than 1 mm are one

// Offsets of n items spaced evenly about 0.
std::vector<double> Spread(int count, double spacing) {
    std::vector<double> offsets;
    for (int i = 0; i < count; ++i) {
        offsets.push_back((i - (count - 1) / 2.0) * spacing);
    }
    return offsets;
}

// The distinct values, ascending, merged within kSameSpot.
std::vector<double> Distinct(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::vector<double> distinct;
    for (const double v : values) {
        if (distinct.empty() || v - distinct.back() > kSameSpot) {
            distinct.push_back(v);
        }
    }
    return distinct;
}

// The common step of evenly spaced values; false when the steps differ.
bool EvenStep(const std::vector<double>& values, double& step) {
    step = values.size() > 1 ? values[1] - values[0] : 0.0;
    for (std::size_t i = 2; i < values.size(); ++i) {
        if (std::abs(values[i] - values[i - 1] - step) > kSameSpot) {
            return false;
        }
    }
    return true;
}

}  // namespace

CSODefGearGroup MakeWheelSet(const SGearGroupSource& group) {
    CSODefGearGroup set;
    set.x = static_cast<float>(group.x);
    const bool mirrored = group.track > 0.0;
    for (const double along : Spread(group.axles, group.axleSpacing)) {
        for (const double across : Spread(group.wheelsAcross, group.wheelSpacing)) {
            SSODefWheel wheel;
            wheel.flags = static_cast<std::uint16_t>(kWheelType | (mirrored ? kMirrorAcrossCentreLine : 0));
            wheel.x = static_cast<float>(along);
            wheel.y = static_cast<float>(group.track / 2 + across);
            wheel.length = static_cast<float>(group.tyreDiameter);
            wheel.width = static_cast<float>(group.tyreWidth);
            set.wheels.push_back(wheel);
        }
    }
    return set;
}

std::vector<SPlacedWheel> PlaceWheels(const SGearGroupSource& group) {
    std::vector<SPlacedWheel> placed;
    const std::vector<double> legs =
        group.track > 0.0 ? std::vector<double>{group.track / 2, -group.track / 2} : std::vector<double>{0.0};
    for (const double leg : legs) {
        for (const double along : Spread(group.axles, group.axleSpacing)) {
            for (const double across : Spread(group.wheelsAcross, group.wheelSpacing)) {
                placed.push_back({group.x + along, leg + across, group.tyreDiameter, group.tyreWidth});
            }
        }
    }
    return placed;
}

bool DescribeWheelSet(const CSODefGearGroup& set, SGearGroupSource& group, std::string& error) {
    group = SGearGroupSource();
    group.x = set.x;
    if (set.wheels.empty() || set.y != 0.0f) {
        error = "a wheel set without wheels or off the centre line";
        return false;
    }
    const SSODefWheel& first = set.wheels.front();
    const bool mirrored = first.GetMirrorMode() == 1;
    std::vector<double> xs;
    std::vector<double> ys;
    for (const SSODefWheel& wheel : set.wheels) {
        if (!wheel.IsWheel() || (wheel.GetMirrorMode() == 1) != mirrored || wheel.GetMirrorMode() > 1 ||
            wheel.length != first.length || wheel.width != first.width) {
            error = "a wheel set with mixed wheels";
            return false;
        }
        xs.push_back(wheel.x);
        ys.push_back(wheel.y);
    }
    const std::vector<double> along = Distinct(xs);
    const std::vector<double> across = Distinct(ys);
    if (along.size() * across.size() != set.wheels.size() || !EvenStep(along, group.axleSpacing) ||
        !EvenStep(across, group.wheelSpacing)) {
        error = "a wheel set whose wheels are not evenly spaced";
        return false;
    }
    group.axles = static_cast<int>(along.size());
    group.wheelsAcross = static_cast<int>(across.size());
    const double legCentre = (across.front() + across.back()) / 2;
    group.track = mirrored ? 2 * legCentre : 0.0;
    if (!mirrored && std::abs(legCentre) > kSameSpot) {
        error = "an unmirrored wheel set off the centre line";
        return false;
    }
    group.tyreDiameter = first.length;
    group.tyreWidth = first.width;
    return true;
}

double OuterWheelSpan(const std::vector<CSODefGearGroup>& sets) {
    double reach = 0.0;
    for (const CSODefGearGroup& set : sets) {
        CPoint2D minimum;
        CPoint2D maximum;
        if (set.GetWheelExtent(false, minimum, maximum)) {
            reach = std::max({reach, std::abs(minimum.y), std::abs(maximum.y)});
        }
    }
    return 2 * reach;
}
