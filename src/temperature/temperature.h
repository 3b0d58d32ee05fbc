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
};
