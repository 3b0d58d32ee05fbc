#pragma once
// Alarm and security: arming by the door lock, door clearance, alarm levels
// and siren stages, the automatic shutoff, the system reset and F9.
#include <array>
#include <cstdint>
#include <string>

struct Controller;

struct AlarmState {
    int16_t Alarm_level_flag = 0;
    int16_t All_clear_flag = 0;
    int16_t Window_sensors_off_flag = 0;
    int16_t Door_step = 0;
    int16_t Door_opened_flag = 0;
    int16_t Door_message_state = 0;
    // Bell; bell + horn 1; bell + both horns; aux alarm.
    std::array<int16_t, 4> Stage_logged{};
    int16_t Bell_countdown = 0;

    float Alarm_start = 0;
    std::string Alarm_start_hhmm;
    std::string Alarm_start_date;
    // Levels 1..3 (index 0 unused).
    std::array<float, 4> Level_start{};
    std::array<float, 4> Level_now{};
    float Last_alarm_time = 0;
    float Alarm_elapsed = 0;

    // Timing constants, loaded with the schedule.
    float Bell_delay = 0, Horn1_delay = 0, Horn2_delay = 0, Aux_delay = 0;
    float Window_timeout = 0, Alarm_shutoff_delay = 0;
    int16_t Bell_cycle_passes = 0;
};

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
