// The daily timetable: event times from the season table and the schedule
// step.
#include "alarm/alarm.h"
#include "core/controller.h"
#include "core/timecalc.h"
#include "schedule/schedule.h"
#include "temperature/temperature.h"
#include "testmodes/testmodes.h"

namespace {

enum Kind { On, Off, All_off };

struct Event {
    int row;     // season table row of the base time, 0 when derived
    int output;  // light or fan
    Kind kind;
    bool randomized;
};

// Events 1..19 in the order the schedule step tests them.
const Event Events[Schedule_event_count + 1] = {
    {0, 0, On, false},
    {9, Living_light, On, true},     // 1 living room on, first
    {11, Living_light, On, true},    // 2 living room on, second
    {1, Kitchen_light, On, true},    // 3 kitchen on, first
    {3, Kitchen_light, On, true},    // 4 kitchen on, second
    {5, Backroom_light, On, true},   // 5 back room on, first
    {7, Backroom_light, On, true},   // 6 back room on, second
    {0, Bedroom_light, On, false},   // 7 bed room on
    {10, Living_light, Off, true},   // 8 living room off, first
    {0, Living_light, Off, false},   // 9 living room off, second
    {2, Kitchen_light, Off, true},   // 10 kitchen off, first
    {4, Kitchen_light, Off, true},   // 11 kitchen off, second
    {6, Backroom_light, Off, true},  // 12 back room off, first
    {8, Backroom_light, Off, false}, // 13 back room off, second
    {0, Bedroom_light, Off, false},  // 14 bed room off
    {14, Living_fan, On, false},     // 15 living-room fan on
    {16, Attic_fan, On, false},      // 16 attic fan on
    {15, Living_fan, Off, false},    // 17 living-room fan off
    {17, Attic_fan, Off, false},     // 18 attic fan off
    {12, 0, All_off, false},         // 19 all lights off
};

// Timing constants 1 to 12: the schedule's own, the alarm's and the
// temperature reading interval.
void load_constants(Controller& c, const std::array<float, 13>& k) {
    ScheduleState& s = c.schedule;
    s.Living_off_delay = k[1];
    s.Bedroom_on_delay = k[2];
    s.Bedroom_on_span = k[3];
    load_alarm_constants(c, k);
    set_temp_read_interval(c, k[11]);
    s.Event_window = static_cast<int16_t>(k[12]);
}

int16_t& enable_of(ScheduleState& s, int n) {
    const Event& e = Events[n];
    if (e.kind == All_off) return s.All_off_enable;
    return e.kind == On ? s.On_enable[e.output] : s.Off_enable[e.output];
}

bool due(Controller& c, int n) {
    ScheduleState& s = c.schedule;
    float now = c.core.Now_seconds;
    float at = n == 19 ? s.All_off_time : s.Event_time[n];
    return at < now && now < at + s.Event_window && enable_of(s, n) == 1;
}

void fire(Controller& c, int n) {
    const Event& e = Events[n];
    if (e.kind == All_off) all_lights_off(c);
    else if (e.output >= Living_fan) (e.kind == On ? fan_on : fan_off)(c, e.output);
    else (e.kind == On ? light_on : light_off)(c, e.output);
}

}  // namespace

void load_schedule(Controller& c) {
    ScheduleState& s = c.schedule;
    const CoreState& k = c.core;
    for (int n = 1; n <= 18; ++n)
        if (Events[n].row) s.Base_time[n] = to_seconds(k.Season_table[Events[n].row]);
    s.Lights_out_time = s.Base_time[13];
    s.Random_max = to_seconds(k.Season_table[13]);
    s.All_off_time = to_seconds(k.Season_table[12]);
    load_constants(c, k.Schedule_constants);
}

void load_test_schedule(Controller& c) {
    ScheduleState& s = c.schedule;
    const CoreState& k = c.core;
    mark_test_start(c);
    for (int n = 1; n <= 18; ++n)
        if (Events[n].row) s.Base_time[n] = c.test.Test_start + k.Test_schedule_constants[Events[n].row];
    s.Lights_out_time = s.Base_time[13];
    s.All_off_time = c.test.Test_start + k.Test_schedule_constants[12];
    s.Random_max = k.Test_schedule_constants[13];
    load_constants(c, k.Auto_test_constants);
}

void rearm_schedule(Controller& c) {
    ScheduleState& s = c.schedule;
    s.On_enable.fill(1);
    s.Off_enable.fill(1);
    // The 1:00 step runs once a night: a reset after it (a season change,
    // F9, the alarm shutoff) leaves its event off until the re-arm half
    // minute. Now_seconds is the schedule's last reading, 0 before the first
    // cycle, so a start inside the window still runs the step.
    float now = c.core.Now_seconds;
    bool done_tonight =
        s.All_off_enable == 0 && s.All_off_time <= now && now <= s.All_off_time + 1.5f * s.Event_window;
    if (!done_tonight) rearm_all_off(c);
}

void rearm_all_off(Controller& c) { c.schedule.All_off_enable = 1; }

void clear_control_events(Controller& c) { c.schedule.Control_events = 0; }

void schedule_step(Controller& c) {
    ScheduleState& s = c.schedule;
    if (c.board.Door_locked_flag == 1)
        for (int n = 1; n <= 14; ++n)
            if (due(c, n)) fire(c, n);
    for (int n = 15; n <= 18; ++n)
        if (due(c, n)) fire(c, n);
    if (due(c, 19)) {
        fire(c, 19);
        if (c.core.Season_changed) return;  // the cycle is abandoned
    }
    float now = c.core.Now_seconds;
    if (s.All_off_enable == 0 && s.All_off_time + 1.5f * s.Event_window < now &&
        now < s.All_off_time + 2.0f * s.Event_window) {
        rearm_all_off(c);
        if (c.test.Auto_test_flag == 1) next_test_period(c);
    }
}
