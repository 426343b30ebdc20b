#include "tools/zph-lib/name_placement.h"

#include <algorithm>
#include <cmath>

namespace {

// Advance widths of the program's drawing font, in ems, by kind of character; the widest of a kind
// is taken, so the estimate errs long.
constexpr double kWideCapital = 0.95;  // M, W
constexpr double kCapital = 0.78;
constexpr double kDigitOrSmall = 0.56;
constexpr double kOther = 0.4;  // blanks, dashes, points, slashes
// The program writes the name's box above its position: descenders reach down to the position,
// capitals up to this many ems above it.
constexpr double kInkTop = 0.95;
constexpr double kClearance = 0.15;  // ems kept free around the name
constexpr double kStep = 0.05;       // m, between tried places
constexpr int kHeightSteps = 4;

bool Meets(const SPlanMark& a, const SPlanMark& b) {
    return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

}  // namespace

double EstimatedNameLength(const std::string& name) {
    double length = 0.0;
    for (const char c : name) {
        if (c == 'M' || c == 'W') {
            length += kWideCapital;
        } else if (c >= 'A' && c <= 'Z') {
            length += kCapital;
        } else if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
            length += kDigitOrSmall;
        } else {
            length += kOther;
        }
    }
    return length;
}

SNamePlace PlaceName(const std::string& name, const SNameRoom& room, const std::vector<SPlanMark>& marks) {
    const double ems = EstimatedNameLength(name);
    for (int step = 0; step <= kHeightSteps; ++step) {
        const double height =
            room.height - (room.height - room.smallestHeight) * static_cast<double>(step) / kHeightSteps;
        const double halfLength = (ems / 2.0 + kClearance) * height;
        const double top = (kInkTop + kClearance) * height;
        if (!(height > 0.0) || top > room.halfWidth) {
            continue;
        }
        const double lowest = room.from + halfLength;
        const double highest = room.to - halfLength;
        const auto freeAt = [&](double x) {
            const SPlanMark box{x - halfLength, x + halfLength, -kClearance * height, top};
            return std::none_of(marks.begin(), marks.end(),
                                [&](const SPlanMark& m) { return Meets(box, m); });
        };
        // Outwards from the preferred place, forward and aft in turn.
        const double reach = std::max(room.preferredX - lowest, highest - room.preferredX);
        for (double d = 0.0; d <= reach; d += kStep) {
            for (const double x : {room.preferredX + d, room.preferredX - d}) {
                if (x >= lowest && x <= highest && freeAt(x)) {
                    return SNamePlace{x, height, true};
                }
            }
        }
    }
    return SNamePlace{room.preferredX, room.height, false};
}
