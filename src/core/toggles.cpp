// The cursor-pad toggles: auto test, simulate I/O with the A/D debug files,
// log lights. Each beeps; auto test and simulate I/O log the change.
#include "alarm/alarm.h"
#include "board/board.h"
#include "core/console.h"
#include "logging/logging.h"
#include "schedule/schedule.h"
#include "state/controller.h"
#include "testmodes/testmodes.h"
#include "vocabulary/events.h"

namespace {
constexpr int Toggle_hz = 1000;
}  // namespace

void toggle_auto_test(Controller& c) {
    TestModeState& t = c.test;
    tick_beep(c, Toggle_hz);
    t.Auto_test_flag = static_cast<int16_t>(1 - t.Auto_test_flag);
    // The restart loads the test schedule or the normal one, and its system
    // reset logs the second line of the change.
    c.core.Restart_flag = 1;
    t.Tests_done = 0;
    clear_test_marks(c);
    log_event(c, event_of(t.Auto_test_flag == 1 ? EventText::auto_test_on : EventText::auto_test_off));
}

void toggle_simulate(Controller& c) {
    TestModeState& t = c.test;
    tick_beep(c, Toggle_hz);
    t.Simulate_flag = static_cast<int16_t>(1 - t.Simulate_flag);
    board_mode_changed(c);
    door_clearance_ok(c);
    log_event(c, event_of(t.Simulate_flag == 1 ? EventText::simulate_on : EventText::simulate_off));
    toggle_ad_debug(c);
}

void toggle_log_lights(Controller& c) {
    tick_beep(c, Toggle_hz);
    c.test.Log_lights_flag = static_cast<int16_t>(1 - c.test.Log_lights_flag);
}
