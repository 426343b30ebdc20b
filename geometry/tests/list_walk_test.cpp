// The bound of the program's walks over lists (CListWalk): a walk takes one step more than its list
// holds, and a cursor that does not advance ends the program naming the walk and the list.
#include "geometry/list_walk.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace {

// A list walked through a cursor operation as the program's lists are: restart, then one entry a call.
class CNumbers {
public:
    explicit CNumbers(std::vector<int> numbers, bool advances = true)
        : m_numbers(std::move(numbers)), m_advances(advances) {}
    bool Next(bool restart, int& out) {
        if (restart) {
            m_cursor = 0;
        }
        if (m_cursor >= m_numbers.size()) {
            return false;
        }
        out = m_numbers[m_cursor];
        m_cursor += m_advances ? 1 : 0;
        return true;
    }
    std::size_t Size() const { return m_numbers.size(); }

private:
    std::vector<int> m_numbers;
    bool m_advances;
    std::size_t m_cursor = 0;
};

TEST(ListWalk, AWalkOverEveryEntryAndTheEndStaysWithinItsBound) {
    for (const std::vector<int>& numbers : {std::vector<int>{}, {7}, {1, 2, 3}}) {
        CNumbers list(numbers);
        CListWalk walk("the test", "a few numbers");
        int sum = 0;
        int number = 0;
        for (bool restart = true; walk.Step(list.Size()) && list.Next(restart, number); restart = false) {
            sum += number;
        }
        int expected = 0;
        for (const int n : numbers) {
            expected += n;
        }
        EXPECT_EQ(sum, expected) << numbers.size() << " numbers";
    }
}

// A list the walk's first step fills (a cursor that takes its entries when the walk starts) is
// bounded by what it holds at each step.
TEST(ListWalk, AListFilledByTheFirstStepBoundsTheStepsAfterIt) {
    std::vector<int> taken;
    std::size_t cursor = 0;
    const auto next = [&](bool first, int& out) {
        if (first) {
            taken = {4, 5};
            cursor = 0;
        }
        if (cursor >= taken.size()) {
            return false;
        }
        out = taken[cursor++];
        return true;
    };
    CListWalk walk("the test", "the numbers taken at the start");
    int count = 0;
    int number = 0;
    for (bool first = true; walk.Step(taken.size()) && next(first, number); first = false) {
        ++count;
    }
    EXPECT_EQ(count, 2);
}

TEST(ListWalkDeathTest, ACursorThatDoesNotAdvanceEndsTheProgramNamingTheWalkAndTheList) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            CNumbers list({1, 2, 3}, false);
            CListWalk walk("CNumbersUser::Sum", "the numbers of a list");
            int number = 0;
            for (bool restart = true; walk.Step(list.Size()) && list.Next(restart, number); restart = false) {
            }
        },
        testing::KilledBySignal(SIGABRT),
        "internal fault: the walk of CNumbersUser::Sum over the numbers of a list did not end: 5 steps "
        "over a list of 3");
}

}  // namespace
