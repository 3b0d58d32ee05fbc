// The level handlers, the siren stages and the timing constants they run on.
#include <array>

#include "board/board.h"
#include "clock/timecalc.h"
#include "console/screen.h"
#include "health/health.h"
#include "logging/logging.h"
#include "sirens/sirens.h"
#include "state/controller.h"
#include "vocabulary/events.h"

namespace {

// The outputs of each siren stage; its number is the index of its
// Stage_logged flag, as in Siren_stages.
const int Stage_outputs[4] = {Bell_bit, Bell_bit | Horn1_bit, Bell_bit | Horn1_bit | Horn2_bit, Aux_bit};

// Switches on the outputs of one stage and clears none, so outputs set by an earlier stage stay
// on. The handlers call it again on each pass while the delay is exceeded, so everything here
// except the logging repeats.
void run_stage(Controller& c, int stage) {
    int bits = Stage_outputs[stage];
    set_control_bit(c, bits);
    sound_outputs(c, bits);
    show_control_byte(c);
    // Logged once after each system reset, named every time.
    Event event = stage_event(Siren_stages[stage]);
    // A reference, so the assignment of 1 below lands in Stage_logged and later calls take the
    // branch that only sets the event text.
    int16_t& logged = c.alarm.Stage_logged[stage];
    if (logged == 0) {
        log_event(c, event);
        log_alarm_stage(c, event.text);
    } else {
        set_event_text(c, event.text);
    }
    logged = 1;
    show_control_status(c);
    mark_switched_on(c, bits);
}

// The start of every level handler: the alarm time t since Alarm_start.
float start_level(Controller& c, int level) {
    AlarmState& a = c.alarm;
    a.All_clear_flag = 0;
    // Each level counts from the same Alarm_start, so a change of level does not restart the
    // delays.
    a.Level_start[level] = a.Alarm_start;
    // Kept in the state because the handlers copy it to Last_alarm_time, which then matches the
    // reading t was taken from.
    a.Level_now[level] = clock_seconds(c);
    return seconds_between(a.Level_start[level], a.Level_now[level]);
}

}  // namespace

void activate_bell(Controller& c) { run_stage(c, 0); }
void activate_bell_horn1(Controller& c) { run_stage(c, 1); }
void activate_bell_horns(Controller& c) { run_stage(c, 2); }
void activate_aux(Controller& c) { run_stage(c, 3); }

void level1_timer(Controller& c) {
    AlarmState& a = c.alarm;
    // Tested before start_level, so once the windows have timed out a level 1 call leaves
    // All_clear_flag and Last_alarm_time untouched.
    if (a.Window_sensors_off_flag == 1) return;
    float t = start_level(c, 1);
    if (t > a.Bell_delay) activate_bell(c);
    if (t > a.Window_timeout) a.Window_sensors_off_flag = 1;
    a.Last_alarm_time = a.Level_now[1];
}

void level2_timer(Controller& c) {
    AlarmState& a = c.alarm;
    float t = start_level(c, 2);
    // The tests are independent and strict: with delays of 10, 20, 30 and 40, t = 25 runs the bell
    // stage, then bell with horn 1, and t = 20 the bell alone.
    if (t > a.Bell_delay) activate_bell(c);
    if (t > a.Horn1_delay) activate_bell_horn1(c);
    if (t > a.Horn2_delay) activate_bell_horns(c);
    if (t > a.Aux_delay) activate_aux(c);
    a.Last_alarm_time = a.Level_now[2];
}

void level3_timer(Controller& c) {
    AlarmState& a = c.alarm;
    float t = start_level(c, 3);
    // Both horns sound without any delay at this level.
    activate_bell_horns(c);
    if (t > a.Aux_delay && c.board.Kitchen_clear_flag == 0) activate_aux(c);
    if (t > a.Window_timeout) a.Window_sensors_off_flag = 1;
    a.Last_alarm_time = a.Level_now[3];
}

void cycle_bell(Controller& c) {
    set_control_bit(c, Bell_bit);
    sound_outputs(c, Bell_bit);
    mark_commanded(c, Bell_bit);
    set_colour(c, Colour::grey);
    show_control_byte(c);
    log_event(c, stage_event(SirenStage::bell_cycle));
    show_control_status(c);
    mirror_switched_on(c, Bell_bit);
    wait_seconds(c, 3);
    clear_control_bit(c, Bell_bit);
    mark_switched_off(c, Bell_bit);
    set_colour(c, Colour::grey);
    show_control_byte(c);
    // Reloaded only after the 3 second ring has ended.
    c.alarm.Bell_countdown = c.alarm.Bell_cycle_passes;
    show_control_status(c);
}

void load_alarm_constants(Controller& c, const std::array<float, 13>& k) {
    AlarmState& a = c.alarm;
    a.Bell_delay = k[4];
    a.Horn1_delay = k[5];
    a.Horn2_delay = k[6];
    a.Aux_delay = k[7];
    a.Window_timeout = k[8];
    a.Alarm_shutoff_delay = k[9];
    // The cast drops any fraction: 2.9 gives 2 passes.
    a.Bell_cycle_passes = static_cast<int16_t>(k[10]);
}
