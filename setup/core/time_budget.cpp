/*
 * Holds a shared limit as one absolute deadline, so successive steps draw on the same remainder.
 */
#include "time_budget.h"

TimeBudget BudgetFrom(unsigned long long now, unsigned long milliseconds) { return TimeBudget{now + milliseconds}; }

unsigned long MillisecondsLeft(const TimeBudget& budget, unsigned long long now) {
    // The comparison comes first because the unsigned difference would wrap past the deadline.
    return now >= budget.deadline ? 0 : static_cast<unsigned long>(budget.deadline - now);
}

unsigned long WaitWithin(const TimeBudget& budget, unsigned long long now, unsigned long bound) {
    const unsigned long left = MillisecondsLeft(budget, now);
    const unsigned long wait = left < bound ? left : bound;
    return wait == 0 ? 1 : wait;
}
