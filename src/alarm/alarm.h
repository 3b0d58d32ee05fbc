#pragma once
// Alarm and security: arming by the door lock, door clearance, alarm levels,
// the automatic shutoff, the system reset and F9.

#include "vocabulary/events.h"

struct Controller;

void alarm_step(Controller& c);
// restart_point: the level timers and the shutoff timing at 0, and the
// alarm timed from now.
void restart_alarm_timers(Controller& c);

// Every output off, the alarm cleared, the schedule re-armed; `why` goes to
// the alarm's record.
void system_reset(Controller& c, ResetCause why);
void clear_command(Controller& c);  // F9
// F9 pressed from the hub (the remote clear): the same, the reset's cause
// the hub's.
void remote_clear_command(Controller& c);
// restart_point and F9: an unlocked door stands at the "OK" step of the
// clearance, and no entry without clearance is remembered.
void reset_door_clearance(Controller& c);
// The clearance stands at its "OK to open the door." step.
void door_clearance_ok(Controller& c);
