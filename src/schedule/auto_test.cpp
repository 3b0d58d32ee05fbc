// Auto test: the day's schedule compressed into test periods of about 120
// seconds that follow each other for as long as the mode is on.
#include "clock/timecalc.h"
#include "console/regions.h"
#include "console/screen.h"
#include "schedule/schedule.h"
#include "state/controller.h"

namespace {
// A period that missed its re-arm window ends here.
constexpr float Test_period_limit = 160;
}  // namespace

void test_clock_step(Controller& c) {
    TestModeState& t = c.test;
    if (t.Auto_test_flag != 1) return;
    // Whole seconds of both readings; a period that runs past midnight
    // goes on counting.
    t.Test_ticks = seconds_between(static_cast<float>(round_even(t.Test_start)),
                                   static_cast<float>(round_even(c.core.Now_seconds)));
    if (t.Test_ticks > Test_period_limit) next_test_period(c);
    set_colour(c, Regions::test_ticks.colour);
    locate(c, Regions::test_ticks);
    print_number(c, t.Test_ticks);
    set_colour(c, Colour::grey);
}

void next_test_period(Controller& c) {
    // The count stops at its limit (after some 47 days) rather than wrap.
    int16_t& done = c.test.Tests_done;
    if (done < INT16_MAX) done = static_cast<int16_t>(done + 1);
    load_test_schedule(c);
    randomize_schedule(c);
    rearm_all_off(c);
    tick_beep(c, 2000);
}
