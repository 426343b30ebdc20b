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

}  // namespace
