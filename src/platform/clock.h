#pragma once
// System clock: local time of day and date, and the PC clock tick counter
// (18.2065 ticks per second, counted from midnight).
#include <cstdint>

constexpr double Ticks_per_second = 18.2065;

struct ClockReading {
    int year = 1980, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    double seconds = 0;  // seconds after midnight, with the fraction
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual ClockReading now() = 0;
    // The tick counter: ticks since midnight.
    virtual uint32_t ticks() = 0;
    // Sleep until the tick counter has changed from `last` (at most about one
    // tick period; a jump of the clock counts as a change).
    virtual void wait_tick_change(uint32_t last) = 0;
    // Sleep until the tick counter has changed `n` times from `last`; when
    // something arrives on the way that the waiter must look at (a key
    // press), only until the first change after it. Returns the changes
    // that passed, 1 to n. A clock that cannot tell waits one change.
    virtual int wait_tick_changes(uint32_t last, int n) {
        (void)n;
        wait_tick_change(last);
        return 1;
    }
};
