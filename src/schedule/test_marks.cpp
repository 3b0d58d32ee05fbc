// What the test modes leave behind them and sound: the test period's start,
// the markers and X-10 modules cleared, and the tick-long beeps.
#include "board/board.h"
#include "clock/timecalc.h"
#include "schedule/schedule.h"
#include "state/controller.h"
#include "x10/x10.h"

namespace {
// One tick of the PC clock, in milliseconds.
constexpr int Tick_ms = 55;
}  // namespace

void mark_test_start(Controller& c) { c.test.Test_start = clock_seconds(c); }

void clear_test_marks(Controller& c) {
    clear_markers(c, All_output_bits);
    clear_fan_note(c);
    send_x10(c, X10_house_C, 1, X10_all_units_off);
    wait_seconds(c, 0.2);
}

void tick_beep(Controller& c, int hz) { c.io.speaker->beep(hz, Tick_ms); }
