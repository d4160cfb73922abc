// A span of time that several steps share, on a millisecond clock that only
// goes forward (the system's tick count). Pure: no Windows header.
#pragma once

struct TimeBudget {
    unsigned long long deadline = 0;  // the clock's reading at which it is spent
};

// A budget of `milliseconds` from `now` on.
TimeBudget BudgetFrom(unsigned long long now, unsigned long milliseconds);

// What is left of it at `now`: 0 once the deadline is reached.
unsigned long MillisecondsLeft(const TimeBudget& budget, unsigned long long now);

// The bound of a wait that starts at `now`: `bound`, or what is left of the
// budget when that is less, and never 0 (which the system's network
// functions take for no bound at all).
unsigned long WaitWithin(const TimeBudget& budget, unsigned long long now, unsigned long bound);
