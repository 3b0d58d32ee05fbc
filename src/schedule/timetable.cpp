// The daily timetable: event times from the season table or the auto
// test's constants, and the switchings re-armed.
#include "clock/timecalc.h"
#include "schedule/events.h"
#include "schedule/schedule.h"
#include "sirens/sirens.h"
#include "state/controller.h"
#include "temperature/temperature.h"

using namespace schedule_events;

namespace {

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
    bool done_tonight = s.All_off_enable == 0 && s.All_off_time <= now && now <= s.All_off_time + 1.5f * s.Event_window;
    if (!done_tonight) rearm_all_off(c);
}

void rearm_all_off(Controller& c) { c.schedule.All_off_enable = 1; }

void clear_control_events(Controller& c) { c.schedule.Control_events = 0; }
