// Auto test: the day's schedule compressed into test periods of about 120
// seconds that follow each other for as long as the mode is on.
#include "board/board.h"
#include "console/screen.h"
#include "core/controller.h"
#include "core/timecalc.h"
#include "schedule/schedule.h"
#include "testmodes/testmodes.h"
#include "x10/x10.h"

namespace {
// A period that missed its re-arm window ends here.
constexpr float Test_period_limit = 160;
// One tick of the PC clock, in milliseconds.
constexpr int Tick_ms = 55;
}  // namespace

void test_clock_step(Controller& c) {
    TestModeState& t = c.test;
    if (t.Auto_test_flag != 1) return;
    // Whole seconds of both readings; a period that runs past midnight
    // goes on counting.
    t.Test_ticks = seconds_between(static_cast<float>(round_even(t.Test_start)),
                                   static_cast<float>(round_even(c.core.Now_seconds)));
    if (t.Test_ticks > Test_period_limit) next_test_period(c);
    set_colour(c, Colour::light_magenta);
    locate(c, 24, 11);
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

void mark_test_start(Controller& c) { c.test.Test_start = clock_seconds(c); }

void clear_test_marks(Controller& c) {
    clear_markers(c, All_output_bits);
    clear_fan_note(c);
    send_x10(c, X10_house_C, 1, X10_all_units_off);
    wait_seconds(c, 0.2);
}

void tick_beep(Controller& c, int hz) { c.io.speaker->beep(hz, Tick_ms); }
