// The level handlers and the siren stages.
#include "core/controller.h"

namespace {

// One siren stage as data for run_stage. Arrays may be partly filled: the remaining tunes are null
// and the remaining rows and units 0, and run_stage skips those.
struct Stage {
    int bits;
    std::string CoreState::*tunes[3];
    const char* text;
    int rows[3];
    int units[3];
};

const Stage Bell_stage = {Bell_bit, {&CoreState::Bell_tune}, "Bell activated.", {10}, {9}};
const Stage Bell_horn1_stage = {Bell_bit | Horn1_bit, {&CoreState::Bell_tune, &CoreState::Horn1_tune},
                                "Bell + Horn1 activated.", {10, 11}, {9, 10}};
const Stage Bell_horns_stage = {Bell_bit | Horn1_bit | Horn2_bit,
                                {&CoreState::Bell_tune, &CoreState::Horn1_tune, &CoreState::Horn2_tune},
                                "Bell + Horn1 + Horn2 activated.", {10, 11, 12}, {9, 10, 11}};
const Stage Aux_stage = {Aux_bit, {&CoreState::Aux_tune}, "Aux alarm activated.", {9}, {8}};

// Repeated in every cycle in which a level handler finds the stage due. The bits are ORed in, so a
// repeat or a later stage never switches off what an earlier one started.
void run_stage(Controller& c, const Stage& s, int logged_index) {
    set_control_bit(c, s.bits);
    if (c.test.Simulate_flag == 1)
        for (auto tune : s.tunes)
            if (tune) c.io.speaker->play(c.core.*tune);
    show_control_byte(c);
    // The first run of a stage goes to the log; later runs only renew the event text, until
    // system_reset empties the marks.
    int16_t& logged = c.alarm.Stage_logged[logged_index];
    if (logged == 0) log_event(c, s.text);
    else set_event_text(c, s.text);
    logged = 1;
    show_control_status(c);
    for (int row : s.rows)
        if (row) put(c, row, 3, 14, "*");
    for (int unit : s.units)
        if (unit) send_x10(c, 4, unit, 20);
    set_colour(c, 12);
    if (c.x10.X10_present_flag == 1)
        for (int row : s.rows)
            if (row) put(c, row, 2, 12, "x");
    set_colour(c, 7);
}

// The start of every level handler: the alarm time t since Alarm_start.
float start_level(Controller& c, int level) {
    AlarmState& a = c.alarm;
    // Ends the all-clear state: evaluate stops moving Alarm_start and begins to watch the time
    // since Last_alarm_time for the shutoff.
    a.All_clear_flag = 0;
    // Each level counts from the same Alarm_start, so going up a level does not restart the
    // delays: an alarm begun at 1000 that reaches level 2 at 1012 has t = 12 there.
    a.Level_start[level] = a.Alarm_start;
    a.Level_now[level] = clock_seconds(c);
    return seconds_between(a.Level_start[level], a.Level_now[level]);
}

}  // namespace

// Both times are seconds of the day, so a negative difference means midnight came between: 86390
// to 5 gives -86385 + 86400 = 15. The result holds for spans shorter than a day.
float seconds_between(float earlier, float later) {
    float d = later - earlier;
    return d < 0 ? d + 86400.0f : d;
}

void activate_bell(Controller& c) { run_stage(c, Bell_stage, 0); }
void activate_bell_horn1(Controller& c) { run_stage(c, Bell_horn1_stage, 1); }
void activate_bell_horns(Controller& c) { run_stage(c, Bell_horns_stage, 2); }
void activate_aux(Controller& c) { run_stage(c, Aux_stage, 3); }

void level1_timer(Controller& c) {
    AlarmState& a = c.alarm;
    // Leaves Last_alarm_time as it is, so a door or window left open cannot hold off the shutoff
    // once the window sensors are off.
    if (a.Window_sensors_off_flag == 1) return;
    float t = start_level(c, 1);
    if (t > a.Bell_delay) activate_bell(c);
    if (t > a.Window_timeout) a.Window_sensors_off_flag = 1;
    a.Last_alarm_time = a.Level_now[1];
}

// The tests are separate, not a chain: with delays of 10, 20, 30 and 40 and t = 25, the bell stage
// runs and then the bell and horn 1 stage.
void level2_timer(Controller& c) {
    AlarmState& a = c.alarm;
    float t = start_level(c, 2);
    if (t > a.Bell_delay) activate_bell(c);
    if (t > a.Horn1_delay) activate_bell_horn1(c);
    if (t > a.Horn2_delay) activate_bell_horns(c);
    if (t > a.Aux_delay) activate_aux(c);
    a.Last_alarm_time = a.Level_now[2];
}

void level3_timer(Controller& c) {
    AlarmState& a = c.alarm;
    float t = start_level(c, 3);
    // No delay at this level: the bell and both horns start in the first cycle. Only the aux alarm
    // waits, and it also needs Kitchen_clear_flag at 0.
    activate_bell_horns(c);
    if (t > a.Aux_delay && c.board.Kitchen_clear_flag == 0) activate_aux(c);
    // From here on decide_level no longer takes an opened door alone for level 3; it asks for
    // motion.
    if (t > a.Window_timeout) a.Window_sensors_off_flag = 1;
    a.Last_alarm_time = a.Level_now[3];
}

void cycle_bell(Controller& c) {
    set_control_bit(c, Bell_bit);
    if (c.test.Simulate_flag == 1) c.io.speaker->play(c.core.Bell_tune);
    put(c, 10, 3, 14, "*");
    set_colour(c, 7);
    show_control_byte(c);
    log_event(c, "Cycle bell.");
    show_control_status(c);
    send_x10(c, 4, 9, 20);
    set_colour(c, 12);
    if (c.x10.X10_present_flag == 1) put(c, 10, 2, 12, "x");
    wait_seconds(c, 3);
    clear_control_bit(c, Bell_bit);
    send_x10(c, 4, 9, 28);
    // Two blanks from column 2 clear both the "x" there and the "*" in column 3.
    locate(c, 10, 2);
    print_text(c, "  ");
    set_colour(c, 7);
    show_control_byte(c);
    // evaluate counts this down and rings only on exactly 0, so it must be reloaded here: with 5
    // passes the bell rings again on the fifth count.
    c.alarm.Bell_countdown = c.alarm.Bell_cycle_passes;
    show_control_status(c);
}
