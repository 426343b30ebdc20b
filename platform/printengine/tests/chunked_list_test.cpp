#include "platform/printengine/chunked_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace printengine {
namespace {

template <std::size_t N>
std::vector<std::string> Values(const ChunkedList<std::string, N>& list) {
    return std::vector<std::string>(list.begin(), list.end());
}

// Counts live values, so that every value built is destroyed exactly once.
struct Counted {
    explicit Counted(int v, int* live) : value(v), alive(live) { ++*alive; }
    Counted(const Counted& other) : value(other.value), alive(other.alive) { ++*alive; }
    Counted& operator=(const Counted&) = delete;
    ~Counted() { --*alive; }
    int value;
    int* alive;
};

// Filled across chunk boundaries, read forwards, backwards and by index; copied, moved, cleared and
// refilled: values read back in order and earlier values never move.
TEST(ChunkedList, KeepsOrderAndPlacesAcrossChunks) {
    for (int count : {0, 1, 3, 4, 5, 9, 17}) {
        ChunkedList<std::string, 4> list;
        std::vector<std::string> expected;
        std::vector<const std::string*> places;
        for (int i = 0; i < count; ++i) {
            places.push_back(&list.emplace_back(std::to_string(i)));
            expected.push_back(std::to_string(i));
        }
        ASSERT_EQ(list.size(), expected.size()) << count;
        EXPECT_EQ(list.empty(), count == 0);
        EXPECT_EQ(Values(list), expected) << count;
        EXPECT_EQ(std::vector<std::string>(list.rbegin(), list.rend()),
                  std::vector<std::string>(expected.rbegin(), expected.rend()))
            << count;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(&list[i], places[i]) << count << " " << i;
            EXPECT_EQ(list.begin()[static_cast<std::ptrdiff_t>(i)], expected[i]);
        }
        if (count > 0) {
            EXPECT_EQ(list.front(), expected.front());
            EXPECT_EQ(list.back(), expected.back());
            EXPECT_EQ(list.end() - list.begin(), count);
            EXPECT_EQ(std::find(list.begin(), list.end(), expected.back()) - list.begin(), count - 1);
        }

        ChunkedList<std::string, 4> copy = list;
        copy.push_back("extra");
        EXPECT_EQ(Values(list), expected) << count;  // the copy owns its own values
        ChunkedList<std::string, 4> moved = std::move(list);
        EXPECT_EQ(Values(moved), expected) << count;
        moved = copy;
        expected.push_back("extra");
        EXPECT_EQ(Values(moved), expected) << count;
        moved.clear();
        EXPECT_TRUE(moved.empty());
        moved.push_back("again");
        EXPECT_EQ(Values(moved), std::vector<std::string>{"again"}) << count;
    }
}

TEST(ChunkedList, DestroysEachValueOnce) {
    int alive = 0;
    {
        ChunkedList<Counted, 3> list;
        for (int i = 0; i < 7; ++i) {
            list.emplace_back(i, &alive);
        }
        EXPECT_EQ(alive, 7);
        ChunkedList<Counted, 3> copy = list;
        EXPECT_EQ(alive, 14);
        copy.clear();
        EXPECT_EQ(alive, 7);
        copy = std::move(list);
        EXPECT_EQ(alive, 7);
        EXPECT_EQ(copy.back().value, 6);
    }
    EXPECT_EQ(alive, 0);
}

}  // namespace
}  // namespace printengine
