// The control loop: restart_point and the one-second control cycle. Every
// step is a call; keyboard commands are served at the boundaries between
// steps and during the pause.
#include "alarm/alarm.h"
#include "board/board.h"
#include "clock/timecalc.h"
#include "console/key_intake.h"
#include "console/regions.h"
#include "console/screen.h"
#include "core/console.h"
#include "core/core.h"
#include "health/health.h"
#include "health/publisher.h"
#include "logging/logging.h"
#include "schedule/schedule.h"
#include "serial/serial_link.h"
#include "state/controller.h"
#include "temperature/temperature.h"
#include "vocabulary/events.h"
#include "x10/x10.h"

void restart_point(Controller& c, ResetCause why) {
    restart_sensor_watch(c);
    c.core.Restart_flag = 0;
    restart_alarm_timers(c);

    send_serial_message(c, "");
    send_event_line(c, "");

    if (c.test.Auto_test_flag == 0) load_schedule(c);
    else load_test_schedule(c);

    system_reset(c, why);
    reset_door_clearance(c);
    // Recorded before the snapshot: a record file made after it would take
    // the snapshot's rename to the disk with its own directory entry.
    observe_alarm(c);
    save_snapshot(c);
}

namespace {

void send_alarm_message(Controller& c) {
    if (c.alarm.Alarm_level_flag > 0)
        send_serial_message(c, "Alarm Condition. " + c.alarm.Alarm_start_hhmm + " " + c.alarm.Alarm_start_date);
}

// Nothing to serve at a boundary: no key pending, and the keyboard can
// have had none since it was last looked at. (A remote clear is taken with
// the keys after a wait of the clock, and is pending from then on.)
// Both flags in one test: a boundary is on the way of every step.
bool keys_quiet(const Controller& c) {
    return !(c.keys.any_pending | c.keys.program_ended) && (!c.io.keyboard || !c.io.keyboard->may_have_keys());
}

constexpr int Pause_ticks = 18;

// The one-second pause: 18 changes of the tick counter, keys served at the
// change after they came. It sleeps through the changes at which no key is
// there to serve. False once the program has ended.
bool pause_one_second(Controller& c) {
    for (int left = Pause_ticks; left > 0;) {
        left -= wait_ticks_or_key(c, left);
        if (!keys_quiet(c) && !serve_keys(c)) return false;
    }
    return true;
}

void snapshot_check(Controller& c) {
    if (c.schedule.Control_events != c.core.Snapshot_events) {
        save_snapshot(c);
        c.core.Snapshot_events = c.schedule.Control_events;
    }
}

void x10_monitor_step(Controller& c) {
    X10State& x = c.x10;
    if (x.X10_present_flag == 1 && x.X10_monitor_flag == 1) {
        poll_x10_monitor(c);
        if (x.X10_received_flag == 1) {
            set_colour(c, Regions::x10_received.colour);
            clear_field(c, Regions::x10_received);
            print_text(c, x.X10_device_text + " " + x.X10_function_text);
            print_zone(c);
        }
    }
}

// A key that is no command is read and forgotten, so none pile up.
void key_flush(Controller& c) {
    if (c.keys.buffer.empty() && keys_quiet(c)) return;
    KeyPress key;
    read_ordinary_key(c, key);
}

}  // namespace

LoopExit control_cycle(Controller& c) {
    // A boundary: serve keys, leave when F10 ended the program.
#define BOUNDARY() \
    if (!keys_quiet(c) && !serve_keys(c)) return LoopExit::Ended

    BOUNDARY();
    send_alarm_message(c);
    BOUNDARY();
    if (!pause_one_second(c)) return LoopExit::Ended;
    snapshot_check(c);
    BOUNDARY();
    temperature_step(c);
    BOUNDARY();
    x10_monitor_step(c);
    BOUNDARY();
    if (c.log.View_log_flag == 1) view_log(c);
    BOUNDARY();
    if (c.core.Restart_flag == 1) return LoopExit::Restart;
    redraw_status_screen(c);
    BOUNDARY();
    c.core.Now_seconds = clock_seconds(c);
    BOUNDARY();
    test_clock_step(c);
    BOUNDARY();
    schedule_step(c);
    if (c.core.Season_changed) return LoopExit::Season;
    BOUNDARY();
    read_sensors(c);
    BOUNDARY();
    alarm_step(c);
    BOUNDARY();
    detect_sensor_change(c);
    BOUNDARY();
    key_flush(c);
    alarm_record_step(c);
    if (c.publisher) c.publisher->cycle_ended(c);
    health_step(c);
    return LoopExit::Continue;
#undef BOUNDARY
}

LoopExit run_loop(Controller& c, ResetCause entry) {
    for (ResetCause reset = entry;; reset = ResetCause::restart) {
        restart_point(c, reset);
        if (c.io.supervisor) c.io.supervisor->ready();
        LoopExit why;
        do why = control_cycle(c);
        while (why == LoopExit::Continue);
        if (why != LoopExit::Restart) return why;
    }
}
