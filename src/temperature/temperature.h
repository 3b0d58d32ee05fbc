#pragma once
// Temperatures: game-port thermistors and A/D-card LM335 sensors, in whole
// degrees F, channels 1..4 (index 0 unused).
#include <array>
#include <cstdint>

struct Controller;

struct TemperatureState {
    std::array<int16_t, 5> Therm_avg{};
    std::array<int16_t, 5> LM335_avg{};
    int16_t Outside_now = 0;
    int16_t Therm_sample_count = 0;
    int16_t LM335_sample_count = 0;
    float Temp_source_flag = 0;
    int16_t Therm_disabled_flag = 0;
    int16_t AD_port = 0;
    // Control cycles since the last reading, and between two readings.
    int16_t Temp_pass_count = 0;
    float Temp_read_interval = 0;
};

// The temperature step of every control cycle: it counts its passes and
// starts over once Temp_read_interval of them have gone by.
void temperature_step(Controller& c);
// The system reset's fresh start: no passes and no samples counted.
void restart_temperature_sampling(Controller& c);
// Cycles between two readings: loaded with the schedule's constants, scaled
// while X-10 monitoring is on.
void set_temp_read_interval(Controller& c, float cycles);
