// The footer logo: the picture the page footers carry, pixel for pixel as it has always been drawn.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "document/page_logo.h"

namespace {

std::array<std::uint8_t, 3> ColourAt(const printengine::Picture& picture, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                            static_cast<std::size_t>(x)) *
                           4;
    return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]};
}

}  // namespace

TEST(PageLogo, SameShapesAndEdgesAsEver) {
    const printengine::Picture logo = MakeLogoPicture();
    ASSERT_EQ(logo.width, kLogoWidth);
    ASSERT_EQ(logo.height, kLogoHeight);
    ASSERT_EQ(logo.rgba.size(), static_cast<std::size_t>(kLogoWidth) * kLogoHeight * 4);
    // Spot colours: the background, the badge, the white "Z" on it, the light middle bar, and an
    // edge pixel that is partly badge (a corner cut) and partly background.
    EXPECT_EQ(ColourAt(logo, 0, 0), (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ColourAt(logo, 10, 45), (std::array<std::uint8_t, 3>{0x1F, 0x4E, 0x8C}));
    EXPECT_EQ(ColourAt(logo, 40, 22), (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(ColourAt(logo, 200, 44), (std::array<std::uint8_t, 3>{0x6F, 0x9F, 0xD8}));
    const std::array<std::uint8_t, 3> cut = ColourAt(logo, 7, 8);
    EXPECT_GT(cut[0], 0x1F);
    EXPECT_LT(cut[0], 0xFF);
    // Every byte as the per-sample rasteriser made it before the picture was drawn row by row
    // (FNV-1a over the RGBA bytes).
    std::uint64_t hash = 1469598103934665603ULL;
    for (const std::uint8_t byte : logo.rgba) {
        hash ^= byte;
        hash *= 1099511628211ULL;
    }
    EXPECT_EQ(hash, 0x47035dd1b9f3a1ecULL);
}
