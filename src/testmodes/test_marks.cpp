/*
 * Counts a new test period, loads its schedule and only then randomizes it, beeping last; also
 * stamps a period's start and clears marks.
 */
#include "core/controller.h"

void clear_test_marks(Controller& c) {
    clear_markers(c, All_output_bits);
    clear_fan_note(c);
    send_x10(c, X10_house_C, 1, X10_all_units_off);
    wait_seconds(c, 0.2);
}

void mark_test_start(Controller& c) { c.test.Test_start = clock_seconds(c); }

void next_test_period(Controller& c) {
    c.test.Tests_done = static_cast<int16_t>(c.test.Tests_done + 1);
    load_test_schedule(c);
    randomize_schedule(c);
    rearm_all_off(c);
    c.io.speaker->beep(2000, 55);
}
