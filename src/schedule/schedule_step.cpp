// The schedule step of every control cycle: each event whose time has come
// fired, and the all-lights-off event re-armed after its night.
#include "schedule/events.h"
#include "schedule/schedule.h"
#include "state/controller.h"

using namespace schedule_events;

namespace {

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
