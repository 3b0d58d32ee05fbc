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
};
