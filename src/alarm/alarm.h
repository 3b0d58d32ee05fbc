#pragma once
// Alarm and security: arming by the door lock, door clearance, alarm levels
// and siren stages, the automatic shutoff, the system reset and F9.
#include <array>

struct Controller;

void alarm_step(Controller& c);
// restart_point: the level timers and the shutoff timing at 0, and the
// alarm timed from now.
void restart_alarm_timers(Controller& c);
// Rows 4 to 10 of the timing constants (normal or auto test): the stage
// delays, the window timeout, the shutoff delay and the bell cycle.
void load_alarm_constants(Controller& c, const std::array<float, 13>& k);
void level1_timer(Controller& c);
void level2_timer(Controller& c);
void level3_timer(Controller& c);
void activate_bell(Controller& c);
void activate_bell_horn1(Controller& c);
void activate_bell_horns(Controller& c);
void activate_aux(Controller& c);
void cycle_bell(Controller& c);

void system_reset(Controller& c);
void clear_command(Controller& c);
// restart_point and F9: an unlocked door stands at the "OK" step of the
// clearance, and no entry without clearance is remembered.
void reset_door_clearance(Controller& c);
// The clearance stands at its "OK to open the door." step.
void door_clearance_ok(Controller& c);
