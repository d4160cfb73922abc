#include <gtest/gtest.h>

#include "time_budget.h"

namespace {

TEST(TimeBudget, WaitsGetWhatIsLeftButNeverNoBound) {
    const unsigned long long start = 4'294'960'000ULL;  // a 32-bit tick count would wrap within the budget
    const TimeBudget budget = BudgetFrom(start, 10000);
    const struct {
        unsigned long long elapsed;
        unsigned long bound;
        unsigned long left;
        unsigned long wait;
    } cases[] = {
        {0, 20000, 10000, 10000},    // the whole budget, less than the step's own bound
        {0, 15000, 10000, 10000},
        {0, 4000, 10000, 4000},      // the step's own bound, less than the budget
        {7500, 20000, 2500, 2500},
        {9999, 20000, 1, 1},
        {10000, 20000, 0, 1},        // spent: the shortest wait, never 0 (no bound at all)
        {60000, 20000, 0, 1},
        {0, 0, 10000, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MillisecondsLeft(budget, start + c.elapsed), c.left) << c.elapsed;
        EXPECT_EQ(WaitWithin(budget, start + c.elapsed, c.bound), c.wait) << c.elapsed << " " << c.bound;
    }
    EXPECT_EQ(MillisecondsLeft(BudgetFrom(start, 0), start), 0u);
}

}  // namespace
