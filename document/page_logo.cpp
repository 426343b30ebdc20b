#include "document/page_logo.h"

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

bool Inside(const std::vector<SPoint>& polygon, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const SPoint& a = polygon[i];
        const SPoint& b = polygon[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
            inside = !inside;
        }
    }
    return inside;
}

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

}  // namespace

printengine::Picture MakeLogoPicture() {
    printengine::Picture picture;
    picture.width = kLogoWidth;
    picture.height = kLogoHeight;
    picture.rgba.assign(static_cast<std::size_t>(kLogoWidth) * kLogoHeight * 4, 0xFF);
    const std::vector<SShape> shapes = LogoShapes();
    constexpr int kSamples = 4;  // per axis, for smooth edges
    for (int y = 0; y < kLogoHeight; ++y) {
        for (int x = 0; x < kLogoWidth; ++x) {
            std::array<double, 3> sum{0.0, 0.0, 0.0};
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const double px = x + (sx + 0.5) / kSamples;
                    const double py = y + (sy + 0.5) / kSamples;
                    std::array<std::uint8_t, 3> colour{0xFF, 0xFF, 0xFF};
                    for (const SShape& shape : shapes) {
                        if (Inside(shape.corners, px, py)) {
                            colour = shape.colour;  // later shapes lie on top
                        }
                    }
                    for (std::size_t c = 0; c < 3; ++c) {
                        sum[c] += colour[c];
                    }
                }
            }
            const std::size_t at =
                (static_cast<std::size_t>(y) * kLogoWidth + static_cast<std::size_t>(x)) * 4;
            for (std::size_t c = 0; c < 3; ++c) {
                picture.rgba[at + c] = static_cast<std::uint8_t>(std::lround(sum[c] / (kSamples * kSamples)));
            }
        }
    }
    return picture;
}
