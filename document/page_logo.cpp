#include "document/page_logo.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

struct SPoint {
    double x;
    double y;
};

struct SShape {
    std::vector<SPoint> corners;
    std::array<std::uint8_t, 3> colour;
};

std::vector<SShape> LogoShapes() {
    constexpr std::array<std::uint8_t, 3> kBlue{0x1F, 0x4E, 0x8C};
    constexpr std::array<std::uint8_t, 3> kLight{0x6F, 0x9F, 0xD8};
    constexpr std::array<std::uint8_t, 3> kWhite{0xFF, 0xFF, 0xFF};
    return {
        // Badge with cut corners.
        {{{12, 4}, {77, 4}, {85, 12}, {85, 77}, {77, 85}, {12, 85}, {4, 77}, {4, 12}}, kBlue},
        // The "Z": top bar, diagonal, bottom bar.
        {{{20, 18}, {69, 18}, {69, 29}, {20, 29}}, kWhite},
        {{{55, 29}, {69, 29}, {34, 60}, {20, 60}}, kWhite},
        {{{20, 60}, {69, 60}, {69, 71}, {20, 71}}, kWhite},
        // Runway bars, shorter towards the bottom.
        {{{104, 14}, {414, 14}, {404, 30}, {104, 30}}, kBlue},
        {{{104, 37}, {360, 37}, {350, 52}, {104, 52}}, kLight},
        {{{104, 59}, {300, 59}, {290, 74}, {104, 74}}, kBlue},
    };
}

constexpr int kSamples = 4;  // per axis and pixel, for smooth edges
constexpr int kSampleColumns = kLogoWidth * kSamples;
constexpr std::uint8_t kNoShape = 0xFF;

// Where the samples of one sample row at height y lie inside the polygon: the even-odd rule, as a
// ray from each sample to the right crosses the edges. The crossings are sorted, so the columns
// are walked once; a sample inside gets the shape's index (later shapes lie on top).
void MarkInside(const std::vector<SPoint>& polygon, double y, std::uint8_t index,
                std::array<std::uint8_t, kSampleColumns>& row) {
    std::array<double, 16> crossings{};
    std::size_t count = 0;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const SPoint& a = polygon[i];
        const SPoint& b = polygon[j];
        if ((a.y > y) != (b.y > y) && count < crossings.size()) {
            crossings[count++] = (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x;
        }
    }
    if (count == 0) {
        return;
    }
    std::sort(crossings.begin(), crossings.begin() + static_cast<std::ptrdiff_t>(count));
    // A sample is inside when an odd number of crossings lie right of it.
    std::size_t passed = 0;
    for (int column = 0; column < kSampleColumns; ++column) {
        const double x = (column + 0.5) / kSamples;
        while (passed < count && crossings[passed] <= x) {
            ++passed;
        }
        if (passed == count) {
            break;
        }
        if ((count - passed) % 2 == 1) {
            row[static_cast<std::size_t>(column)] = index;
        }
    }
}

}  // namespace

printengine::Picture MakeLogoPicture() {
    printengine::Picture picture;
    picture.width = kLogoWidth;
    picture.height = kLogoHeight;
    picture.rgba.assign(static_cast<std::size_t>(kLogoWidth) * kLogoHeight * 4, 0xFF);
    const std::vector<SShape> shapes = LogoShapes();
    std::array<std::uint8_t, kSampleColumns> row{};
    std::vector<std::array<int, 3>> sums(kLogoWidth);
    for (int y = 0; y < kLogoHeight; ++y) {
        std::fill(sums.begin(), sums.end(), std::array<int, 3>{0, 0, 0});
        for (int sy = 0; sy < kSamples; ++sy) {
            row.fill(kNoShape);
            const double sampleY = y + (sy + 0.5) / kSamples;
            for (std::size_t s = 0; s < shapes.size(); ++s) {
                MarkInside(shapes[s].corners, sampleY, static_cast<std::uint8_t>(s), row);
            }
            for (int column = 0; column < kSampleColumns; ++column) {
                const std::uint8_t shape = row[static_cast<std::size_t>(column)];
                std::array<int, 3>& sum = sums[static_cast<std::size_t>(column / kSamples)];
                for (std::size_t c = 0; c < 3; ++c) {
                    sum[c] += shape == kNoShape ? 0xFF : shapes[shape].colour[c];
                }
            }
        }
        for (int x = 0; x < kLogoWidth; ++x) {
            const std::size_t at =
                (static_cast<std::size_t>(y) * kLogoWidth + static_cast<std::size_t>(x)) * 4;
            for (std::size_t c = 0; c < 3; ++c) {
                picture.rgba[at + c] = static_cast<std::uint8_t>(
                    std::lround(sums[static_cast<std::size_t>(x)][c] / double{kSamples * kSamples}));
            }
        }
    }
    return picture;
}

const std::shared_ptr<const printengine::Picture>& LogoPicture() {
    static const auto logo = std::make_shared<const printengine::Picture>(MakeLogoPicture());
    return logo;
}
