#include "platform/printengine/inline_vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace printengine {
namespace {

std::vector<int> Values(const InlineVector<int, 2>& v) {
    return std::vector<int>(v.begin(), v.end());
}

// Held inline, spilled to the heap, copied, moved and refilled: the values always read back in order.
TEST(InlineVector, KeepsValuesAcrossSpillCopyAndMove) {
    for (int count : {0, 1, 2, 3, 9}) {
        InlineVector<int, 2> v;
        std::vector<int> expected;
        for (int i = 0; i < count; ++i) {
            v.push_back(i * 10);
            expected.push_back(i * 10);
        }
        EXPECT_EQ(Values(v), expected) << count;
        if (count > 0) {
            v.push_back(v.front());  // a value of the array itself, while it may grow
            expected.push_back(expected.front());
            EXPECT_EQ(v.back(), expected.back()) << count;
        }
        InlineVector<int, 2> copy = v;
        copy.push_back(-1);
        EXPECT_EQ(Values(v), expected) << count;  // the copy owns its own values
        InlineVector<int, 2> moved = std::move(v);
        EXPECT_EQ(Values(moved), expected) << count;
        moved = copy;
        expected.push_back(-1);
        EXPECT_EQ(Values(moved), expected) << count;
        moved.assign(expected.begin(), expected.begin() + 1);
        EXPECT_EQ(Values(moved), std::vector<int>{expected.front()}) << count;
    }
}

}  // namespace
}  // namespace printengine
