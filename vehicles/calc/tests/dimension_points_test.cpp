#include <gtest/gtest.h>

#include <vector>

#include "vehicles/calc/calc_records.h"

namespace {

TEST(DimensionPointsByGroup, KeepsOnePointPerKeyInKeyOrder) {
    CDimensionPointsByGroup points;
    EXPECT_TRUE(points.empty());
    for (const int key : {12, 3, 8, 15, 1, 9}) {
        points[key] = CPoint3D(key, -key, 0.5);
    }
    points[8].z = 2.0;  // an existing key: the same point, no second one
    ASSERT_EQ(points.size(), 6u);
    std::vector<int> keys;
    for (const auto& [key, point] : points) {
        keys.push_back(key);
        EXPECT_EQ(point.x, key);
        EXPECT_EQ(point.z, key == 8 ? 2.0 : 0.5);
    }
    EXPECT_EQ(keys, (std::vector<int>{1, 3, 8, 9, 12, 15}));
    EXPECT_EQ(points.count(9), 1u);
    EXPECT_EQ(points.count(10), 0u);
    EXPECT_EQ(points.count(0), 0u);
    EXPECT_EQ(points.count(16), 0u);
    points.clear();
    EXPECT_EQ(points.count(1), 0u);
}

TEST(DimensionPointsByGroup, MorePointsThanItHoldsInPlaceKeepTheirOrder) {
    CDimensionPointsByGroup points;
    const int count = static_cast<int>(CDimensionPointsByGroup::kInline) + 5;
    for (int i = 0; i < count; ++i) {
        const int key = (i * 7) % count;  // every key once, out of order
        points[key] = CPoint3D(key, 0.0, 0.0);
    }
    points[3].y = 1.0;
    ASSERT_EQ(points.size(), static_cast<std::size_t>(count));
    int expected = 0;
    for (const auto& [key, point] : points) {
        EXPECT_EQ(key, expected);
        EXPECT_EQ(point.x, expected);
        EXPECT_EQ(point.y, key == 3 ? 1.0 : 0.0);
        ++expected;
    }
    EXPECT_EQ(points.count(count - 1), 1u);
    EXPECT_EQ(points.count(count), 0u);
    const CDimensionPointsByGroup copy = points;
    EXPECT_EQ(copy.size(), points.size());
    EXPECT_EQ(copy.begin()->first, 0);
    points.clear();
    EXPECT_TRUE(points.empty());
    points[2] = CPoint3D(2.0, 0.0, 0.0);
    EXPECT_EQ(points.begin()->second.x, 2.0);
    EXPECT_EQ(points.size(), 1u);
}

}  // namespace
