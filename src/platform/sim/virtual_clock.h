#pragma once
// The simulated house's clock: virtual time, passing only as the rehearsal
// lets it. Deterministic: the same inputs give the same times.
#include <cstdint>
#include <functional>
#include <limits>
#include <map>

#include "platform/clock.h"

namespace sim {

// Thrown by the virtual clock when the rehearsal's end has come; caught by
// whoever started the run.
struct Stop {};

class VirtualClock final : public Clock {
public:
    VirtualClock(int year, int month, int day, double seconds);
    ClockReading now() override;
    uint32_t ticks() override;
    void wait_tick_change(uint32_t last) override;
    // The changes at which nothing can happen (no action due, no stop) pass
    // without a return to the waiter; the clock goes through exactly the
    // times that waiting change by change would.
    int wait_tick_changes(uint32_t last, int n) override;

    // Virtual seconds since midnight of the start day: the rehearsal's own
    // time line, which a clock set by the operator does not move.
    double elapsed() const { return t_; }
    // The time of day the house's clock shows.
    double seconds_of_day();
    // The operator sets the clock forward (seconds > 0) or back: the time
    // of day, the date and the tick counter jump; time goes on passing as
    // before.
    void set_forward(double seconds) { offset_ += seconds; }
    // Run `action` when the clock reaches `at` (elapsed seconds).
    void at(double at, std::function<void()> action);
    // Throw Stop once the clock would pass `at`.
    void stop_at(double at);
    // Let time pass without a wait (actions still run on the way).
    void advance_to(double target);
    // Let `seconds` pass, as a port read does: only a step of the clock
    // while no action and no stop is due, since a waiting loop may read a
    // port millions of times.
    void pass(double seconds) {
        double target = t_ + seconds;
        if (target < due_) t_ = target;
        else advance_to(target);
    }

private:
    void find_due();
    double reading() const { return t_ + offset_; }
    // A reading of the clock (seconds from midnight of the start day)
    // taken apart: the day it falls on, counted from the start day, that
    // day's midnight, the seconds after it and the tick counter. The last
    // one is kept, since the clock is read many times at one time.
    struct Split {
        double reading = std::numeric_limits<double>::quiet_NaN();
        double day = 0, midnight = 0, seconds = 0;
        uint32_t ticks = 0;
    };
    const Split& split(double reading) const;
    // The tick counter when the rehearsal's time line stands at `t`.
    uint32_t ticks_at(double t) const;
    // From the reading `now`, with the counter at `last`, how far the
    // reading moves to reach the start of the next tick (the end of the
    // day at the day's last tick).
    double to_next_tick(uint32_t last, double now) const;
    // Where wait_tick_change(last) leaves the time line from `t` while
    // nothing is due: the same arithmetic, without running anything.
    double quiet_change(uint32_t last, double t) const;

    long start_day_;  // the start date, in days from 1970-01-01
    // The date of the day last read (days from the start day), kept since
    // the clock is read several times a second and the date rarely changes.
    double read_day_ = std::numeric_limits<double>::quiet_NaN();
    int read_year_ = 0, read_month_ = 0, read_day_of_month_ = 0;
    mutable Split split_;  // the last reading taken apart
    double t_;
    double offset_ = 0;  // what the clock was set forward by, in all
    double stop_at_;
    double due_;  // the first action's time or the stop, whichever is first
    std::multimap<double, std::function<void()>> actions_;
};

}  // namespace sim
