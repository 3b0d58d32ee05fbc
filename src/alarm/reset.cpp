// The system reset and the F9 clear command, at the console or from the hub.
#include "alarm/alarm.h"
#include "board/board.h"
#include "clock/timecalc.h"
#include "console/regions.h"
#include "console/screen.h"
#include "health/health.h"
#include "logging/logging.h"
#include "schedule/schedule.h"
#include "serial/serial_link.h"
#include "state/controller.h"
#include "temperature/temperature.h"
#include "vocabulary/events.h"
#include "x10/x10.h"

// Called by evaluate once the quiet delay has passed, and by clear_because for F9 and the hub;
// `why` serves only to build the logged event.
void system_reset(Controller& c, ResetCause why) {
    AlarmState& a = c.alarm;
    clear_outputs(c);
    // While this is 1, evaluate keeps moving Alarm_start to the present; start_level sets it to 0
    // when the next alarm begins.
    a.All_clear_flag = 1;
    a.Alarm_level_flag = 0;
    a.Alarm_elapsed = 0;
    show_control_byte(c);
    clear_test_marks(c);
    a.Bell_countdown = a.Bell_cycle_passes;
    a.Door_step = 0;
    restart_temperature_sampling(c);
    // Empties the marks run_stage leaves, so each siren stage is logged once more in the next
    // alarm.
    a.Stage_logged = {};
    rearm_schedule(c);
    randomize_schedule(c);
    Event reset = reset_event(why);
    log_event(c, reset);
    system_log(c, LogSeverity::notice, reset.text);
    set_event_text(c, "");
    clear_x10_received(c);
    send_serial_message(c, "System reset. " + short_time_text(c) + " " + date_text(c));
    show_control_status(c);
}

namespace {

void clear_because(Controller& c, ResetCause why) {
    system_reset(c, why);
    // F9 undoes F4's fan test in every season.
    clear_fans(c);
    clear_alarmed_events(c);
    clear_control_events(c);
    // Has to follow system_reset, which puts Door_step at 0 and would undo the step set here.
    reset_door_clearance(c);
    blank(c, Regions::x10_received);
}

}  // namespace

void clear_command(Controller& c) { clear_because(c, ResetCause::f9); }

void remote_clear_command(Controller& c) { clear_because(c, ResetCause::hub); }

void reset_door_clearance(Controller& c) {
    door_clearance_ok(c);
    c.alarm.Door_opened_flag = 0;
}

// Holds only while the door is unlocked: alarm_step puts Door_step back to 0 when it finds the
// door locked.
void door_clearance_ok(Controller& c) { c.alarm.Door_step = 5; }
