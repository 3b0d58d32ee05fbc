#pragma once
// The alarm's shared state: arming, door clearance, levels, siren stages
// and the timing constants they run on.
#include <array>
#include <cstdint>
#include <string>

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
