// The virtual clock's long waits: they land exactly where waiting change by
// change would, and end at the change after anything that comes due.
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <vector>

#include "platform/sim/virtual_clock.h"

namespace {

struct Timeline {
    std::vector<double> pause_ends, actions;
    double end = 0;
};

// Pauses of 18 changes with a little work after each, as the control loop
// makes them, until the clock stops; each pause in long waits, or change
// by change.
Timeline pauses(double start, bool long_waits, double set_forward = 0) {
    sim::VirtualClock clock(2025, 12, 31, start);
    if (set_forward != 0) clock.set_forward(set_forward);
    Timeline run;
    // Two actions in one tick, and one after midnight for the late start.
    for (double at : {0.4, 3.0, 3.01, 7.5})
        clock.at(start + at, [&run, &clock] { run.actions.push_back(clock.elapsed()); });
    clock.stop_at(start + 12);
    try {
        for (;;) {
            for (int left = 18; left > 0;) {
                if (long_waits) {
                    left -= clock.wait_tick_changes(clock.ticks(), left);
                } else {
                    clock.wait_tick_change(clock.ticks());
                    --left;
                }
            }
            run.pause_ends.push_back(clock.elapsed());
            clock.advance_to(clock.elapsed() + 0.0003);
        }
    } catch (const sim::Stop&) {
    }
    run.end = clock.elapsed();
    return run;
}

}  // namespace

TEST(VirtualClock, LongWaitsLandWhereChangeByChangeWould) {
    // Mid-afternoon, and across midnight, where the counter starts again at 0.
    for (double start : {15 * 3600 + 0.013, 86400 - 6.3}) {
        Timeline stepped = pauses(start, false), jumped = pauses(start, true);
        EXPECT_EQ(stepped.actions.size(), 4u) << start;
        EXPECT_EQ(jumped.actions, stepped.actions) << start;
        EXPECT_EQ(jumped.pause_ends, stepped.pause_ends) << start;
        EXPECT_EQ(jumped.end, stepped.end) << start;
    }
    // A clock set forward by the operator: the same, the day's end included.
    for (double start : {15 * 3600 + 0.013, 86400 - 6.3}) {
        Timeline stepped = pauses(start, false, 3599.7), jumped = pauses(start, true, 3599.7);
        EXPECT_EQ(stepped.actions.size(), 4u) << start;
        EXPECT_EQ(jumped.actions, stepped.actions) << start;
        EXPECT_EQ(jumped.pause_ends, stepped.pause_ends) << start;
        EXPECT_EQ(jumped.end, stepped.end) << start;
    }
}

TEST(VirtualClock, ALongWaitEndsAtTheChangeAfterAnAction) {
    sim::VirtualClock clock(2025, 3, 3, 100.0);
    bool ran = false;
    clock.at(100.5, [&] { ran = true; });
    uint32_t start = clock.ticks();
    int passed = clock.wait_tick_changes(start, 18);
    EXPECT_TRUE(ran);
    EXPECT_LT(passed, 18);
    EXPECT_EQ(clock.ticks(), start + static_cast<uint32_t>(passed));
    EXPECT_LT(clock.elapsed() - 100.5, 1 / Ticks_per_second);
    // Nothing due: the whole wait in one call.
    start = clock.ticks();
    EXPECT_EQ(clock.wait_tick_changes(start, 18), 18);
    EXPECT_EQ(clock.ticks(), start + 18);
}

TEST(VirtualClock, ReadingsAroundMidnightsGiveTheirOwnDayAndTicks) {
    // The clock keeps its last reading taken apart; readings that jump
    // between days, just either side of midnights and of the second after
    // and before them, must each come out as if read fresh.
    struct Date {
        int year, month, day;
    };
    const Date dates[] = {{2025, 12, 30}, {2025, 12, 31}, {2026, 1, 1}, {2026, 1, 2}, {2026, 1, 3}};
    sim::VirtualClock clock(2025, 12, 31, 0.0);
    double reading = 0;  // the time line stands at 0: the reading is what the clock was set by
    for (double at : {43200.0, 86400.0, 86400 - 1e-9, 2 * 86400 + 1e-9, 86400 + 1.0, 86400 + 1.0 + 1e-9, 1.0 - 1e-9,
                      -1e-9, -86400.0, -1.0, 3 * 86400 - 1.0, 3 * 86400 - 1.0 - 1e-9, 2 * 86400 - 1e-6, 12.5,
                      4 * 86400 - 1e-9, 86400 * 4 - 0.5}) {
        double by = at - reading;
        clock.set_forward(by);
        reading += by;
        double day = std::floor(reading / 86400.0);
        double seconds = reading - 86400.0 * day;
        const Date& d = dates[static_cast<int>(day) + 1];
        ClockReading r = clock.now();
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << "reading " << reading);
        EXPECT_EQ(r.year, d.year);
        EXPECT_EQ(r.month, d.month);
        EXPECT_EQ(r.day, d.day);
        EXPECT_EQ(r.seconds, seconds);
        long whole = static_cast<long>(std::floor(seconds));
        EXPECT_EQ(r.hour * 3600 + r.minute * 60 + r.second, whole);
        EXPECT_EQ(clock.ticks(), static_cast<uint32_t>(std::floor(seconds * Ticks_per_second)));
        EXPECT_EQ(clock.seconds_of_day(), seconds);
    }
}
