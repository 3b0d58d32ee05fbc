// The schedule step of every control cycle: each event whose time has come
// fired, and the all-lights-off event re-armed after its night.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "schedule/events.h"
#include "schedule/schedule.h"
#include "state/controller.h"

using namespace schedule_events;

namespace {

int16_t& enable_of(ScheduleState& s, int n) {
    const schedule_events::Event& e = Events[n];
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
    const schedule_events::Event& e = Events[n];
    if (e.kind == All_off) all_lights_off(c);
    else if (e.output >= Living_fan) (e.kind == On ? fan_on : fan_off)(c, e.output);
    else (e.kind == On ? light_on : light_off)(c, e.output);
}

// Every time at which something can happen, as an open interval: an event
// is due strictly inside its window, the all-off event re-armed strictly
// inside its own.
template <typename F> void each_window(const ScheduleState& s, F f) {
    for (int n = 1; n <= 18; ++n) f(s.Event_time[n], s.Event_time[n] + s.Event_window);
    f(s.All_off_time, s.All_off_time + s.Event_window);
    f(s.All_off_time + 1.5f * s.Event_window, s.All_off_time + 2.0f * s.Event_window);
}

bool quiet(const ScheduleState& s, float now) {
    const ScheduleState::QuietSpan& q = s.quiet;
    // Compared as bytes: the same bytes give the same windows.
    return q.from <= now && now <= q.to && q.all_off_time == s.All_off_time && q.event_window == s.Event_window &&
           std::memcmp(q.event_time.data(), s.Event_time.data(), sizeof s.Event_time) == 0;
}

// The span about `now` that no window reaches into; empty when `now` lies
// in one. A window with a bound that is not a number is never entered.
void find_quiet(ScheduleState& s, float now) {
    ScheduleState::QuietSpan& q = s.quiet;
    q.event_time = s.Event_time;
    q.all_off_time = s.All_off_time;
    q.event_window = s.Event_window;
    q.from = -std::numeric_limits<float>::infinity();
    q.to = std::numeric_limits<float>::infinity();
    bool inside = std::isnan(now);
    each_window(s, [&](float opens, float closes) {
        if (std::isnan(opens) || std::isnan(closes)) return;
        if (closes <= now) q.from = std::max(q.from, closes);
        else if (opens >= now) q.to = std::min(q.to, opens);
        else inside = true;
    });
    if (inside) q.from = 1, q.to = 0;
}

}  // namespace

void schedule_step(Controller& c) {
    ScheduleState& s = c.schedule;
    if (quiet(s, c.core.Now_seconds)) return;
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
    find_quiet(s, now);
}
